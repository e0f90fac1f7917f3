#!/usr/bin/env python3
"""Derives the transfer functions of the amplifier channel's three circuit tonestacks (the
three-knob FMV network in its eight component sets, the Baxandall network and the PV network)
from their netlists, with the symbolic nodal solver of network_solver.py.

Every network is written with the pot segments as symbols and every other part at its value, so
each coefficient of H(s) (ascending powers of s) is a polynomial in the segment resistances that
the C++ classes compute from the knobs. The FMV's component sets are read from the variant table
of the circuit description, the Baxandall's from its component list; the PV network's values are
constants of its circuit, completed here by its slope resistance and fourth capacitor.

Checks made before anything is written (the script stops on a failure):
  - each polynomial set against a numeric complex nodal solve of the same netlist at random
    knob settings and frequencies (1e-9 relative), so a slip of the symbolic solver shows;
  - the closed forms the description gives for structure: the FMV's a0 and b1, the Baxandall's
    DC gain b0 / a0, the PV's a0 and b1, as the ratio of the two coefficients (the scale of
    the polynomials is free), and b0 = 0 wherever DC is blocked;
  - the responses stated for every knob at 0.5 (FMV variants 0, 1, 2 and the Baxandall) within
    0.01 dB, with the single-precision knob laws of the C++ classes.

Usage:
    python3 tools/tonestacks/derive_circuit_tonestacks.py DESCRIPTION.md Source/amp/generated

Writes CircuitTonestackPolynomials.h/.cpp (the polynomial sets) and CircuitTonestackComponents.h/.cpp
(the component values) into the folder. Deterministic.
"""

import cmath
import math
import os
import re
import sys

import numpy as np
import sympy as sp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import extract_circuit_polynomials as extract  # noqa: E402
from derive_tonestacks import audio, clamp, linear, terms_of  # noqa: E402
from network_solver import transfer  # noqa: E402

GENERATOR = "tools/tonestacks/derive_circuit_tonestacks.py"

FMV_FIELDS = ["sourceResistance", "inputShuntResistance", "slopeResistance", "treblePot", "bassPot", "midPot",
              "trebleShuntResistance", "volumePot", "inputShuntCapacitance", "trebleCapacitance", "bassCapacitance",
              "midCapacitance"]
BAXANDALL_FIELDS = ["sourceResistance", "bassInputResistance", "bassOutputResistance", "bassBottomResistance", "bassPot",
                    "midPot", "treblePot", "volumePot", "trebleInputCapacitance", "bassUpperCapacitance",
                    "bassLowerCapacitance", "trebleLowerCapacitance"]

# The PV network's completion: the slope resistor of the related FMV sets with the same kind of
# input divider, and the input node's shunt capacitance to ground. With the divider's 30.8 k
# source resistance the shunt's corner lies near 23 kHz, above the band the network shapes, and
# neither part enters a0 or b1.
PV_SLOPE_RESISTANCE = sp.Integer(47000)
PV_INPUT_SHUNT_CAPACITANCE = sp.Rational(220, 10 ** 12)

# The responses the description states for every knob at 0.5 (100 Hz, 1 kHz, 10 kHz).
STATED_RESPONSES = {"fmvVariant0": (-21.93, -28.84, -21.43), "fmvVariant1": (-20.03, -25.24, -20.75),
                    "fmvVariant2": (-27.57, -35.91, -24.02), "baxandall": (-36.03, -35.72, -32.25)}

UNITS = {"Ω": 1, "kΩ": 10 ** 3, "MΩ": 10 ** 6, "GΩ": 10 ** 9, "fF": sp.Rational(1, 10 ** 15), "pF": sp.Rational(1, 10 ** 12),
         "nF": sp.Rational(1, 10 ** 9), "µF": sp.Rational(1, 10 ** 6)}


