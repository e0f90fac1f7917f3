"""The presets of the factory core pack, voiced on the rig's circuit amplifiers as a player dials
them in: each preset names its amplifier circuit, tonestack and power tubes, sets the knobs in
panel units (see voicing.py) and switches on the pedals and effects it uses. Whatever a preset
leaves alone stays at the pack's master default."""

# What the guitar columns of the preset browser say.
HUMBUCKER = ("Solid body, two humbuckers", "Bridge humbucker")
HUMBUCKER_NECK = ("Solid body, two humbuckers", "Neck humbucker")
SINGLE_COILS = ("Solid body, three single coils", "Neck and middle single coils")
SINGLE_BRIDGE = ("Solid body, two single coils", "Bridge single coil")
SEMI_HOLLOW = ("Semi-hollow body, two humbuckers", "Neck humbucker")
SEVEN_STRING = ("Seven-string solid body, two humbuckers", "Bridge humbucker")
BASS_JAZZ = ("Four-string bass, two single coils", "Both pickups")
BASS_PRECISION = ("Four-string bass, split coil", "Split coil")

# Circuit names as the amplifier column shows them.
AMPLIFIER_NAMES = {
    "FenderBassman": "Bassman circuit",
    "Wizard": "Wizard circuit",
    "Wizard Low": "Wizard circuit, low input",
    "EVH5150III": "5150 III circuit",
    "VoxAC30": "AC30 circuit",
    "BognerUberschall": "Uberschall circuit",
    "Peavey5150": "5150 circuit",
    "MesaTripleCrown": "Triple Crown circuit",
    "DiezelVH4": "VH4 circuit",
    "AmpegSVT": "SVT circuit",
    "Vantor": "Vantor circuit",
}


def amp(preamp, tonestack, tubes, gain, bass, mids, treble, volume=5.0, presence=5.0, resonance=5.0, level=5.0, sag=0.0, bias=50.0):
    """The amplifier: circuit models and the knobs of the preamp and the power stage."""
    return {
        "meta": {"PreampModel": preamp, "TonestackModel": tonestack, "PowerampModel": "Default", "PowerampTubes": tubes},
        "Preamp Gain": gain, "Preamp Bass": bass, "Preamp Mids": mids, "Preamp Treble": treble, "Preamp Volume": volume,
        "Poweramp Presence": presence, "Poweramp Resonance": resonance, "Poweramp Level": level,
        "Poweramp Sag": sag, "Poweramp Bias": bias,
    }


def cab(distance=0.0, angle=0.0, x=50.0, y=50.0, resonance=0.0, hpf=10.0, lpf=22.05):
    """The built-in cabinet's microphone and its cut filters."""
    return {
        "Cab Mic X Position": x, "Cab Mic Y Position": y, "Cab Mic Z Position": distance, "Cab Mic Angle": angle,
        "Cab Resonance": resonance, "Cab HPF Freq": hpf, "Cab LPF Freq": lpf,
    }


def compressor(threshold, ratio, attack, release, makeup):
    return {"Comp Status": True, "Comp Threshold": threshold, "Comp Ratio": ratio, "Comp Attack": attack,
            "Comp Release": release, "Comp MakeupGain": makeup}


def overdrive(drive, tone, balance):
    """The green overdrive in front of the amplifier (often as a tight boost: low drive, high balance)."""
    return {"Od2 Status": True, "Od2 Gain": drive, "Od2 Tone": tone, "Od2 Level": balance}


def preamp_pedal(gain, bass, treble, volume):
    """The two-band preamp pedal."""
    return {"Od3 Status": True, "Od3 Gain": gain, "Od3 Bass": bass, "Od3 Treble": treble, "Od3 Level": volume}


