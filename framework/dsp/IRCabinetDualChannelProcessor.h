#pragma once

#include "framework/dsp/IRCabinetProcessor.h"

namespace Ostrum
{

template <typename T, int channels>
class IRCabinetDualChannelProcessor;

/** The pan between the two outputs of the dual-channel cabinet. */
struct IRCabinetPanSettings
{
    float pan = 0.0f;
};

/*
    A cabinet impulse response on one or two channels: two mono cabinet stages (channel 0 left,
    channel 1 right) set alike, and a linear pan between the two outputs (left gain 1 - pan,
    right gain pan; 0 at construction, so the right output of the panned forms is silent until
    the owner sets it).

    Channel modes: Mono runs channel 0; MonoToStereo is the panned mono-to-stereo form (channel 0
    into both outputs, then panned); MonoToDual is the plain copy (no pan); Stereo is the panned
    stereo form (channel 0 left, channel 1 right, then panned); Dual the plain stereo form. Each
    channel applies its own unit status.

    The setters run on the setting thread while the audio thread processes (see
    IRCabinetProcessor); the pan is taken at the start of each block.
*/
template <>
class IRCabinetDualChannelProcessor<float, 1> : public StageUnit<float, IRCabinetDualChannelProcessor<float, 1>, IRCabinetPanSettings>
{
public:
    /** Two inputs, two outputs at 44100 Hz; both channels at 44100 Hz; pan 0. */
    IRCabinetDualChannelProcessor();
    ~IRCabinetDualChannelProcessor() override;

    /** The same response to channel 0, then channel 1. */
    void setImpulseResponse(const float* samples, int count);
    /** The 64-sample unit impulse on both channels. */
    void clearImpulseResponse();

    /** Each channel's high-pass section takes the frequency and is switched on (mix 1). */
    void setHighPassFrequency(float hz) noexcept;
    /** The same for the low-pass sections. */
    void setLowPassFrequency(float hz) noexcept;
    /** For each channel whose flag differs: the flag is set and its input gain changes sign.
        Calling it twice with the same flag changes nothing. */
    void setPhaseInverted(bool inverted) noexcept;

    void setPan(float pan) noexcept { write(&IRCabinetPanSettings::pan, pan); }
    float getPan() const noexcept { return getWritten(&IRCabinetPanSettings::pan); }

    IRCabinetProcessor<float, 1>& getChannel(int index) noexcept { return index == 0 ? left : right; }
    const IRCabinetProcessor<float, 1>& getChannel(int index) const noexcept { return index == 0 ? left : right; }

private:
    friend Kit;

    template <typename F>
    void forEachInnerUnit(F&& f)
    {
        f(left);
        f(right);
    }

    void applySettings(const IRCabinetPanSettings& s) noexcept { pan = s.pan; }
    void layoutKernel(ChannelMode layout, const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    IRCabinetProcessor<float, 1> left;
    IRCabinetProcessor<float, 1> right;
    float pan = 0.0f;
};

} // namespace Ostrum
