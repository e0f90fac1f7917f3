#!/usr/bin/python3
"""Writes the product's cabinet data from the loudspeaker model of cabinet_model.py:

- Source/neural/generated/BuiltInCabinetGrid.cpp: the built-in cabinet's 50 responses (4 rings x
  8 angles x 2 distances, one shared response at the centre of each distance; 2048 samples at
  44.1 kHz) and the 138-sample microphone-angle response;
- Source/neural/generated/cabinets/<name>.rvc: the cabinet packages of the neural amplifier
  (a zip with "Config.json", one WAV per microphone position and an optional "Filter.wav").

Run from the repository root:  /usr/bin/python3 tools/cabinets/generate_cabinets.py
The output is the same on every run (no random numbers, fixed zip dates).
"""

import io
import multiprocessing
import json
import os
import struct
import sys
import zipfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cabinet_model as cm  # noqa: E402
import measures  # noqa: E402

COMMAND = "/usr/bin/python3 tools/cabinets/generate_cabinets.py"
ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "Source", "neural", "generated")

N_FFT = 4096
MESH = (72, 160)
WORKERS = 3

# The microphone-angle response of the built-in cabinet, in units of 1/32768: a short response
# heard in proportion to the microphone angle (the capsule turned away from the cone).
ANGLE_RESPONSE_Q15 = [
    22670, 2719, 2202, -736, 3463, 3568, -779, -1356, -963, 2188, 1893, 10, -713, -93, 621, 526, 721, 371,
    -444, -750, -436, -3, -25, -216, -195, 78, 257, 157, -59, -108, 38, 214, 295, 251, 117, 21, -7, 48, 44,
    25, 13, 76, 160, 242, 273, 287, 267, 248, 180, 132, 75, 46, 18, 29, 24, 24, -26, -45, -76, -58, -65, -47,
    -50, -22, -20, 7, 2, 12, 3, 1, -7, -13, -31, -40, -52, -52, -58, -57, -70, -59, -69, -53, -62, -49, -50,
    -35, -29, -11, -5, 15, 15, 35, 35, 51, 48, 54, 52, 54, 52, 48, 43, 38, 34, 28, 26, 22, 19, 19, 14, 16, 12,
    11, 9, 9, 5, 9, 3, 7, 1, 7, 1, 8, 4, 6, 8, 7, 8, 10, 6, 10, 8, 5, 10, 2, 7, 0, 3, -2,
]

# ---- voicings -----------------------------------------------------------------------------------

# The built-in cabinet: a closed-back 2x12, the microphone on the left speaker.
BUILT_IN = cm.Voicing(
    "built-in 2x12 closed back",
    resonance_hz=100.0,
    resonance_q=1.1,
    box_modes=((250.0, 8.0, 0.3), (520.0, 10.0, 0.25)),
    neighbours=((0.30, 0.0),),
)
BUILT_IN_RATE = 44100
BUILT_IN_LENGTH = 2048
BUILT_IN_RINGS = 4
BUILT_IN_ANGLES = 8
BUILT_IN_HEIGHTS = (0.015, 0.023)  # m in front of the baffle at Z = 0 and Z = 1
BUILT_IN_CENTRE_NORM = 1.18  # the level of the centre response at Z = 0

PACKAGES = [
    dict(
        name="4x12 Cali V30 - Dyn 57",
        voicing=cm.Voicing(
            "4x12 closed back",
            resonance_hz=105.0,
            resonance_q=1.2,
            breakup_peaks=((2300.0, 7.0, 1.8), (3600.0, 4.0, 3.0)),
            box_modes=((232.0, 8.0, 0.35), (480.0, 10.0, 0.3), (690.0, 12.0, 0.2)),
            # The microphone is on the top-left speaker: the others lie right and below.
            neighbours=((0.33, 0.0), (0.0, -0.33), (0.33, -0.33)),
        ),
        rate=44100,
        length=2048,
        rings=4,
        distances=(0.015, 0.115, 0.215),
        tilts=(0.0, np.pi / 4),
        # The capsule's own response goes into the package's filter response.
        capsule_in_filter=True,
    ),
    dict(
        name="1x12 Open Back - Dyn 57",
        voicing=cm.Voicing(
            "1x12 open back",
            resonance_hz=85.0,
            resonance_q=0.9,
            breakup_peaks=((2600.0, 5.0, 2.0), (4200.0, 4.0, 3.0)),
            # A lighter cone and coil: the top reaches a little higher than the closed 4x12's.
            inductance_corner_hz=7000.0,
            decoupling_hz=7500.0,
            # The open box is a short pipe: its first resonance lifts the cone's motion.
            box_modes=((330.0, 4.0, -0.4),),
            rear_path=0.45,
        ),
        rate=48000,
        length=2048,
        rings=4,
        distances=(0.02, 0.17, 0.32),
        tilts=(0.0, np.pi / 4),
        capsule_in_filter=False,
    ),
]

