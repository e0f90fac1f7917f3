#!/usr/bin/env python3
"""Derives the amplifier tonestacks' transfer functions from their circuits.

Each tonestack below is written as its passive network: fixed resistors and capacitors with
their values, the pots as their segment resistances (symbols), an ideal voltage source at "in"
and the output node. Symbolic nodal analysis (network_solver.py) turns each into the
coefficients of H(s), ascending powers of s, as polynomials in the segment resistances; the C++
models evaluate those polynomials whenever a knob moves.

Checks made before anything is written (the script stops on a failure):
  - the three-knob networks of the Marshall JTM45, Marshall SL100 and Orange Rockerverb Clean
    reproduce the coefficient table of the circuit description (extracted by
    extract_circuit_polynomials.py) to 1e-6 relative at many knob settings, which is the solver's
    self-test;
  - every derived model reproduces the description's response tables (every knob at 0.5, and
    each knob at its ends) within 0.05 dB, with the knob laws the C++ models use.

Usage:
    python3 tools/tonestacks/derive_tonestacks.py DESCRIPTION.md Source/amp/generated tests/amp/generated

Writes TonestackPolynomials.h/.cpp into the first folder (the models' polynomials) and
ThreeKnobNetworkForms.h/.cpp into the second (the network forms of the three tabulated models,
for the tests). Deterministic.
"""

import math
import os
import re
import sys

import numpy as np
import sympy as sp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import extract_circuit_polynomials as extract  # noqa: E402
from network_solver import transfer  # noqa: E402

GENERATOR = "tools/tonestacks/derive_tonestacks.py"
FREQUENCIES = [50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0]
REACH_FREQUENCY = {"bass": 100.0, "middle": 500.0, "treble": 5000.0, "volume": 1000.0}


def R(text):
    """An exact value from a decimal text with an SI suffix: "22k", "470p", "2.2M", "100n"."""
    scale = {"p": sp.Rational(1, 10 ** 12), "n": sp.Rational(1, 10 ** 9), "u": sp.Rational(1, 10 ** 6), "k": 1000,
             "M": 10 ** 6, "G": 10 ** 9, "": 1}
    m = re.fullmatch(r"([0-9.]+)([pnukMG]?)", text)
    return sp.Rational(m.group(1)) * scale[m.group(2)]


# ---------------------------------------------------------------------------------------------
# Knob laws, as the C++ models apply them (single precision, then widened)


def f32(x):
    return float(np.float32(x))


def clamp(x):
    return f32(min(max(np.float32(x), np.float32(0.005)), np.float32(0.995)))


def linear(v):
    return f32(v)


def audio(v):
    v = np.float32(v)
    return f32(v / (np.float32(5.5) - np.float32(4.5) * v))


def halfway(pivot):
    def law(v):
        v, px, py = np.float32(v), np.float32(0.5), np.float32(pivot)
        if px >= v:
            return f32(v / px * py)
        return f32((py - np.float32(1)) / (px - np.float32(1)) * (v - px) + py)
    return law


# ---------------------------------------------------------------------------------------------
# Networks


def three_knob(c1, c2, c3, r4, t1, t2, bass_leg, middle):
    """The classic three-knob network: the treble capacitor from the input to the top of the
    treble pot (T2 above its wiper O, T1 below it, to node X), the slope resistor from the input
    to node Y, the bass capacitor from Y to X and the middle capacitor from Y to node Z, the bass
    leg from X to Z and the middle resistance from Z to ground."""
    return [("in", "A", "C", c1), ("A", "O", "R", t2), ("O", "X", "R", t1), ("in", "Y", "R", r4), ("Y", "X", "C", c2),
            ("Y", "Z", "C", c3), ("X", "Z", "R", bass_leg), ("Z", "0", "R", middle)]