def value(text):
    """An exact component value from "56 kΩ", "1 fF", "0"."""
    text = text.strip()
    if text == "0":
        return sp.Integer(0)
    m = re.fullmatch(r"([0-9.]+)\s*(\S+)", text)
    return sp.Rational(m.group(1)) * UNITS[m.group(2)]


# ---------------------------------------------------------------------------------------------
# Component values from the description


def fmv_variants(lines):
    start = next(i for i, line in enumerate(lines) if line.startswith("| variant | source R |"))
    variants = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if int(cells[0]) != len(variants):
            raise SystemExit("FMV variant table out of order at %r" % line)
        variants.append(dict(zip(FMV_FIELDS, (value(c) for c in cells[1:13]))))
    if len(variants) != 8:
        raise SystemExit("the FMV variant table has %d rows, not 8" % len(variants))
    return variants


def baxandall_components(lines):
    line = next(line for line in lines if line.startswith("`Ostrum::BaxandallTonestack` component fields"))
    found = dict((name, value(text)) for name, text in re.findall(r"`(\w+)` ([0-9.]+(?: \S*[ΩF])?)", line))
    return {name: found[name] for name in BAXANDALL_FIELDS}


# ---------------------------------------------------------------------------------------------
# Networks. Each gives its symbols (the variables of the C++ class, in order), its elements and
# its output node; the source drives node "in".


class Network:
    def __init__(self, name, variables, elements, out, knobs, forms=None):
        self.name, self.variables, self.out = name, variables, out
        self.symbols = sp.symbols(variables)
        self.elements = elements(*self.symbols)
        self.knobs = knobs  # (bass, mid, treble, volume) positions -> the variables' values
        self.forms = forms  # (coefficient label, closed form in the knob values) pairs


def fmv_network(index, c):
    """The three-knob network of one FMV component set. Variant 2 has its own middle leg: the bass
    segment alone from the bass node to the middle node, and the rest of the bass pot in series
    with the middle segment, in parallel with 10 k, from the middle node to ground; its variables
    M and B carry those two resistances."""
    R, Rs = c["sourceResistance"], c["trebleShuntResistance"]

    def elements(t1, t2, m, b, v1, v2):
        e = []
        node = "in"
        if R != 0:
            # With no source resistance the shunt sits across the ideal source and does nothing,
            # so it is left out (it would only add a common factor to both polynomials).
            node = "input"
            e += [("in", "input", "R", R), ("input", "shunt", "R", c["inputShuntResistance"]),
                  ("shunt", "0", "C", c["inputShuntCapacitance"])]
        e += [(node, "trebleTop", "C", c["trebleCapacitance"]), ("trebleTop", "trebleWiper", "R", t2),
              ("trebleWiper", "bassNode", "R", t1), ("trebleWiper", "bassNode", "R", Rs),
              (node, "slope", "R", c["slopeResistance"]), ("slope", "bassNode", "C", c["bassCapacitance"]),
              ("slope", "midNode", "C", c["midCapacitance"]), ("bassNode", "midNode", "R", b), ("midNode", "0", "R", m),
              ("trebleWiper", "volumeWiper", "R", v2), ("volumeWiper", "0", "R", v1)]
        if index == 2:
            e.append(("midNode", "0", "R", sp.Integer(10000)))
        return e

    Rt, Rb, Rm, Rv = (float(c[k]) for k in ("treblePot", "bassPot", "midPot", "volumePot"))
    trebleLaw = audio if index == 3 else linear

    def knobs(bass, mid, treble, volume):
        t, m = clamp(trebleLaw(treble)), clamp(linear(mid))
        b, v = clamp(audio(bass)), clamp(audio(volume))
        if index == 2:
            middle, bassLeg = (1 - b) * Rb + m * Rm, b * Rb
        else:
            middle, bassLeg = m * Rm, b * Rb + (1 - m) * Rm
        return [t * Rt, (1 - t) * Rt, middle, bassLeg, v * Rv, (1 - v) * Rv]

    forms = None
    if index != 2:
        C1, C2, C3, Rs_ = (float(c[k]) for k in ("trebleCapacitance", "bassCapacitance", "midCapacitance", "trebleShuntResistance"))

        def a0(x):
            t1, t2, a, cc, v1, v2 = x
            return (Rs_ + t1) * (v1 + v2) + Rs_ * (a + t1 + cc) + t1 * (a + cc)

        def b1(x):
            t1, t2, a, cc, v1, v2 = x
            return v1 * (Rs_ * (C1 * t1 + (C1 + C2 + C3) * a + (C1 + C2) * cc) + t1 * ((C1 + C2 + C3) * a + (C1 + C2) * cc))

        forms = [("a", 0, a0), ("b", 1, b1)]
    return Network("fmvVariant%d" % index, ["T1", "T2", "M", "B", "V1", "V2"], elements, "volumeWiper", knobs, forms)