# ---- built-in grid ------------------------------------------------------------------------------


def built_in_responses():
    """The 50 responses in table order: the centre of Z = 0 and Z = 1, then for ring 1 .. 3 and
    angle 0 .. 7 the Z = 0 and Z = 1 responses."""
    v = BUILT_IN
    positions = [(0, 0, z) for z in range(2)]
    for ring in range(1, BUILT_IN_RINGS):
        for angle in range(BUILT_IN_ANGLES):
            for z in range(2):
                positions.append((ring, angle, z))
    jobs = []
    for ring, angle, z in positions:
        radius = ring / (BUILT_IN_RINGS - 1) * v.cone_radius
        turn = angle / BUILT_IN_ANGLES * 2 * np.pi
        height = BUILT_IN_HEIGHTS[z]
        mic = cm.MicPosition(radius * np.cos(turn), radius * np.sin(turn), height)
        # The built-in cabinet has no delay stage of its own: the responses carry the extra path
        # of the farther distance.
        delay = (height - BUILT_IN_HEIGHTS[0]) / cm.SPEED_OF_SOUND
        jobs.append((v, mic, BUILT_IN_RATE, BUILT_IN_LENGTH, True, delay))
    out = run_all(jobs)
    scale = BUILT_IN_CENTRE_NORM / measures.norm(out[0])
    return [r * scale for r in out], positions


def response_job(job):
    """One microphone position: (voicing, position, rate, length, with capsule, delay)."""
    v, mic, rate, length, with_capsule, delay = job
    mesh = cm.cone_mesh(v, *MESH)
    f = cm.frequencies(N_FFT, rate)
    h = cm.transfer_function(v, mesh, mic, f, with_capsule=with_capsule)
    return cm.impulse_response(h, N_FFT, length, rate, delay)


def run_all(jobs):
    # Positions are independent; the pool keeps their order, so the output does not depend on it.
    with multiprocessing.Pool(WORKERS) as pool:
        return pool.map(response_job, jobs)


def float_text(x):
    t = "%.9g" % x
    if "e" not in t and "." not in t:
        t += ".0"
    return t + "f"


def write_built_in(responses):
    path = os.path.join(OUT, "BuiltInCabinetGrid.cpp")
    lines = [
        "// Generated by tools/cabinets/generate_cabinets.py (%s); do not edit." % COMMAND,
        '#include "Source/neural/BuiltInCabinetGrid.h"',
        "",
        "namespace Ostrum::BuiltInCabinet",
        "{",
        "",
        "const float responses[responseCount][responseLength] = {",
    ]
    for r in responses:
        lines.append("{")
        for start in range(0, len(r), 8):
            lines.append(", ".join(float_text(x) for x in r[start : start + 8]) + ",")
        lines.append("},")
    lines.append("};")
    lines.append("")
    lines.append("const float angleResponse[angleResponseLength] = {")
    values = [v / 32768.0 for v in ANGLE_RESPONSE_Q15]
    for start in range(0, len(values), 8):
        lines.append(", ".join(float_text(x) for x in values[start : start + 8]) + ",")
    lines.append("};")
    lines.append("")
    lines.append("} // namespace Ostrum::BuiltInCabinet")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# ---- packages -----------------------------------------------------------------------------------


def wav_float32(samples, rate):
    """A mono 32-bit float WAV image."""
    data = np.asarray(samples, dtype="<f4").tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def response_name(z, angle, ring, w):
    """"P" at 0, Z index at 3-4, the angle letter at 7, the ring at 8-9, W at 12-13."""
    letter = "C" if ring == 0 else ("R" if angle == 0 else "L")
    return "PZ_%02d_A%s%02dW_%02d.wav" % (z, letter, ring, w)