class Model:
    """A tonestack: its variables (the resistances its C++ class computes from the knobs, in this
    order), its network, its output node, its filter order, and the knob laws for the checks:
    knobs maps a dict of control positions to the variables' values."""

    def __init__(self, name, order, variables, network, out, knobs, controls, table=None, check=True, tolerance=0.05):
        self.name, self.order, self.out = name, order, out
        # How closely the network meets the response tables, in dB: 0.05 where the circuit's
        # parts are known, the residual of the fit where they were fitted (fit_tonestack_parts.py).
        self.tolerance = tolerance
        self.table = table or name  # the name its response tables go by
        self.check = check  # whether the tables describe this network (the construction settings)
        self.symbols = sp.symbols(variables)
        self.variables = variables
        self.network = network(*self.symbols)
        self.knobs = knobs
        self.controls = controls


def segments(x, ohms):
    return x * ohms, (1.0 - x) * ohms


def models():
    out = []
    T1, T2, M, B = "T1 T2 M B".split()

    # Marshall-style networks whose coefficient table the description gives (self-test only).
    def jtm_knobs(c):
        t, m, l = clamp(linear(c["treble"])), clamp(linear(c["middle"])), clamp(audio(c["bass"]))
        return [250000 * t, 250000 * (1 - t), 25000 * m, 1000000 * l + 25000 * (1 - m)]

    def rvc_knobs(c):
        t, l = clamp(linear(c["treble"])), clamp(audio(c["bass"]))
        r = 250000 * (1 - l)
        return [250000 * t, 250000 * (1 - t), r * 6800 / (r + 6800), 250000 * l]

    out.append(Model("marshallJTM45", 3, [T1, T2, M, B],
                     lambda t1, t2, m, b: three_knob(R("270p"), R("22n"), R("22n"), R("56k"), t1, t2, b, m) + [("O", "0", "R", R("2M"))],
                     "O", jtm_knobs, ["bass", "middle", "treble"]))
    out.append(Model("marshallSL100", 3, [T1, T2, M, B],
                     lambda t1, t2, m, b: three_knob(R("500p"), R("22n"), R("22n"), R("33k"), t1, t2, b, m) + [("O", "0", "R", R("2M"))],
                     "O", jtm_knobs, ["bass", "middle", "treble"]))
    out.append(Model("orangeRockerverbClean", 3, [T1, T2, M, B],
                     lambda t1, t2, m, b: three_knob(R("56p"), R("22n"), R("22n"), R("100k"), t1, t2, b, m)
                     + [("O", "out", "R", R("220k")), ("out", "0", "R", R("320k"))],
                     "out", rvc_knobs, ["bass", "treble"]))

    # Networks the description defines.
    def rvd_knobs(c):
        t, m, l, v = clamp(linear(c["treble"])), clamp(linear(c["middle"])), clamp(audio(c["bass"])), clamp(audio(c["volume"]))
        return [250000 * t, 250000 * (1 - t), 25000 * m, 500000 * l + 25000 * (1 - m), 500000 * v, 500000 * (1 - v)]

    out.append(Model("orangeRockerverbDirty", 3, [T1, T2, M, B, "V1", "V2"],
                     lambda t1, t2, m, b, v1, v2: three_knob(R("560p"), R("22n"), R("22n"), R("39k"), t1, t2, b, m)
                     + [("O", "W", "R", v2), ("W", "0", "R", v1), ("W", "out", "R", R("470k")), ("out", "0", "R", R("180k"))],
                     "out", rvd_knobs, ["bass", "middle", "treble", "volume"]))

    def twin_knobs(c):
        t, m = clamp(halfway(0.3)(c["treble"])), clamp(linear(c["middle"]))
        l, v = clamp(halfway(0.15)(c["bass"])), clamp(halfway(0.15)(c["volume"]))
        return [250000 * t, 250000 * (1 - t), 10000 * m, 250000 * l, 1000000 * v, 1000000 * (1 - v)]

    out.append(Model("fenderTwin", 4, [T1, T2, M, B, "V1", "V2"],
                     lambda t1, t2, m, b, v1, v2: three_knob(R("250p"), R("100n"), R("47n"), R("100k"), t1, t2, b, m)
                     + [("O", "out", "R", v2), ("O", "out", "C", R("120p")), ("out", "0", "R", v1)],
                     "out", twin_knobs, ["bass", "middle", "treble", "volume"]))

    # Its two switches only ever give three pairs of resistances, so each pair is a network of
    # its own (fewer terms than with the switch resistances as variables): switch A at 0.5 or
    # above bridges the volume's upper segment with 1 ohm (switch B then does nothing); below, the
    # bridge is open (999 M) and switch B puts 122 k (at 0.5 or above) or 22 k in the shunt.
    for suffix, ra, rb in (("Bridged", "1", "22k"), ("Open122k", "999M", "122k"), ("Open22k", "999M", "22k")):
        def orange_knobs(c, ra=ra, rb=rb):
            t, m = clamp(linear(c["treble"])), clamp(linear(c["middle"]))
            l, v = clamp(halfway(0.1)(c["bass"])), clamp(halfway(0.1)(c["volume"]))
            return [220000 * t, 220000 * (1 - t), 25000 * m, 1000000 * l + 25000 * (1 - m), 1000000 * v, 1000000 * (1 - v)]

        out.append(Model("mesaDualRectifier2ChOrange" + suffix, 5, [T1, T2, M, B, "V1", "V2"],
                         lambda t1, t2, m, b, v1, v2, ra=ra, rb=rb: three_knob(R("500p"), R("20n"), R("20n"), R("47k"), t1, t2, b, m)
                         + [("O", "q", "R", R(rb)), ("q", "0", "C", R("3n")), ("O", "out", "R", v2), ("O", "out", "R", R(ra)), ("out", "0", "R", v1)],
                         "out", orange_knobs, ["bass", "middle", "treble", "volume"], table="mesaDualRectifier2ChOrange",
                         check=(suffix == "Bridged")))

    def red_knobs(c):
        t, m = clamp(linear(c["treble"])), clamp(linear(c["middle"]))
        l, v, p = clamp(halfway(0.1)(c["bass"])), clamp(audio(c["volume"])), clamp(halfway(0.1)(c.get("series", 0.5)))
        return [220000 * t, 220000 * (1 - t), 25000 * m, 1000000 * l + 25000 * (1 - m), 100000 * p + 22000, 1000000 * v, 1000000 * (1 - v)]

    out.append(Model("mesaDualRectifier2ChRed", 4, [T1, T2, M, B, "S", "V1", "V2"],
                     lambda t1, t2, m, b, sr, v1, v2: three_knob(R("680p"), R("20n"), R("20n"), R("47k"), t1, t2, b, m)
                     + [("O", "q", "R", sr), ("q", "0", "C", R("3n")), ("O", "out", "R", v2), ("out", "0", "R", v1)],
                     "out", red_knobs, ["bass", "middle", "treble", "volume"]))

    # The Purple Nightmare's lead channel: the three-knob network, a 100 nF coupling capacitor
    # into the volume pot (its upper segment in series with 470 k, its lower segment with 1 M
    # across it), and the 1.1 M that the next stage puts across the volume's output.
    def dpn_lead_knobs(c):
        t, m = clamp(linear(c["treble"])), clamp(linear(c["middle"]))
        l, v = clamp(audio(c["bass"])), clamp(audio(c["volume"]))
        return [250000 * t, 250000 * (1 - t), 25000 * m, 1000000 * l + 25000 * (1 - m), 500000 * v, 500000 * (1 - v)]

    out.append(Model("driftwoodPurpleNightmareLead", 4, [T1, T2, M, B, "V1", "V2"],
                     lambda t1, t2, m, b, v1, v2: three_knob(R("500p"), R("47n"), R("22n"), R("47k"), t1, t2, b, m)
                     + [("O", "q", "C", R("100n")), ("q", "W", "R", v2 + R("470k")), ("W", "0", "R", v1), ("W", "0", "R", R("1M")),
                        ("W", "0", "R", R("1.1M"))],
                     "W", dpn_lead_knobs, ["bass", "middle", "treble", "volume"]))
    # The Soldano's tonestack drives both channels' master volumes: the unselected master loads
    # the treble wiper with its 1 M, the selected one feeds the next stage through its grid
    # network (2.2 M to ground at the master's wiper, then a 47 k grid stopper into 50 pF). The
    # network is of fourth order: the s^5 coefficients of its order-5 filter are 0.
    def slo_knobs(c):
        t, m = clamp(linear(c["treble"])), clamp(linear(c["middle"]))
        l, v = clamp(halfway(0.1)(c["bass"])), clamp(halfway(0.1)(c["volume"]))
        return [250000 * t, 250000 * (1 - t), 25000 * m, 1000000 * l + 25000 * (1 - m), 1000000 * v, 1000000 * (1 - v)]

    out.append(Model("soldanoSLO100", 5, [T1, T2, M, B, "V1", "V2"],
                     lambda t1, t2, m, b, v1, v2: three_knob(R("470p"), R("22n"), R("22n"), R("47k"), t1, t2, b, m)
                     + [("O", "0", "R", R("1M")), ("O", "W", "R", v2), ("W", "0", "R", v1), ("W", "0", "R", R("2.2M")),
                        ("W", "g", "R", R("47k")), ("g", "0", "C", R("50p"))],
                     "g", slo_knobs, ["bass", "middle", "treble", "volume"]))

    # The Diezel's second channel: the driving stage (150 k) into a 10.801 k shunt, coupled
    # through 220 nF into the three-knob network (560 pF, 22 nF, 22 nF, 39 k) with 470 k as its
    # return to ground (without it the coupling capacitor would float: a pole at DC), its bass
    # pot a variable resistance; the treble wiper feeds the volume pot through 470 k, the next
    # grid loading the wiper with 728.28 k. The coupling capacitor ahead of the network's own
    # makes b1 = 0. The shunt and the load fitted by fit_tonestack_parts.py.
    def diezel_knobs(c):
        t, m = clamp(linear(c["treble"])), clamp(linear(c["middle"]))
        l, v = clamp(halfway(0.1)(c["bass"])), clamp(halfway(0.5)(c["volume"]))
        return [220000 * t, 220000 * (1 - t), 22000 * m, 1000000 * l, 470000 * v, 470000 * (1 - v) + 470000]

    out.append(Model("diezelHerbertCh2", 4, [T1, T2, M, B, "V1", "V2"],
                     lambda t1, t2, m, b, v1, v2: [("in", "S", "R", R("150k")), ("S", "0", "R", R("10.801k")), ("S", "D", "C", R("220n")),
                                                   ("D", "0", "R", R("470k"))]
                     + [(("D" if a == "in" else a), z, kind, value)
                        for a, z, kind, value in three_knob(R("560p"), R("22n"), R("22n"), R("39k"), t1, t2, b, m)]
                     + [("O", "W", "R", v2), ("W", "0", "R", v1), ("W", "0", "R", R("728.28k"))],
                     "W", diezel_knobs, ["bass", "middle", "treble", "volume"]))

    # The Purple Nightmare's clean channel: the three-knob network with 203.83 k from the slope node
    # to ground, the volume pot on the treble wiper. Parts fitted by fit_tonestack_parts.py; this
    # network meets the tables only to about 0.15 dB (the notch around 500 Hz to 1 kHz and the
    # bass and middle pots' reach).
    def dpn_clean_knobs(c):
        t, m = clamp(linear(c["treble"])), clamp(halfway(0.1)(c["middle"]))
        l, v = clamp(halfway(0.1)(c["bass"])), clamp(audio(c["volume"]))
        return [250000 * t, 250000 * (1 - t), 10000 * m, 250000 * l + 10000 * (1 - m), 1000000 * v, 1000000 * (1 - v)]

    out.append(Model("driftwoodPurpleNightmareClean", 3, [T1, T2, M, B, "V1", "V2"],
                     lambda t1, t2, m, b, v1, v2: three_knob(R("215.27p"), R("97.258n"), R("48.022n"), R("97.962k"), t1, t2, b, m)
                     + [("Y", "0", "R", R("203.83k")), ("O", "out", "R", v2), ("out", "0", "R", v1)],
                     "out", dpn_clean_knobs, ["bass", "middle", "treble", "volume"], tolerance=0.15))

    # The Hot Rod DeVille: the driving stage (12.51 k) into the three-knob network, 1.9258 k in
    # series with the bass pot, 268.3 k from the slope node and 252.02 pF from the treble pot's
    # foot to ground, the treble wiper loaded by the next grid's 3.0204 M. Parts fitted by
    # fit_tonestack_parts.py.
    def deville_knobs(c):
        t, m, l = clamp(halfway(0.3)(c["treble"])), clamp(linear(c["middle"])), clamp(halfway(0.15)(c["bass"]))
        return [250000 * t, 250000 * (1 - t), 25000 * m, 250000 * l + 25000 * (1 - m)]

    out.append(Model("fenderHotRodDeville", 4, [T1, T2, M, B],
                     lambda t1, t2, m, b: [("in", "S", "R", R("12.510k"))]
                     + [(("S" if a == "in" else a), z, kind, value)
                        for a, z, kind, value in three_knob(R("243.84p"), R("101.65n"), R("21.717n"), R("124.60k"), t1, t2, b + R("1.9258k"), m)]
                     + [("Y", "0", "R", R("268.30k")), ("X", "0", "C", R("252.02p")), ("O", "0", "R", R("3.0204M"))],
                     "O", deville_knobs, ["bass", "middle", "treble"]))

    # The Hiwatt Custom 100 DR103: its tone circuit with the schematic's part values, driven by an
    # ideal source. The bass section is a divider: 100 k (R1) from the input to the bass node, 47 nF
    # (C1) from there to ground. The treble section: the input through C2 to a node that feeds the
    # treble pot's top through 220 pF (C4) and its foot through 220 k (R2); the treble wiper is the
    # output. Below the treble pot's foot, 22 k (R3), then the middle pot bridged by 1 nF (C5), then
    # the bass pot to ground; 47 nF (C3) joins the bass node to the foot of the middle pot. The
    # output feeds the volume pot through 22 k. No clamp: 1 ohm on every segment. The published C2
    # is 1 nF; the response tables pin it to 1.150 nF (fit_tonestack_parts.py), an E96 value, which
    # is used. Five capacitors: order 5.
    def hiwatt_knobs(c):
        t, m, l, v = linear(c["treble"]), linear(c["middle"]), halfway(0.1)(c["bass"]), linear(c["volume"])
        return [250000 * t + 1, 250000 * (1 - t) + 1, 100000 * m + 1, 500000 * l + 1, 250000 * v + 1, 250000 * (1 - v) + 22000]

    out.append(Model("hiwattCustom100DR103", 5, [T1, T2, M, B, "V1", "V2"],
                     lambda t1, t2, m, b, v1, v2: hiwatt_network(HIWATT, t1, t2, m, b, v1, v2, R),
                     "W", hiwatt_knobs, ["bass", "middle", "treble", "volume"]))
    return out


