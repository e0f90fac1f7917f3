# The pack vocabulary: the 160 parameters of a pack preset in their fixed positions, with their
# normalised defaults, and the 19 metadata keys with their defaults. The master program of the
# packs is built from this table (generate.py writes it as C++), and every preset of the core pack
# is written in this vocabulary.

PARAMETERS = [
    ("Input Level", 0.5),  # 0
    ("Noise Gate Threshold", 0.0),  # 1
    ("Stomps Status", 1.0),  # 2
    ("PreEq Status", 1.0),  # 3
    ("Preamp Status", 1.0),  # 4
    ("Tonestack Status", 1.0),  # 5
    ("Poweramp Status", 1.0),  # 6
    ("Cab Status", 1.0),  # 7
    ("PostEq Status", 1.0),  # 8
    ("Effects Status", 1.0),  # 9
    ("Comp Status", 0.0),  # 10
    ("Comp Threshold", 0.5),  # 11
    ("Comp Ratio", 0.5),  # 12
    ("Comp Attack", 0.5),  # 13
    ("Comp Release", 0.5),  # 14
    ("Comp MakeupGain", 0.5),  # 15
    ("Od1 Status", 0.0),  # 16
    ("Od1 Gain", 0.0),  # 17
    ("Od1 Tone", 0.5),  # 18
    ("Od1 Level", 0.5),  # 19
    ("Od2 Status", 0.0),  # 20
    ("Od2 Gain", 0.0),  # 21
    ("Od2 Tone", 0.5),  # 22
    ("Od2 Level", 0.5),  # 23
    ("Od3 Status", 0.0),  # 24
    ("Od3 Gain", 0.0),  # 25
    ("Od3 Bass", 0.5),  # 26
    ("Od3 Treble", 0.5),  # 27
    ("Od3 Level", 0.5),  # 28
    ("Pre Eq Hp Freq", 0.0),  # 29
    ("Pre Eq Ls Freq", 0.5),  # 30
    ("Pre Eq Ls Gain", 0.5),  # 31
    ("Pre Eq P1 Freq", 0.5),  # 32
    ("Pre Eq P1 Gain", 0.5),  # 33
    ("Pre Eq P1 Q", 0.5),  # 34
    ("Pre Eq P2 Freq", 0.5),  # 35
    ("Pre Eq P2 Gain", 0.5),  # 36
    ("Pre Eq P2 Q", 0.5),  # 37
    ("Pre Eq Hs Freq", 0.5),  # 38
    ("Pre Eq Hs Gain", 0.5),  # 39
    ("Pre Eq Lp Freq", 1.0),  # 40
    ("Pre Eq Level", 0.5),  # 41
    ("Preamp Gain", 0.5),  # 42
    ("Preamp Bass", 0.5),  # 43
    ("Preamp Mids", 0.5),  # 44
    ("Preamp Treble", 0.5),  # 45
    ("Preamp Volume", 0.5),  # 46
    ("Poweramp Resonance", 0.5),  # 47
    ("Poweramp Presence", 0.5),  # 48
    ("Poweramp Level", 0.5),  # 49
    ("Cab Mic X Position", 0.5),  # 50
    ("Cab Mic Y Position", 0.5),  # 51
    ("Cab Mic Z Position", 0.0),  # 52
    ("Cab Mic Angle", 0.0),  # 53
    ("Cab Resonance", 0.0),  # 54
    ("Cab HPF Freq", 0.0),  # 55
    ("Cab LPF Freq", 1.0),  # 56
    ("Post Eq Hp Freq", 0.0),  # 57
    ("Post Eq Ls Freq", 0.5),  # 58
    ("Post Eq Ls Gain", 0.5),  # 59
    ("Post Eq P1 Freq", 0.5),  # 60
    ("Post Eq P1 Gain", 0.5),  # 61
    ("Post Eq P1 Q", 0.5),  # 62
    ("Post Eq P2 Freq", 0.5),  # 63
    ("Post Eq P2 Gain", 0.5),  # 64
    ("Post Eq P2 Q", 0.5),  # 65
    ("Post Eq Hs Freq", 0.5),  # 66
    ("Post Eq Hs Gain", 0.5),  # 67
    ("Post Eq Lp Freq", 1.0),  # 68
    ("Post Eq Level", 0.5),  # 69
    ("Delay Status", 0.0),  # 70
    ("Delay Delay Time", 0.5),  # 71
    ("Delay Delay Tempo", 0.5),  # 72
    ("Delay BPM Sync", 1.0),  # 73
    ("Delay Feedback", 0.5),  # 74
    ("Delay Mix", 0.5),  # 75
    ("Delay HPF", 0.0),  # 76
    ("Delay LPF", 1.0),  # 77
    ("Delay Mod Rate", 0.5),  # 78
    ("Delay Mod Depth", 0.0),  # 79
    ("Delay Position", 1.0),  # 80
    ("Reverb Status", 0.0),  # 81
    ("Reverb Wet Level", 0.5),  # 82
    ("Reverb Dry Level", 1.0),  # 83
    ("Reverb Pre Delay", 0.0),  # 84
    ("Reverb Time", 0.5),  # 85
    ("Reverb HPF", 0.0),  # 86
    ("Reverb LPF", 1.0),  # 87
    ("Reverb Mod Rate", 0.5),  # 88
    ("Reverb Mod Depth", 0.0),  # 89
    ("Reverb Position", 1.0),  # 90
    ("Chorus Status", 0.0),  # 91
    ("Chorus Rate", 0.5),  # 92
    ("Chorus Depth", 0.0),  # 93
    ("Chorus Level", 0.5),  # 94
    ("Flanger Status", 0.0),  # 95
    ("Flanger Rate", 0.5),  # 96
    ("Flanger Depth", 0.0),  # 97
    ("Flanger Feedback", 0.0),  # 98
    ("Flanger Delay", 0.5),  # 99
    ("Flanger Level", 0.5),  # 100
    ("Phaser Status", 0.0),  # 101
    ("Phaser Rate", 0.5),  # 102
    ("Phaser Depth", 0.0),  # 103
    ("Phaser Level", 0.5),  # 104
    ("Tremolo Status", 0.0),  # 105
    ("Tremolo Rate", 0.5),  # 106
    ("Tremolo Depth", 0.0),  # 107
    ("Output Level", 0.5),  # 108
    ("Boost1 Status", 0.0),  # 109
    ("Boost1 Level", 0.5),  # 110
    ("Boost2 Status", 0.0),  # 111
    ("Boost2 Band1 Level", 0.5),  # 112
    ("Boost2 Band2 Level", 0.5),  # 113
    ("Boost2 Band3 Level", 0.5),  # 114
    ("Boost2 Band4 Level", 0.5),  # 115
    ("Boost2 Band5 Level", 0.5),  # 116
    ("Boost2 Band6 Level", 0.5),  # 117
    ("Od4 Status", 0.0),  # 118
    ("Od4 Gain", 0.0),  # 119
    ("Od4 Bright", 0.5),  # 120
    ("Od4 Attack", 0.0),  # 121
    ("Od4 Level", 0.5),  # 122
    ("Dist1 Status", 0.0),  # 123
    ("Dist1 Gain", 0.5),  # 124
    ("Dist1 Low", 0.5),  # 125
    ("Dist1 High", 0.5),  # 126
    ("Dist1 Level", 0.5),  # 127
    ("Zuzederuv Status", 0.0),  # 128
    ("Zuzederuv Wet Level", 0.5),  # 129
    ("Zuzederuv Dry Level", 1.0),  # 130
    ("Zuzederuv Pre Delay", 0.0),  # 131
    ("Zuzederuv Time", 1.0),  # 132
    ("Zuzederuv HPF", 0.0),  # 133
    ("Zuzederuv LPF", 1.0),  # 134
    ("Zuzederuv Mod Rate", 0.5),  # 135
    ("Zuzederuv Mod Depth", 0.0),  # 136
    ("Zuzederuv Shimmer Level", 0.5),  # 137
    ("Zuzederuv Shimmer Delay", 0.5),  # 138
    ("Zuzederuv Shimmer Mode", 0.0),  # 139
    ("Volume Pedal Status", 0.0),  # 140
    ("Volume Pedal Level", 1.0),  # 141
    ("Wha1 Status", 0.0),  # 142
    ("Wha1 Level", 0.5),  # 143
    ("Wha1 AutoBypass", 0.0),  # 144
    ("Effects Tail Spillover", 0.0),  # 145
    ("Direct Dry Level", 0.0),  # 146
    ("Octaver Status", 0.0),  # 147
    ("Octaver Shift", 1.0),  # 148
    ("Octaver Semitone Mode", 1.0),  # 149
    ("Octaver Dry Level", 0.0),  # 150
    ("Octaver Wet Level", 1.0),  # 151
    ("Doubler Status", 0.0),  # 152
    ("Doubler Tightness", 0.5),  # 153
    ("Doubler Spread", 0.5),  # 154
    ("Doubler Balance", 0.5),  # 155
    ("Doubler Focus", 0.5),  # 156
    ("Doubler Stability", 0.5),  # 157
    ("Poweramp Bias", 0.5),  # 158
    ("Poweramp Sag", 0.0),  # 159
]

METADATA = [
    ("PreampModel", ""),
    ("TonestackModel", ""),
    ("PowerampModel", ""),
    ("PowerampTubes", ""),
    ("Routing", ""),
    ("OutputMode", ""),
    ("MatchingEq", ""),
    ("TraceGuitar", "Unknown"),
    ("TracePickup", "Unknown"),
    ("TraceAmplifier", "Unknown"),
    ("TraceCabinet", "Unknown"),
    ("TraceMicrophone", "Unknown"),
    ("TraceNotes", "Unknown"),
    ("TraceInstrumentType", "Unknown"),
    ("TraceGainType", "Unknown"),
    ("TraceGainLevel", "Unknown"),
    ("TracePedals", "Unknown"),
    ("TraceArtist", "Unknown"),
    ("ReverbAlgorithm", ""),
]