def delay(mix, feedback, tempo=None, time_ms=None, hpf=20.0, lpf=22.05, mod_rate=0.1, mod_depth=0.0):
    """The post delay, either synced to a tempo division or at a time in milliseconds."""
    settings = {"Delay Status": True, "Delay Mix": mix, "Delay Feedback": feedback, "Delay HPF": hpf, "Delay LPF": lpf,
                "Delay Mod Rate": mod_rate, "Delay Mod Depth": mod_depth, "Delay Position": True}
    if tempo is not None:
        settings.update({"Delay BPM Sync": True, "Delay Delay Tempo": tempo})
    else:
        settings.update({"Delay BPM Sync": False, "Delay Delay Time": time_ms})
    return settings


def reverb(algorithm, wet, time, pre_delay=0.0, dry=100.0, hpf=20.0, lpf=22.05, mod_rate=0.1, mod_depth=0.0):
    """The post reverb: "LongPlate", "Plate" or "Hall"."""
    return {
        "meta": {"ReverbAlgorithm": algorithm},
        "Reverb Status": True, "Reverb Wet Level": wet, "Reverb Dry Level": dry, "Reverb Time": time,
        "Reverb Pre Delay": pre_delay, "Reverb HPF": hpf, "Reverb LPF": lpf, "Reverb Mod Rate": mod_rate,
        "Reverb Mod Depth": mod_depth, "Reverb Position": True,
    }


def tremolo(rate, depth):
    return {"Tremolo Status": True, "Tremolo Rate": rate, "Tremolo Depth": depth}


def eq(hp=10.0, low_shelf=0.0, low_freq=100.0, p1_gain=0.0, p1_freq=500.0, p1_q=0.7, p2_gain=0.0, p2_freq=3.0, p2_q=0.7,
       high_shelf=0.0, high_freq=6.0, lp=22.0, level=0.0):
    """The post equaliser (frequencies of the second band and the high shelf in kHz)."""
    return {
        "Post Eq Hp Freq": hp, "Post Eq Ls Gain": low_shelf, "Post Eq Ls Freq": low_freq,
        "Post Eq P1 Gain": p1_gain, "Post Eq P1 Freq": p1_freq, "Post Eq P1 Q": p1_q,
        "Post Eq P2 Gain": p2_gain, "Post Eq P2 Freq": p2_freq, "Post Eq P2 Q": p2_q,
        "Post Eq Hs Gain": high_shelf, "Post Eq Hs Freq": high_freq, "Post Eq Lp Freq": lp, "Post Eq Level": level,
    }


def preset(name, gain_type, gain_level, guitar, notes, *parts, instrument="Guitar", routing="Mono"):
    settings = {}
    meta = {"Routing": routing, "OutputMode": "Stream", "MatchingEq": "", "ReverbAlgorithm": "LongPlate"}
    for part in parts:
        part = dict(part)
        meta.update(part.pop("meta", {}))
        settings.update(part)
    pedals = [label for key, label in (("Comp Status", "Compressor"), ("Od2 Status", "Overdrive 1"),
                                       ("Od3 Status", "Overdrive 2")) if settings.get(key)]
    meta.update({
        "TraceGuitar": guitar[0], "TracePickup": guitar[1],
        "TraceAmplifier": AMPLIFIER_NAMES[meta["PreampModel"]],
        "TraceCabinet": "Built-in cabinet",
        "TraceMicrophone": "Built-in microphone, " + ("close" if settings.get("Cab Mic Z Position", 0.0) < 5.0 else "backed off"),
        "TraceNotes": notes,
        "TraceInstrumentType": instrument,
        "TraceGainType": gain_type,
        "TraceGainLevel": str(gain_level),
        "TracePedals": ", ".join(pedals) if pedals else "None",
        # The preset header shows the artist as the preset's source: the factory presets name
        # their bank there, as the pack list and the program's pack reference do.
        "TraceArtist": "Rigvale Sola Core",
    })
    return {"name": name, "settings": settings, "meta": meta}