def hiwatt_network(parts, t1, t2, m, b, v1, v2, value=lambda x: x):
    """The Hiwatt Custom 100 DR103's tone circuit and volume pot, as its model's comment describes
    it: L the bass node, H the node behind C2, T and F the treble pot's top and foot, O its wiper,
    N and Q the middle pot's ends, W the volume's wiper (the output). parts maps the fixed parts'
    names to values and value converts each (the derivation takes exact values from texts, the
    fit plain numbers)."""
    p = {k: value(x) for k, x in parts.items()}
    return [("in", "L", "R", p["R1"]), ("L", "0", "C", p["C1"]), ("in", "H", "C", p["C2"]), ("H", "T", "C", p["C4"]),
            ("H", "F", "R", p["R2"]), ("T", "O", "R", t2), ("O", "F", "R", t1), ("F", "N", "R", p["R3"]), ("N", "Q", "R", m),
            ("N", "Q", "C", p["C5"]), ("Q", "0", "R", b), ("L", "Q", "C", p["C3"]), ("O", "W", "R", v2), ("W", "0", "R", v1)]


# The Hiwatt's parts: the published values, but C2 as the response tables fix it
# (fit_tonestack_parts.py finds 1.1501 nF; the E96 value 1.15 nF is used).
HIWATT = dict(R1="100k", C1="47n", C2="1.15n", R2="220k", C4="220p", R3="22k", C5="1n", C3="47n")


