#!/usr/bin/env python3
"""Extracts the coefficient polynomials of the circuit filters from the circuit description text
and writes them as plain C++ term tables.

The description lists, for the power-stage filter, the four pedal tone circuits and the
three-knob amplifier network shared by three tonestacks, every coefficient of an analog transfer
function as a sum of terms "constant · X · Y ...". Those lists run to hundreds of long decimal
constants; copying them by hand is how transcription errors get in, so this script reads them
straight from the text and the C++ code only ever sees its output.

Usage:
    python3 tools/tonestacks/extract_circuit_polynomials.py DESCRIPTION.md Source/amp/generated

Writes CircuitPolynomials.h and CircuitPolynomials.cpp into the output folder. The script is
deterministic: the same text gives byte-identical files.
"""

import os
import re
import sys

import sympy

GENERATOR = "tools/tonestacks/extract_circuit_polynomials.py"
MAX_VARIABLES = 8
MAX_POWER = 7

NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"


class Polynomial:
    """A sum of terms; a term is (constant, powers) with one power per variable."""

    def __init__(self, variables):
        self.variables = variables
        self.terms = []

    def add(self, constant, powers):
        self.terms.append((constant, tuple(powers)))


def parse_sum(text, variables):
    """Parses "c · X · Y + c · Z - c" into a Polynomial over the given variables. Each term holds
    exactly one decimal constant (an implicit 1 when a term starts with a variable)."""
    poly = Polynomial(variables)
    text = text.strip()
    # Split at top-level " + " and " - " (signs inside exponents stay with their numbers).
    pieces = re.split(r"\s+([+-])\s+", text)
    signs = ["+"] + pieces[1::2]
    for sign, term in zip(signs, pieces[0::2]):
        factors = [f.strip() for f in term.split("·")]
        constant = 1.0
        powers = [0] * len(variables)
        for f in factors:
            if re.fullmatch(NUMBER, f):
                constant *= float(f)
            elif f in variables:
                powers[variables.index(f)] += 1
            else:
                raise ValueError("unknown factor %r in %r" % (f, text))
        if sign == "-":
            constant = -constant
        poly.add(constant, powers)
    return poly


def expand_term(expression, constant, variables, poly):
    """Adds constant times the expansion of a term expression such as "M · (T1 + T2)"."""
    symbols = sympy.symbols(variables)
    names = dict(zip(variables, symbols))
    expr = sympy.sympify(expression.replace("·", "*"), locals=names)
    expanded = sympy.Poly(sympy.expand(expr), *symbols)
    for monomial, multiplier in sorted(expanded.terms(), reverse=True):
        if multiplier != int(multiplier):
            raise ValueError("non-integer multiplier in %r" % expression)
        poly.add(constant * int(multiplier), monomial)


def section(lines, start_marker, end_marker=None):
    """The lines after the first line containing start_marker, up to end_marker (exclusive)."""
    for i, line in enumerate(lines):
        if start_marker in line:
            out = []
            for other in lines[i + 1:]:
                if end_marker is not None and end_marker in other:
                    break
                out.append(other)
            return out
    raise ValueError("marker %r not found" % start_marker)


def definitions(lines, names, variables):
    """Finds "name = sum" for each name (bullet lines, possibly several per line separated by
    semicolons, a trailing parenthesis dropped) and parses each sum."""
    found = {}
    for line in lines:
        body = line.strip().lstrip("-").strip()
        for part in body.split(";"):
            part = re.sub(r"\(.*?\)\s*$", "", part.strip()).strip()
            m = re.fullmatch(r"(\w+) = (.+)", part)
            if m and m.group(1) in names and m.group(1) not in found:
                found[m.group(1)] = parse_sum(m.group(2), variables)
    missing = [n for n in names if n not in found]
    if missing:
        raise ValueError("definitions not found: %s" % missing)
    return [found[n] for n in names]