def baxandall_network(c):
    if c["sourceResistance"] != 0:
        raise SystemExit("the Baxandall network is written for a source without resistance")

    def elements(bu, bl, m, tu, tl, v1, v2):
        return [("in", "bassTop", "R", c["bassInputResistance"]), ("bassTop", "bassWiper", "R", bu),
                ("bassTop", "bassWiper", "C", c["bassUpperCapacitance"]), ("bassWiper", "bassLower", "R", bl),
                ("bassWiper", "bassLower", "C", c["bassLowerCapacitance"]), ("bassLower", "midNode", "R", c["bassBottomResistance"]),
                ("midNode", "0", "R", m), ("bassWiper", "output", "R", c["bassOutputResistance"]),
                ("in", "trebleTop", "C", c["trebleInputCapacitance"]), ("trebleTop", "output", "R", tu),
                ("output", "trebleBottom", "R", tl), ("trebleBottom", "midNode", "C", c["trebleLowerCapacitance"]),
                ("output", "volumeWiper", "R", v2), ("volumeWiper", "0", "R", v1)]

    Rb, Rm, Rt, Rv = (float(c[k]) for k in ("bassPot", "midPot", "treblePot", "volumePot"))
    Ri, Ro, Rbb = (float(c[k]) for k in ("bassInputResistance", "bassOutputResistance", "bassBottomResistance"))

    def knobs(bass, mid, treble, volume):
        b, m, t, v = clamp(audio(bass)), clamp(linear(mid)), clamp(audio(treble)), clamp(audio(volume))
        return [(1 - b) * Rb, b * Rb, m * Rm, (1 - t) * Rt, t * Rt, v * Rv, (1 - v) * Rv]

    def b0(x):
        bu, bl, m, tu, tl, v1, v2 = x
        return v1 * (m + bl + Rbb)

    def a0(x):
        bu, bl, m, tu, tl, v1, v2 = x
        return (v1 + v2 + Ro) * (Ri + bu + bl + m + Rbb) + (Ri + bu) * (bl + m + Rbb)

    return Network("baxandall", ["BU", "BL", "M", "TU", "TL", "V1", "V2"], elements, "volumeWiper", knobs,
                   [("b", 0, b0), ("a", 0, a0)])