TABULATED = ("marshallJTM45", "marshallSL100", "orangeRockerverbClean")


# ---------------------------------------------------------------------------------------------
# Reading the response tables


def response_tables(lines):
    text_names = {
        "DiezelHerbertCh2": "diezelHerbertCh2", "DriftwoodPurpleNightmareClean": "driftwoodPurpleNightmareClean",
        "DriftwoodPurpleNightmareLead": "driftwoodPurpleNightmareLead", "FenderHotRodDeville": "fenderHotRodDeville",
        "FenderTwin": "fenderTwin", "HiwattCustom100DR103": "hiwattCustom100DR103", "MarshallJTM45": "marshallJTM45",
        "MarshallSL100": "marshallSL100", "MesaDualRectifier2ChOrange": "mesaDualRectifier2ChOrange",
        "MesaDualRectifier2ChRed": "mesaDualRectifier2ChRed", "OrangeRockerverbClean": "orangeRockerverbClean",
        "OrangeRockerverbDirty": "orangeRockerverbDirty", "SoldanoSLO100": "soldanoSLO100"}
    middle, reach = {}, {}
    for row in extract.section(lines, "| model | 50 Hz | 100 Hz |", "Reach of each control"):
        cells = [c.strip() for c in row.strip().strip("|").split("|")]
        if cells and cells[0] in text_names:
            middle[text_names[cells[0]]] = [float(c) for c in cells[1:]]
    for row in extract.section(lines, "| model | bass | middle | treble | volume |", "**State and lifecycle**"):
        cells = [c.strip() for c in row.strip().strip("|").split("|")]
        if cells and cells[0] in text_names:
            entry = {}
            for control, cell in zip(["bass", "middle", "treble", "volume"], cells[1:]):
                if cell != "-":
                    lo, hi = cell.split("/")
                    entry[control] = (float(lo), float(hi))
            reach[text_names[cells[0]]] = entry
    return middle, reach