PRESETS = [
    # ---- clean --------------------------------------------------------------------------------
    preset("Glass Clean", "Clean", 2, SINGLE_COILS,
           "Bright and open. Dig in for a little sparkle, back off for glassy chords.",
           amp("FenderBassman", "FenderBassman", "6L6", gain=2.5, bass=4.5, mids=5.0, treble=6.5, presence=6.0, volume=5.5),
           cab(distance=10.0), reverb("Plate", wet=18.0, time=45.0, pre_delay=10.0)),
    preset("Warm Jazz Clean", "Clean", 1, SEMI_HOLLOW,
           "Round and dark for comping and chord melody. Turn the guitar's tone down for more warmth.",
           amp("FenderBassman", "FenderBassman", "6L6", gain=2.0, bass=6.0, mids=5.5, treble=3.5, presence=3.0),
           cab(distance=20.0, angle=15.0, lpf=12.0), eq(high_shelf=-3.0, high_freq=5.0),
           reverb("Hall", wet=15.0, time=40.0, pre_delay=20.0)),
    preset("Chime Clean", "Clean", 3, SINGLE_BRIDGE,
           "Top-boost chime with a short room of delay. Great for arpeggios.",
           amp("VoxAC30", "VoxAC30", "EL84", gain=3.0, bass=4.0, mids=5.5, treble=7.0, presence=6.5),
           cab(), delay(mix=15.0, feedback=20.0, tempo="1/8"), reverb("Plate", wet=20.0, time=50.0)),
    preset("Funk Comp Clean", "Clean", 2, SINGLE_COILS,
           "Squashed and snappy for sixteenth-note rhythm work on the neck and middle pickups.",
           compressor(threshold=-18.0, ratio=3.5, attack=5.0, release=150.0, makeup=6.0),
           amp("FenderBassman", "FenderBassman", "6L6", gain=2.5, bass=4.0, mids=6.0, treble=6.5, presence=6.0),
           cab(), eq(p1_gain=2.0, p1_freq=800.0, p1_q=0.9)),
    preset("Country Snap", "Clean", 3, SINGLE_BRIDGE,
           "Chicken-picking clean with a slapback. Pick hard near the bridge.",
           compressor(threshold=-15.0, ratio=3.0, attack=3.0, release=120.0, makeup=4.0),
           amp("VoxAC30", "VoxAC30", "EL84", gain=3.5, bass=4.5, mids=5.0, treble=7.0, presence=7.0),
           cab(), delay(mix=25.0, feedback=10.0, time_ms=110.0, lpf=8.0), reverb("Plate", wet=12.0, time=35.0)),

    # ---- crunch -------------------------------------------------------------------------------
    preset("Plexi Crunch", "Low Gain", 5, HUMBUCKER,
           "Classic rock rhythm crunch that cleans up with the guitar's volume knob.",
           amp("Wizard Low", "JCM800", "EL34", gain=5.5, bass=5.0, mids=6.5, treble=6.0, presence=6.0, sag=20.0),
           cab(distance=5.0)),
    preset("AC Crunch", "Low Gain", 5, SINGLE_BRIDGE,
           "Chimey class-A grind for open chords and riffs with air around them.",
           amp("VoxAC30", "VoxAC30", "EL84", gain=6.0, bass=4.5, mids=6.0, treble=6.5, presence=5.5, sag=30.0),
           cab(), reverb("LongPlate", wet=12.0, time=40.0)),
    preset("Blues Breaker", "Low Gain", 4, HUMBUCKER_NECK,
           "A warm amp pushed by the green overdrive for singing blues lines.",
           overdrive(drive=3.0, tone=5.0, balance=7.0),
           amp("Wizard Low", "JCM800", "EL34", gain=4.5, bass=5.5, mids=7.0, treble=5.0, presence=5.0, sag=25.0),
           cab(distance=10.0), reverb("Plate", wet=15.0, time=45.0)),
    preset("Tweed Push", "Low Gain", 6, SINGLE_BRIDGE,
           "A small circuit cranked until it breaks up and sags under the pick.",
           amp("FenderBassman", "FenderBassman", "6L6", gain=7.0, bass=4.5, mids=6.0, treble=6.0, presence=5.5, sag=45.0, bias=40.0),
           cab(distance=5.0)),
    preset("Rhythm Crunch", "Mid Gain", 6, HUMBUCKER,
           "Tight mid-gain rhythm with a strong midrange for power chords.",
           amp("Wizard", "JCM800", "EL34", gain=5.0, bass=5.0, mids=6.0, treble=6.0, presence=6.0),
           cab(hpf=60.0)),

    # ---- lead ---------------------------------------------------------------------------------
    preset("Singing Lead", "Mid Gain", 7, HUMBUCKER_NECK,
           "Boosted lead with a quarter-note delay behind it. Long notes sustain for days.",
           overdrive(drive=1.0, tone=5.5, balance=8.0),
           amp("Wizard", "JCM800", "EL34", gain=7.5, bass=5.0, mids=7.0, treble=5.5, presence=5.5),
           cab(distance=5.0), delay(mix=20.0, feedback=30.0, tempo="1/4", lpf=6.0),
           reverb("Hall", wet=20.0, time=55.0, pre_delay=25.0)),
    preset("Classic Rock Lead", "Mid Gain", 8, HUMBUCKER,
           "A hot circuit with the mids up, for solos that cut through the band.",
           amp("Wizard", "JCM800", "EL34", gain=8.0, bass=4.5, mids=7.5, treble=6.0, presence=6.5),
           cab(), delay(mix=15.0, feedback=25.0, time_ms=380.0, lpf=5.0)),
    preset("Smooth Lead", "High Gain", 7, HUMBUCKER_NECK,
           "Liquid and compressed. Play legato and let the amp do the work.",
           amp("DiezelVH4", "DiezelVH4", "KT77", gain=6.5, bass=5.0, mids=6.5, treble=4.5, presence=4.5),
           cab(distance=15.0, lpf=10.0), delay(mix=22.0, feedback=35.0, tempo="1/4 D", lpf=5.0),
           reverb("Hall", wet=18.0, time=60.0, pre_delay=30.0)),
    preset("Fusion Lead", "Mid Gain", 6, HUMBUCKER_NECK,
           "Even and articulate lead tone with a light compressor for fast runs.",
           compressor(threshold=-12.0, ratio=2.0, attack=10.0, release=200.0, makeup=2.0),
           amp("MesaTripleCrown", "MesaTripleCrown", "6L6", gain=6.0, bass=4.5, mids=6.0, treble=5.5, presence=5.0),
           cab(distance=5.0), delay(mix=18.0, feedback=30.0, tempo="1/8 D"), reverb("Plate", wet=15.0, time=50.0)),
    preset("Blues Lead", "Mid Gain", 6, SINGLE_COILS,
           "A chimey amp driven by the preamp pedal for expressive bends.",
           preamp_pedal(gain=6.0, bass=5.0, treble=5.5, volume=6.5),
           amp("VoxAC30", "VoxAC30", "EL84", gain=5.0, bass=5.0, mids=6.0, treble=5.5, presence=5.0, sag=25.0),
           cab(), reverb("Plate", wet=20.0, time=50.0)),
    preset("Dotted Eighth Lead", "Mid Gain", 6, SINGLE_BRIDGE,
           "Crunchy lead with a dotted-eighth delay that fills the gaps between notes.",
           amp("Wizard Low", "JCM800", "EL34", gain=6.5, bass=4.5, mids=6.5, treble=6.0, presence=6.0),
           cab(), delay(mix=30.0, feedback=40.0, tempo="1/8 D", hpf=150.0, lpf=6.0),
           reverb("Hall", wet=18.0, time=55.0)),

    # ---- high gain ----------------------------------------------------------------------------
    preset("Modern Metal", "High Gain", 8, HUMBUCKER,
           "Tight modern rhythm: the green overdrive as a clean boost keeps the low end focused.",
           overdrive(drive=0.0, tone=6.0, balance=8.0),
           amp("EVH5150III", "EVH5150III", "6L6", gain=7.0, bass=5.5, mids=4.5, treble=6.5, presence=6.5, resonance=6.0),
           cab(hpf=70.0, lpf=11.0), eq(hp=60.0, p1_gain=-2.5, p1_freq=400.0, p1_q=1.2)),
    preset("Chug Machine", "High Gain", 9, HUMBUCKER,
           "Huge, saturated palm mutes. Stay on the bridge pickup.",
           overdrive(drive=1.0, tone=5.0, balance=7.5),
           amp("Peavey5150", "Peavey5150", "6L6", gain=8.0, bass=6.0, mids=5.0, treble=6.0, presence=6.0, resonance=6.5),
           cab(hpf=80.0, lpf=10.0)),
    preset("Triple Drive", "High Gain", 8, HUMBUCKER,
           "Thick, smooth high gain that works for rhythm and lead alike.",
           amp("MesaTripleCrown", "MesaTripleCrown", "6L6", gain=7.5, bass=5.5, mids=5.5, treble=6.0, presence=5.5),
           cab(distance=5.0, lpf=12.0), reverb("Plate", wet=8.0, time=30.0)),
    preset("Uber Wall", "High Gain", 9, HUMBUCKER,
           "A wall of low-tuned gain with a scooped top end.",
           amp("BognerUberschall", "BognerUberschall", "EL34", gain=8.0, bass=6.0, mids=4.0, treble=5.5, presence=5.5, resonance=6.5),
           cab(hpf=70.0, lpf=10.0)),
    preset("Djent Tight", "High Gain", 8, SEVEN_STRING,
           "Percussive and tight for extended-range riffs. The boost cuts the flub.",
           overdrive(drive=0.0, tone=7.0, balance=8.5),
           amp("EVH5150III", "EVH5150III", "KT88", gain=6.5, bass=4.5, mids=5.5, treble=6.5, presence=7.0, resonance=5.0),
           cab(hpf=90.0, lpf=11.0), eq(hp=80.0, p2_gain=2.0, p2_freq=2.5, p2_q=1.0, lp=12.0)),
    preset("VH Thunder", "High Gain", 9, HUMBUCKER,
           "Dense, aggressive gain with a strong low end for heavy rhythm.",
           amp("DiezelVH4", "DiezelVH4", "KT77", gain=8.0, bass=6.0, mids=5.0, treble=6.0, presence=6.0, resonance=6.0),
           cab(hpf=75.0, lpf=10.5)),
    preset("Vantor Drive", "High Gain", 7, HUMBUCKER,
           "Modern hard rock gain with a present upper midrange.",
           amp("Vantor", "JCM800", "EL34", gain=7.0, bass=5.0, mids=6.0, treble=6.0, presence=6.0),
           cab(distance=5.0, hpf=60.0), delay(mix=10.0, feedback=20.0, tempo="1/4", lpf=5.0)),

    # ---- bass ---------------------------------------------------------------------------------
    preset("SVT Classic", "Clean", 3, BASS_PRECISION,
           "Big, warm classic bass tone for fingers or pick.",
           amp("AmpegSVT", "AmpegSVT", "KT88", gain=4.0, bass=6.0, mids=5.0, treble=5.0, presence=4.5),
           cab(distance=10.0, lpf=8.0), instrument="Bass"),
    preset("SVT Grind", "Mid Gain", 6, BASS_PRECISION,
           "Growling overdriven bass. The preamp pedal adds bite without losing the bottom.",
           preamp_pedal(gain=5.0, bass=6.0, treble=6.0, volume=5.5),
           amp("AmpegSVT", "AmpegSVT", "KT88", gain=6.5, bass=6.0, mids=6.0, treble=5.5, presence=5.0),
           cab(distance=5.0, lpf=7.0), instrument="Bass"),
    preset("Fingerstyle Round", "Clean", 2, BASS_JAZZ,
           "Smooth and even for fingerstyle grooves.",
           compressor(threshold=-16.0, ratio=3.0, attack=15.0, release=250.0, makeup=4.0),
           amp("AmpegSVT", "AmpegSVT", "KT88", gain=3.0, bass=6.5, mids=4.5, treble=4.0, presence=4.0),
           cab(distance=15.0, lpf=7.0), instrument="Bass"),
    preset("Pick Bass Punch", "Low Gain", 4, BASS_PRECISION,
           "Punchy pick attack with a tight compressor for driving rock lines.",
           compressor(threshold=-14.0, ratio=3.5, attack=4.0, release=120.0, makeup=4.0),
           amp("AmpegSVT", "AmpegSVT", "KT88", gain=5.0, bass=5.5, mids=6.0, treble=6.5, presence=5.5),
           cab(lpf=9.0), eq(p1_gain=2.0, p1_freq=800.0, p1_q=1.0), instrument="Bass"),

    # ---- ambient ------------------------------------------------------------------------------
    preset("Ambient Swells", "Clean", 2, SINGLE_COILS,
           "Roll the volume in from silence: long dotted delays melt into a big hall.",
           amp("FenderBassman", "FenderBassman", "6L6", gain=2.5, bass=5.0, mids=5.0, treble=6.0, presence=5.5),
           cab(distance=10.0), delay(mix=35.0, feedback=55.0, tempo="1/4 D", hpf=200.0, lpf=5.0, mod_rate=0.6, mod_depth=25.0),
           reverb("Hall", wet=45.0, time=85.0, pre_delay=40.0, hpf=150.0, lpf=9.0, mod_rate=0.5, mod_depth=30.0),
           routing="Mono/Stereo"),
    preset("Cathedral Clean", "Clean", 3, SINGLE_BRIDGE,
           "Chiming clean in an enormous hall for slow, open voicings.",
           amp("VoxAC30", "VoxAC30", "EL84", gain=3.0, bass=4.0, mids=5.0, treble=6.5, presence=6.0),
           cab(), delay(mix=20.0, feedback=35.0, tempo="1/8 D", hpf=250.0, lpf=6.0),
           reverb("Hall", wet=55.0, time=95.0, pre_delay=60.0, hpf=200.0, lpf=10.0, mod_rate=0.4, mod_depth=35.0),
           routing="Mono/Stereo"),
    preset("Tremolo Surf", "Clean", 3, SINGLE_BRIDGE,
           "Throbbing tremolo and a splashy plate for surf and twang.",
           amp("FenderBassman", "FenderBassman", "6L6", gain=3.0, bass=4.5, mids=4.5, treble=7.0, presence=6.5),
           cab(), tremolo(rate=6.0, depth=60.0), reverb("Plate", wet=35.0, time=55.0)),
    preset("Dream Pad", "Clean", 1, HUMBUCKER_NECK,
           "Soft attack, modulated half-note repeats and a long hall: a pad under the band.",
           compressor(threshold=-20.0, ratio=2.5, attack=20.0, release=400.0, makeup=5.0),
           amp("FenderBassman", "FenderBassman", "6L6", gain=2.0, bass=5.5, mids=5.0, treble=4.5, presence=4.0),
           cab(distance=20.0, lpf=10.0), delay(mix=40.0, feedback=60.0, tempo="1/2", hpf=300.0, lpf=4.0, mod_rate=0.5, mod_depth=40.0),
           reverb("Hall", wet=50.0, time=90.0, pre_delay=50.0, hpf=200.0, lpf=8.0, mod_rate=0.3, mod_depth=40.0),
           routing="Mono/Stereo"),
]
