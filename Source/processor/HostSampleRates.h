#pragma once

// The host sample rates the rig runs at. Its models and cabinet packages play from 8 kHz to
// 384 kHz, and preparing the rig converts every cabinet response to the host rate, which for a
// rate far outside (1 Hz, 2 MHz) would take minutes. Outside the range the processor prepares
// nothing and its blocks are silent until a rate inside comes; rigvale-host refuses an input
// file outside it before any work.
namespace RigvaleHostSampleRates
{
inline constexpr double lowest = 8000.0;
inline constexpr double highest = 384000.0;

/** False for NaN too. */
inline constexpr bool isSupported(double rate) noexcept { return rate >= lowest && rate <= highest; }
} // namespace RigvaleHostSampleRates