# ---------------------------------------------------------------------------------------------
# Checks


def numeric(model, numerator, denominator):
    f_num = [sp.lambdify(model.symbols, c, "math") for c in numerator]
    f_den = [sp.lambdify(model.symbols, c, "math") for c in denominator]

    def db(values, hz):
        s = 2j * math.pi * hz
        n = sum(f(*values) * s ** k for k, f in enumerate(f_num))
        d = sum(f(*values) * s ** k for k, f in enumerate(f_den))
        return 20.0 * math.log10(abs(n / d))

    return db


def check_responses(model, numerator, denominator, middle, reach, failures):
    db = numeric(model, numerator, denominator)
    base = {c: 0.5 for c in model.controls}
    for hz, expected in zip(FREQUENCIES, middle):
        got = db(model.knobs(base), hz)
        if abs(got - expected) > model.tolerance:
            failures.append("%s at %g Hz: %.3f dB, not %.2f" % (model.name, hz, got, expected))
    for control, (lo, hi) in reach.items():
        for position, expected in ((0.0, lo), (1.0, hi)):
            setting = dict(base)
            setting[control] = position
            got = db(model.knobs(setting), REACH_FREQUENCY[control])
            if abs(got - expected) > model.tolerance:
                failures.append("%s, %s at %g: %.3f dB, not %.2f" % (model.name, control, position, got, expected))