def pv_network():
    k = 1000
    series, shunt, midShunt = sp.Integer(470 * k), sp.Rational("33000.01"), sp.Rational("47000.01")
    C1, C2, C3 = sp.Rational(470, 10 ** 12), sp.Rational(22, 10 ** 9), sp.Rational(22, 10 ** 9)
    volumeShunt = sp.Integer(2200 * k)

    def elements(b, e, f, tu, tl, v1, v2):
        return [("in", "input", "R", series), ("input", "0", "R", shunt), ("input", "0", "C", PV_INPUT_SHUNT_CAPACITANCE),
                ("input", "trebleTop", "C", C1), ("trebleTop", "trebleWiper", "R", tu), ("trebleWiper", "bassNode", "R", tl),
                ("input", "slope", "R", PV_SLOPE_RESISTANCE), ("slope", "bassNode", "C", C2), ("slope", "midWiper", "C", C3),
                ("bassNode", "midTop", "R", b), ("midTop", "midWiper", "R", e), ("midWiper", "0", "R", f),
                ("midTop", "0", "R", midShunt), ("trebleWiper", "volumeWiper", "R", v2), ("volumeWiper", "0", "R", v1),
                ("volumeWiper", "0", "R", volumeShunt)]

    def knobs(bass, mid, treble, volume):
        b, m, t, v = clamp(audio(bass)), clamp(linear(mid)), clamp(linear(treble)), clamp(audio(volume))
        return [b * 1e6, (1 - m) * 51e3, m * 51e3, (1 - t) * 240e3, t * 240e3, v * 1e6, (1 - v) * 1e6]

    c1, c2, c3, s, ms, vs = (float(x) for x in (C1, C2, C3, shunt, midShunt, volumeShunt))

    def lower_volume(v1):
        return v1 * vs / (v1 + vs)

    def a0(x):
        b, e, f, tu, tl, v1, v2 = x
        X = tl + b + lower_volume(v1) + v2
        return float(series + shunt) * (X * (e + f) + ms * (X + e + f))

    def b1(x):
        b, e, f, tu, tl, v1, v2 = x
        return lower_volume(v1) * s * (ms * (c1 * tl + (c1 + c2) * (e + b) + (c1 + c2 + c3) * f) + (e + f) * (c1 * tl + (c1 + c2) * b))

    return Network("pv", ["B", "E", "F", "TU", "TL", "V1", "V2"], elements, "volumeWiper", knobs, [("a", 0, a0), ("b", 1, b1)])


# ---------------------------------------------------------------------------------------------
# Checks


def numeric_response(elements, out, values, hz):
    """V(out) / V(in) by a complex nodal solve with the symbols replaced by values."""
    nodes = sorted({n for e in elements for n in e[:2]} - {"0", "in"})
    index = {n: i for i, n in enumerate(nodes)}
    y = np.zeros((len(nodes), len(nodes)), dtype=complex)
    rhs = np.zeros(len(nodes), dtype=complex)
    s = 2j * math.pi * hz
    for a, b, kind, v in elements:
        v = complex(v.subs(values)) if isinstance(v, sp.Expr) else complex(v)
        g = 1.0 / v if kind == "R" else s * v
        for p, q in ((a, b), (b, a)):
            if p in index:
                y[index[p], index[p]] += g
                if q in index:
                    y[index[p], index[q]] -= g
                elif q == "in":
                    rhs[index[p]] += g
    return np.linalg.solve(y, rhs)[index[out]]


def polynomial_response(functions, values, hz):
    s = 2j * math.pi * hz
    num = sum(f(*values) * s ** k for k, f in enumerate(functions[0]))
    den = sum(f(*values) * s ** k for k, f in enumerate(functions[1]))
    return num / den


def check(network, numerator, denominator, failures):
    functions = ([sp.lambdify(network.symbols, c, "math") for c in numerator],
                 [sp.lambdify(network.symbols, c, "math") for c in denominator])
    rng = np.random.RandomState(11)
    for trial in range(40):
        knobs = [float(x) for x in rng.uniform(size=4)]
        if trial < 4:
            knobs = [float(trial % 2)] * 4  # the ends of every knob
        values = network.knobs(*knobs)
        for hz in (31.0, 440.0, 3100.0, 17000.0):
            want = numeric_response(network.elements, network.out, dict(zip(network.symbols, values)), hz)
            got = polynomial_response(functions, values, hz)
            if abs(got - want) > 1e-9 * abs(want):
                failures.append("%s: polynomial response %r, nodal solve %r at %g Hz" % (network.name, got, want, hz))
                return
        if network.forms:
            # The scale is free (it may even change with the knobs), so the forms are compared
            # as the ratio of the two coefficients they give.
            (l1, p1, f1), (l2, p2, f2) = network.forms
            derived = functions[0 if l1 == "b" else 1][p1](*values) / functions[0 if l2 == "b" else 1][p2](*values)
            stated = f1(values) / f2(values)
            if abs(derived - stated) > 1e-9 * abs(stated):
                failures.append("%s: %s%d / %s%d is %.12g, the closed forms give %.12g" % (network.name, l1, p1, l2, p2, derived, stated))
                return
    stated = STATED_RESPONSES.get(network.name)
    if stated:
        values = network.knobs(0.5, 0.5, 0.5, 0.5)
        for hz, expected in zip((100.0, 1000.0, 10000.0), stated):
            got = 20.0 * math.log10(abs(polynomial_response(functions, values, hz)))
            if abs(got - expected) > 0.01:
                failures.append("%s at %g Hz: %.3f dB, not %.2f" % (network.name, hz, got, expected))


