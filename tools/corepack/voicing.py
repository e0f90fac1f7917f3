"""Knob language for the presets: every helper turns a value as a player reads it on the panel
(a knob from 0 to 10, decibels, milliseconds, hertz, percent, a tempo division) into the
normalised 0..1 value that a pack preset stores. Every parameter of the rig maps its normalised
value linearly onto the range given here."""

# Real ranges (start, end) of the parameters whose panel value is not a plain 0..1 position.
RANGES = {
    "Comp Threshold": (-24.0, 6.0),  # dB
    "Comp Ratio": (1.0, 4.0),  # : 1
    "Comp Attack": (1.0, 20.0),  # ms
    "Comp Release": (50.0, 500.0),  # ms
    "Comp MakeupGain": (-18.0, 18.0),  # dB
    "Poweramp Bias": (0.0, 100.0),  # %
    "Poweramp Sag": (0.0, 100.0),  # %
    "Cab Mic X Position": (0.0, 100.0),  # %
    "Cab Mic Y Position": (0.0, 100.0),  # %
    "Cab Mic Z Position": (0.0, 100.0),  # % (distance)
    "Cab Mic Angle": (0.0, 45.0),  # degrees
    "Cab Resonance": (0.0, 100.0),  # %
    "Cab HPF Freq": (10.0, 400.0),  # Hz
    "Cab LPF Freq": (6.0, 22.05),  # kHz
    "Post Eq Hp Freq": (10.0, 400.0),  # Hz
    "Post Eq Ls Freq": (40.0, 1000.0),  # Hz
    "Post Eq Ls Gain": (-18.0, 18.0),  # dB
    "Post Eq P1 Freq": (10.0, 4000.0),  # Hz
    "Post Eq P1 Gain": (-18.0, 18.0),  # dB
    "Post Eq P1 Q": (0.1, 5.0),
    "Post Eq P2 Freq": (1.0, 22.0),  # kHz
    "Post Eq P2 Gain": (-18.0, 18.0),  # dB
    "Post Eq P2 Q": (0.1, 5.0),
    "Post Eq Hs Freq": (0.8, 22.0),  # kHz
    "Post Eq Hs Gain": (-18.0, 18.0),  # dB
    "Post Eq Lp Freq": (2.0, 22.0),  # kHz
    "Post Eq Level": (-18.0, 18.0),  # dB
    "Delay Delay Time": (1.0, 2000.0),  # ms
    "Delay Delay Tempo": (0.0, 20.0),  # index of the tempo division
    "Delay Feedback": (0.0, 100.0),  # %
    "Delay Mix": (0.0, 100.0),  # %
    "Delay HPF": (20.0, 1000.0),  # Hz
    "Delay LPF": (1.0, 22.05),  # kHz
    "Delay Mod Rate": (0.1, 10.0),  # Hz
    "Delay Mod Depth": (0.0, 100.0),  # %
    "Reverb Wet Level": (0.0, 100.0),  # %
    "Reverb Dry Level": (0.0, 100.0),  # %
    "Reverb Pre Delay": (0.0, 200.0),  # ms
    "Reverb Time": (0.0, 100.0),  # %
    "Reverb HPF": (20.0, 1000.0),  # Hz
    "Reverb LPF": (1.0, 22.05),  # kHz
    "Reverb Mod Rate": (0.1, 10.0),  # Hz
    "Reverb Mod Depth": (0.0, 100.0),  # %
    "Tremolo Rate": (1.0, 10.0),  # Hz
    "Tremolo Depth": (0.0, 100.0),  # %
}

# Knobs that read 0 to 10 on the panel.
KNOBS = {
    "Od2 Gain", "Od2 Tone", "Od2 Level",
    "Od3 Gain", "Od3 Bass", "Od3 Treble", "Od3 Level",
    "Preamp Gain", "Preamp Bass", "Preamp Mids", "Preamp Treble", "Preamp Volume",
    "Poweramp Resonance", "Poweramp Presence", "Poweramp Level",
}

TEMPO_DIVISIONS = [
    "1/32 T", "1/32", "1/32 D", "1/16 T", "1/16", "1/16 D", "1/8 T", "1/8", "1/8 D",
    "1/4 T", "1/4", "1/4 D", "1/2 T", "1/2", "1/2 D", "1 T", "1", "1 D", "2 T", "2", "2 D",
]


def normalised(name, value):
    """The stored value of a parameter set to value in its panel units."""
    if name == "Delay Delay Tempo":
        value = TEMPO_DIVISIONS.index(value)
    if name in RANGES:
        start, end = RANGES[name]
    elif name in KNOBS:
        start, end = 0.0, 10.0
    elif isinstance(value, bool):
        return 1.0 if value else 0.0
    else:
        start, end = 0.0, 1.0
    x = (float(value) - start) / (end - start)
    if not 0.0 <= x <= 1.0:
        raise ValueError(f"{name} = {value} lies outside {start} .. {end}")
    return round(x, 4)