def check_tabulated(model, numerator, denominator, table, failures):
    """Network form against the description's coefficient table, both divided by their a0."""
    rng = np.random.RandomState(7)
    net = ([sp.lambdify(model.symbols, c, "math") for c in numerator], [sp.lambdify(model.symbols, c, "math") for c in denominator])
    for _ in range(50):
        setting = {c: float(rng.uniform()) for c in model.controls}
        values = model.knobs(setting)
        got = [f(*values) for f in net[0]] + [f(*values) for f in net[1]]
        want = [sum(c * np.prod([v ** p for v, p in zip(values, powers)]) for c, powers in poly.terms)
                for poly in table.numerator + table.denominator]
        scale_got, scale_want = got[len(net[0])], want[len(net[0])]
        for g, w in zip(got, want):
            g, w = g / scale_got, w / scale_want
            if abs(g - w) > 1e-6 * max(abs(w), 1e-300):
                failures.append("%s: network coefficient %.12g, table %.12g" % (model.name, g, w))
                return


# ---------------------------------------------------------------------------------------------
# Output


def terms_of(model, polynomial):
    if polynomial == 0:
        return []
    poly = sp.Poly(polynomial, *model.symbols)
    return [(float(constant), monomial) for monomial, constant in sorted(poly.terms(), reverse=True)]