def package(spec):
    v = spec["voicing"]
    rate = spec["rate"]
    length = spec["length"]
    rings = spec["rings"]
    distances = spec["distances"]
    tilts = spec["tilts"]
    f = cm.frequencies(N_FFT, rate)
    entries = []  # (name, ring, angle, z, w, response)
    jobs = []
    for z, height in enumerate(distances):
        for w, tilt in enumerate(tilts):
            for ring in range(rings):
                for angle in range(1 if ring == 0 else 2):
                    radius = ring / (rings - 1) * v.cone_radius
                    x = radius if angle == 0 else -radius
                    mic = cm.MicPosition(x, 0.0, height, tilt)
                    # Time-aligned: the cabinet stage adds the path delay from "zmin" and "zmax".
                    jobs.append((v, mic, rate, length, not spec["capsule_in_filter"], 0.0))
                    entries.append([response_name(z, angle, ring, w), ring, angle, z, w, None])
    for e, ir in zip(entries, run_all(jobs)):
        e[5] = ir
    # The level: the cabinet stage applies 10^((ggv - (rgl r + zgl z + wgl w)) / 20); the slopes
    # are the least-squares fit of the model's levels, the responses keep the remainder.
    levels = np.array([20 * np.log10(measures.norm(e[5])) for e in entries])
    radius = np.array([e[1] / (rings - 1) for e in entries])
    zpos = np.array([e[3] / (len(distances) - 1) for e in entries])
    wpos = np.array([e[4] / (len(tilts) - 1) for e in entries])
    design = np.stack([np.ones_like(radius), -radius, -zpos, -wpos], axis=1)
    coefficients, *_ = np.linalg.lstsq(design, levels, rcond=None)
    rgl, zgl, wgl = (round(float(c), 2) for c in coefficients[1:])
    centre = entries[0][5]
    scale = 1.0 / measures.norm(centre)
    for e, r, zz, ww in zip(entries, radius, zpos, wpos):
        gain_db = -(rgl * r + zgl * zz + wgl * ww)
        e[5] = e[5] * scale / 10 ** (gain_db / 20)
    config = {
        "IRs": {"nc": rings, "na": 2, "nd": len(distances), "nr": len(tilts), "ns": length, "sr": rate},
        "Load": {"Name": spec["name"]},
        "Render": {
            "sdd": True,
            "zmin": distances[0],
            "zmax": distances[-1],
            "rgl": rgl,
            "zgl": zgl,
            "wgl": wgl,
            "ggv": 0.0,
        },
    }
    filter_response = None
    if spec["capsule_in_filter"]:
        m = cm.microphone_response(v, f)
        filter_response = cm.impulse_response(m, N_FFT, length, rate, 0.0)
    return config, entries, filter_response


def write_package(spec, config, entries, filter_response):
    folder = os.path.join(OUT, "cabinets")
    os.makedirs(folder, exist_ok=True)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:

        def add(name, data):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)

        add("Config.json", json.dumps(config, indent=2, sort_keys=True) + "\n")
        for e in entries:
            add(e[0], wav_float32(e[5], spec["rate"]))
        if filter_response is not None:
            add("Filter.wav", wav_float32(filter_response, spec["rate"]))
        z.comment = ("Generated by tools/cabinets/generate_cabinets.py (%s); do not edit." % COMMAND).encode()
    with open(os.path.join(folder, spec["name"] + ".rvc"), "wb") as f:
        f.write(buffer.getvalue())


def report(label, ir, rate):
    lo, hi, peak = measures.band(ir, rate)
    print(
        "%-44s centroid %5.0f Hz  band %4.0f .. %5.0f Hz  norm %.3f  peak sample %d"
        % (label, measures.centroid(ir, rate), lo, hi, measures.norm(ir), int(np.argmax(np.abs(ir))))
    )


def main():
    os.makedirs(OUT, exist_ok=True)
    responses, positions = built_in_responses()
    write_built_in(responses)
    for r, (ring, angle, z) in zip(responses, positions):
        if angle in (0, 4):
            report("built-in ring %d angle %d z %d" % (ring, angle, z), r, BUILT_IN_RATE)
    for spec in PACKAGES:
        config, entries, filter_response = package(spec)
        write_package(spec, config, entries, filter_response)
        print(spec["name"], json.dumps(config["Render"]))
        for e in entries:
            ir = e[5]
            if filter_response is not None:
                ir = np.convolve(ir, filter_response)[: spec["length"]]
            if e[2] == 0:
                report("  %s" % e[0], ir, spec["rate"])


if __name__ == "__main__":
    main()
