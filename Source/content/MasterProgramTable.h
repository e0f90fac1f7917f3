#pragma once

// The pack vocabulary: the parameters of a pack preset in their fixed positions and the metadata
// keys a pack preset can carry, each with its default. The tables are generated from
// tools/corepack/vocabulary.py, which the factory pack's presets are written in too.

struct MasterParameterEntry
{
    const char* name;
    float defaultValue; // normalised
};

struct MasterMetadataEntry
{
    const char* key;
    const char* defaultValue;
};

inline constexpr int masterParameterCount = 160;
inline constexpr int masterMetadataCount = 19;

extern const MasterParameterEntry masterParameterTable[masterParameterCount];
extern const MasterMetadataEntry masterMetadataTable[masterMetadataCount];