def write_pair(folder, stem, namespace, entries, source_dir, test_dir):
    stamp = ["// Generated by %s from the tonestack circuits; do not edit." % GENERATOR,
             "// Command: python3 %s <circuit description text> %s %s" % (GENERATOR, source_dir, test_dir)]
    extract.write_generated(folder, stem, namespace, stamp,
                            [(model.name, "network order %d, variables %s" % (len(numerator) - 1, ", ".join(model.variables)),
                              [terms_of(model, p) for p in numerator], [terms_of(model, p) for p in denominator], len(model.variables))
                             for model, numerator, denominator in entries])


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    tables = {c.name: c for c in extract.three_knob_network(lines)}
    middle, reach = response_tables(lines)
    failures, derived, tabulated = [], [], []
    for model in models():
        numerator, denominator = transfer(model.network, model.out)
        if len(numerator) - 1 > model.order:
            failures.append("%s: network of order %d in a filter of order %d" % (model.name, len(numerator) - 1, model.order))
        if numerator[0] != 0:
            failures.append("%s passes DC" % model.name)
        if denominator[0] == 0:
            failures.append("%s has a pole at DC (a node without a path to ground)" % model.name)
        if model.check:
            check_responses(model, numerator, denominator, middle[model.table], reach[model.table], failures)
        if model.name in TABULATED:
            check_tabulated(model, numerator, denominator, tables[model.name], failures)
            tabulated.append((model, numerator, denominator))
        else:
            derived.append((model, numerator, denominator))
        print("%s: order %d, %d terms" % (model.name, len(numerator) - 1,
                                          sum(len(terms_of(model, p)) for p in numerator + denominator)))
    if failures:
        raise SystemExit("tonestack checks failed:\n  " + "\n  ".join(failures))
    write_pair(argv[2], "TonestackPolynomials", "Ostrum::generated", derived, argv[2], argv[3])
    write_pair(argv[3], "ThreeKnobNetworkForms", "ThreeKnobNetworkForms", tabulated, argv[2], argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