# ---------------------------------------------------------------------------------------------
# Output


def write(folder, entries, fmv, baxandall):
    stamp = ["// Generated by %s from the tonestack circuits; do not edit." % GENERATOR,
             "// Command: python3 %s <circuit description text> %s" % (GENERATOR, folder)]
    extract.write_generated(folder, "CircuitTonestackPolynomials", "Ostrum::generated", stamp,
                            [(network.name, "network order %d, variables %s" % (len(numerator) - 1, ", ".join(network.variables)),
                              [terms_of(network, p) for p in numerator], [terms_of(network, p) for p in denominator],
                              len(network.variables)) for network, numerator, denominator in entries])
    header = stamp + ["#pragma once", "", "namespace Ostrum::generated", "{", "",
                      "// The FMV component sets, one row per variant: %s (ohms and farads)." % ", ".join(FMV_FIELDS),
                      "extern const double fmvComponentValues[%d][%d];" % (len(fmv), len(FMV_FIELDS)), "",
                      "// The Baxandall components: %s." % ", ".join(BAXANDALL_FIELDS),
                      "extern const double baxandallComponentValues[%d];" % len(BAXANDALL_FIELDS), "",
                      "} // namespace Ostrum::generated", ""]
    body = stamp + ['#include "%s/CircuitTonestackComponents.h"' % folder, "", "namespace Ostrum::generated", "{", "",
                    "const double fmvComponentValues[%d][%d] = {" % (len(fmv), len(FMV_FIELDS))]
    body += ["    { %s }," % ", ".join(repr(float(row[f])) for f in FMV_FIELDS) for row in fmv]
    body += ["};", "", "const double baxandallComponentValues[%d] = { %s };" %
             (len(BAXANDALL_FIELDS), ", ".join(repr(float(baxandall[f])) for f in BAXANDALL_FIELDS)), "",
             "} // namespace Ostrum::generated", ""]
    for stem, lines in (("CircuitTonestackComponents.h", header), ("CircuitTonestackComponents.cpp", body)):
        with open(os.path.join(folder, stem), "w") as f:
            f.write("\n".join(lines))


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    fmv, baxandall = fmv_variants(lines), baxandall_components(lines)
    networks = [fmv_network(i, c) for i, c in enumerate(fmv)] + [baxandall_network(baxandall), pv_network()]
    failures, entries = [], []
    for network in networks:
        numerator, denominator = transfer(network.elements, network.out)
        if len(numerator) - 1 > 4:
            failures.append("%s: network of order %d" % (network.name, len(numerator) - 1))
        if network.name != "baxandall" and numerator[0] != 0:
            failures.append("%s passes DC" % network.name)
        check(network, numerator, denominator, failures)
        entries.append((network, numerator, denominator))
        print("%s: order %d" % (network.name, len(numerator) - 1))
    if networks[-1].name == "pv" and len(entries[-1][1]) != 5:
        failures.append("the PV network is not of order 4")
    if failures:
        raise SystemExit("tonestack checks failed:\n  " + "\n  ".join(failures))
    write(argv[2], entries, fmv, baxandall)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