class Circuit:
    def __init__(self, name, comment, variables, numerator, denominator):
        assert len(numerator) == len(denominator)
        assert len(variables) <= MAX_VARIABLES
        self.name = name
        self.comment = comment
        self.variables = variables
        self.numerator = numerator
        self.denominator = denominator


def power_filter(lines):
    block = section(lines, "`updateCoefficients` of `Ostrum::DefaultPowerFilter`", "The resulting analog")
    variables = ["R", "P"]
    rows = {}
    for line in block:
        m = re.fullmatch(r"\|\s*([ab][0-4])\s*\|\s*(.+?)\s*\|", line.strip())
        if m:
            rows[m.group(1)] = parse_sum(m.group(2), variables)
    return Circuit("defaultPowerFilter", "resonance resistance R, presence resistance P", variables,
                   [rows["b%d" % k] for k in range(5)], [rows["a%d" % k] for k in range(5)])


def plumer(lines):
    block = section(lines, "`Ostrum::EarthQuakerDevicesPlumerToneLevelFilter`:", "`Ostrum::KlonCentaurToneFilter`:")
    variables = ["D", "R", "F", "E"]
    b0, b1, a0, a1 = definitions(block, ["b0", "b1", "a0", "a1"], variables)
    return Circuit("plumerToneLevel", "level segments D, R; tone segments F, E", variables, [b0, b1], [a0, a1])


def klon(lines):
    block = section(lines, "`Ostrum::KlonCentaurToneFilter`:", "`Ostrum::TCIntegratedPreampCompleteCircuitFilter`")
    variables = ["X", "Y"]
    a0, b0, a1, b1 = definitions(block, ["a0", "b0", "a1", "b1"], variables)
    return Circuit("klonTone", "tone segments X, Y (with their series resistors)", variables, [b0, b1], [a0, a1])


def tc_preamp(lines):
    block = section(lines, "`Ostrum::TCIntegratedPreampCompleteCircuitFilter` (no clamps", "`Ostrum::Tech21BassDriverDIEqFilter`")
    variables = ["B1", "B2", "T1", "T2"]
    numerator = definitions(block, ["N%d" % k for k in range(5)], variables)
    denominator = definitions(block, ["D%d" % k for k in range(5)], variables)
    return Circuit("tcPreampBassTreble", "bass segments B1, B2, treble segments T1, T2; the volume divider multiplies "
                   "the numerator by V1 and the denominator by V1 + V2", variables, numerator, denominator)


def bass_driver(lines):
    block = section(lines, "`Ostrum::Tech21BassDriverDIEqFilter` (no clamps", "Analog magnitude responses")
    variables = ["B1", "B2", "T1", "T2"]
    numerator = definitions(block, ["b%d" % k for k in range(5)], variables)
    denominator = definitions(block, ["a%d" % k for k in range(5)], variables)
    return Circuit("bassDriverEq", "bass segments B1, B2, treble segments T1, T2", variables, numerator, denominator)


def three_knob_network(lines):
    """The shared table of the three-knob network: one column of constants per model."""
    variables = ["T1", "T2", "M", "B"]
    text = "\n".join(lines)
    m = re.search(r"K0 = (%s) \(JTM45 and SL100\) or (%s) \(Rockerverb Clean\)" % (NUMBER, NUMBER), text)
    if not m:
        raise ValueError("K0 not found")
    k0 = [float(m.group(1)), float(m.group(1)), float(m.group(2))]
    names = ["marshallJTM45", "marshallSL100", "orangeRockerverbClean"]
    header = section(lines, "| coefficient | term | JTM45 | SL100 | Rockerverb Clean |", "T1 + T2 is evaluated")
    coefficients = [{c: Polynomial(variables) for c in ["b0", "b1", "b2", "b3", "a0", "a1", "a2", "a3"]} for _ in names]
    for model in range(3):
        a0 = coefficients[model]["a0"]
        for v in ["T1", "M", "B"]:
            a0.add(1.0, [1 if x == v else 0 for x in variables])
        a0.add(k0[model], [0, 0, 0, 0])
    for line in header:
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 5 or not re.fullmatch(r"[ab][0-3]", cells[0]):
            continue
        for model in range(3):
            expand_term(cells[1], float(cells[2 + model]), variables, coefficients[model][cells[0]])
    circuits = []
    for model, name in enumerate(names):
        c = coefficients[model]
        circuits.append(Circuit(name, "treble segments T1, T2, middle M, bass leg B", variables,
                                [c["b%d" % k] for k in range(4)], [c["a%d" % k] for k in range(4)]))
    return circuits


