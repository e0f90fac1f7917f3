#!/usr/bin/env python3
"""Independent reference values for the pedal circuit tests.

Evaluates each circuit's coefficient formulas as the circuit description writes them (the named
sums and products left unexpanded, in exact rational arithmetic) at a few knob settings, with the
pot laws written out again here in single precision where the pedals use it, and prints the
analog magnitude |H(j 2 pi f)| in dB at a few frequencies. The pedal tests compare the analog
coefficients the C++ filters compute (term tables, evaluator, pot laws) against these numbers,
so a fault in the extraction, the expansion or a pot law shows as a mismatch.

Usage:
    python3 tools/pedals/reference_responses.py DESCRIPTION.md
"""

import math
import os
import sys

import numpy as np
import sympy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import extract_pedal_circuits as x  # noqa: E402

f32 = np.float32


def clamp(v, lo, hi):
    return f32(min(max(f32(v), f32(lo)), f32(hi)))


def s_curve(v, k):
    # sCurveTaper: below 0.5 half of R1(2x, k), above 0.5 (R2(2x - 1, k) + 1) / 2, R1 and R2 the
    # rational curves x / (k - (k - 1) x) and its mirror; in single precision.
    v, k = f32(v), f32(k)
    def r1(t):
        return t / (k - (k - f32(1)) * t)
    def r2(t):
        return f32(1) - r1(f32(1) - t)
    if v < f32(0.5):
        return f32(0.5) * r1(f32(2) * v)
    return f32(0.5) * (r2(f32(2) * v - f32(1)) + f32(1))


def magnitude_db(numerator, denominator, frequency):
    s = 2j * math.pi * frequency
    n = sum(complex(c) * s ** k for k, c in enumerate(numerator))
    d = sum(complex(c) * s ** k for k, c in enumerate(denominator))
    return 20.0 * math.log10(abs(n / d))


def formulas(lines, start, end, variables, helpers, order):
    part = x.block(lines, start, end)
    definitions = x.assignments(part, variables, helpers)
    return ([definitions["b%d" % k] for k in range(order + 1)], [definitions["a%d" % k] for k in range(order + 1)],
            definitions)


def evaluate(coefficients, definitions, values):
    symbols = {sympy.Symbol(k): sympy.Rational(float(v)) for k, v in values.items()}
    return [float(x.resolve(c, definitions).subs(symbols)) for c in coefficients]


def main(argv):
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    rows = []

    num, den, d = formulas(lines, "- toneLevel: tone t and level l", "**State and lifecycle**", ["RT1", "RT2", "RL1", "RL2"],
                           ["SL", "X"], 2)
    for tone, level in ((0.0, 1.0), (1.0, 0.5)):
        t, l = clamp(tone, 0.005, 0.995), clamp(level, 0.005, 0.995)
        v = {"RT1": float(t) * 20000, "RT2": (1 - float(t)) * 20000, "RL1": float(l) * 100000, "RL2": (1 - float(l)) * 100000}
        rows.append(("ds1ToneLevel", (tone, level), evaluate(num, d, v), evaluate(den, d, v)))

    num, den, d = formulas(lines, "Tone/level/output circuit (coefficient update of `MaxonOD808ToneLevelOutputBuffer`",
                           "`Ostrum::MaxonOD808ToneLevelOutputBufferNeuralMimeon` (for the neural player)",
                           ["RLP", "RLG", "RT1", "RT2", "RX"], ["S"], 2)
    for tone, balance in ((0.2, 0.9), (0.8, 0.1)):
        t, l = s_curve(tone, 6), clamp(balance, 0.005, 0.995)
        lower = float(l) * 100000
        v = {"RLP": lower * 100000 / (lower + 100000), "RLG": (1 - float(l)) * 100000 + 1000, "RT1": float(t) * 20000,
             "RT2": (1 - float(t)) * 20000, "RX": 0.0}
        rows.append(("od808Tone", (tone, balance), evaluate(num, d, v), evaluate(den, d, v)))

    num, den, d = formulas(lines, "Equalisation stage (fifth order)", "`Ostrum::XoticBBPreampEqualizationStageNeuralMimeon`",
                           ["RB1", "RB2", "RT1", "RT2", "RV1", "RV2"], ["SB", "ST", "SV"], 5)
    for bass, treble, volume in ((0.0, 1.0, 0.7), (1.0, 0.0, 0.3)):
        b, t, vv = (float(clamp(k, 0.005, 0.995)) for k in (bass, treble, volume))
        v = {"RB1": b * 50000, "RB2": (1 - b) * 50000, "RT1": t * 50000, "RT2": (1 - t) * 50000, "RV1": vv * 100000,
             "RV2": (1 - vv) * 100000}
        rows.append(("bbEqualization", (bass, treble, volume), evaluate(num, d, v), evaluate(den, d, v)))

    pd = {c.name: c for c in x.precision_drive(lines)}["precisionDriveToneLevel"]
    for tone, level in ((0.1, 0.9), (0.9, 0.2)):
        t, l = float(clamp(tone, 0.005, 0.995)), float(clamp(level, 0.005, 0.995))
        v = [t * 5000, (1 - t) * 5000, l * 100000, (1 - l) * 100000, 0.0]
        def value(terms):
            return sum(c * math.prod(vi ** p for vi, p in zip(v, powers)) for c, powers in terms)
        rows.append(("precisionDriveToneLevel", (tone, level), [value(p) for p in pd.numerator],
                     [value(p) for p in pd.denominator]))

    frequencies = (100.0, 1000.0, 5000.0)
    for name, knobs, n, dd in rows:
        values = ", ".join("%.4f" % magnitude_db(n, dd, f) for f in frequencies)
        print("{ \"%s\", { %s }, { %s } }," % (name, ", ".join("%gf" % k for k in knobs), values))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