def set_lines(name, numerator, denominator, variable_count):
    """The C++ definition of one polynomial set: its term array, the numerator's and denominator's
    polynomials (one per power of s, each a list of (constant, powers)) and the set itself."""
    terms, offsets = [], {"Numerator": [], "Denominator": []}
    for label, part in (("Numerator", numerator), ("Denominator", denominator)):
        for polynomial in part:
            offsets[label].append((len(terms), len(polynomial)))
            terms.extend(polynomial)
    lines = ["static const PolynomialTerm %sTerms[] = {" % name]
    for constant, powers in terms:
        if max(powers, default=0) > MAX_POWER:
            raise ValueError("%s: a power above %d" % (name, MAX_POWER))
        padded = list(powers) + [0] * (MAX_VARIABLES - len(powers))
        lines.append("    { %r, { %s } }," % (float(constant), ", ".join(str(p) for p in padded)))
    lines.append("};")
    for label in ("Numerator", "Denominator"):
        lines.append("static const CircuitPolynomial %s%s[] = {" % (name, label))
        for start, count in offsets[label]:
            lines.append("    { %sTerms + %d, %d }," % (name, start, count))
        lines.append("};")
    lines.append("const CircuitPolynomialSet %sPolynomials = { %d, %d, %sNumerator, %sDenominator };" %
                 (name, len(numerator) - 1, variable_count, name, name))
    lines.append("")
    return lines


def write_generated(folder, stem, namespace, stamp, entries):
    """Writes stem.h (declarations) and stem.cpp (definitions) into folder. entries: (name,
    comment, numerator, denominator, variable count) with the polynomials as set_lines takes them."""
    header = stamp + ["#pragma once", "", '#include "framework/dsp/CircuitPolynomial.h"', "", "namespace %s" % namespace, "{", ""]
    body = stamp + ['#include "%s/%s.h"' % (folder, stem), "", "namespace %s" % namespace, "{", "", "using namespace Ostrum;", ""]
    for name, comment, numerator, denominator, variable_count in entries:
        header.append("// %s: %s." % (name, comment))
        header.append("extern const Ostrum::CircuitPolynomialSet %sPolynomials;" % name)
        body += set_lines(name, numerator, denominator, variable_count)
    header += ["", "} // namespace %s" % namespace, ""]
    body += ["} // namespace %s" % namespace, ""]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, stem + ".h"), "w") as f:
        f.write("\n".join(header))
    with open(os.path.join(folder, stem + ".cpp"), "w") as f:
        f.write("\n".join(body))


def emit(circuits, out_dir):
    stamp = [
        "// Generated by %s from the circuit description text; do not edit." % GENERATOR,
        "// Command: python3 %s <circuit description text> %s" % (GENERATOR, out_dir),
    ]
    entries = [(c.name, "order %d; variables %s (%s)" % (len(c.numerator) - 1, ", ".join(c.variables), c.comment),
                [p.terms for p in c.numerator], [p.terms for p in c.denominator], len(c.variables)) for c in circuits]
    write_generated(out_dir, "CircuitPolynomials", "Ostrum::generated", stamp, entries)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    circuits = [power_filter(lines), plumer(lines), klon(lines), tc_preamp(lines), bass_driver(lines)]
    circuits += three_knob_network(lines)
    emit(circuits, argv[2])
    for c in circuits:
        print("%s: %d terms" % (c.name, sum(len(p.terms) for p in c.numerator + c.denominator)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
