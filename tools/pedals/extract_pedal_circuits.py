#!/usr/bin/env python3
"""Extracts the analog transfer functions of the pedal circuit filters from the circuit
description text and writes them as plain C++ term tables for the effect pedals.

The description gives every coefficient of each pedal's circuit filters (wah, DS-1, OD808,
BB Preamp, 33 boost, M109 bands, Precision Drive, HM-2) in ascending powers of s, either as
formulas "a1 = c · X · Y + ..." over the pot segments, with a few named sums (SL = RL1 + RL2, ...),
or as tables of constants per term. Some run to hundreds of long decimal constants; copying them
by hand is how transcription errors get in, so this script reads them straight from the text and
the C++ code only ever sees its output.

Every decimal constant is read as an exact rational, the named sums are substituted and the
products multiplied out exactly; each monomial's constant is then rounded once to the nearest
double. The result is a polynomial in the pot segments (and, for the M109 band, in the band's
component values), evaluated by framework/dsp/CircuitPolynomial.h.

Usage:
    python3 tools/pedals/extract_pedal_circuits.py DESCRIPTION.md Source/effects/generated

Writes PedalCircuitPolynomials.h and PedalCircuitPolynomials.cpp into the output folder. The
script is deterministic: the same text gives byte-identical files.
"""

import os
import re
import sys
from tokenize import TokenError

import sympy
from sympy.parsing.sympy_parser import parse_expr, standard_transformations

GENERATOR = "tools/pedals/extract_pedal_circuits.py"
OUTPUT_NAME = "PedalCircuitPolynomials"
MAX_VARIABLES = 8
MAX_POWER = 7

NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"
# A decimal constant that does not belong to a name such as RT1.
FREE_NUMBER = re.compile(r"(?<![A-Za-z_\d.])(\d+\.?\d*|\.\d+)(?:[eE]([-+]?\d+))?")
NAME = r"[A-Za-z]\w*"


def exact(text):
    """The expression text with every decimal constant as an exact rational."""
    def rational(m):
        mantissa, exponent = m.group(1), m.group(2)
        value = sympy.Rational(mantissa)
        if exponent is not None:
            value *= sympy.Rational(10) ** int(exponent)
        return "(%s)" % value
    return FREE_NUMBER.sub(rational, text.replace("·", "*").replace("−", "-"))


def parse(text, allowed):
    """The sympy expression of text when it uses only numbers, + - * / ( ) and allowed names;
    None otherwise (prose, units, functions)."""
    text = text.strip().rstrip(".:").strip()
    if not text or re.search(r"[^\w\s.+\-*/()·−]", text):
        return None
    names = set(re.findall(NAME, re.sub(FREE_NUMBER, " ", text.replace("·", " "))))
    if not names <= set(allowed):
        return None
    try:
        return parse_expr(exact(text), local_dict={n: sympy.Symbol(n) for n in allowed},
                          transformations=standard_transformations)
    except (SyntaxError, TypeError, sympy.SympifyError, TokenError):
        return None


def block(lines, start_marker, end_marker):
    """The lines from the first line containing start_marker up to the next line containing
    end_marker (exclusive)."""
    for i, line in enumerate(lines):
        if start_marker in line:
            out = [line]
            for other in lines[i + 1:]:
                if end_marker in other:
                    return out
                out.append(other)
            raise ValueError("end marker %r not found after %r" % (end_marker, start_marker))
    raise ValueError("marker %r not found" % start_marker)


def assignments(lines, variables, helpers):
    """Every "name = expression" (and "n1 = n2 = expression") of the lines whose expression
    parses over the variables, the helper names and the names defined before it. Assignments
    to a variable are prose (pot laws) and are skipped; a later definition of a name never
    replaces the first one."""
    defined = {}
    for line in lines:
        body = line.strip()
        if body.startswith("- "):
            body = body[2:]
        for piece in re.split(r";|\.\s+(?=[A-Z`(])", body):
            # Split at ", name =" so that a list of definitions becomes one segment each.
            segments = re.split(r",\s+(?=(?:i\.e\.\s+)?%s\s*=)" % NAME, piece)
            for segment in segments:
                matches = list(re.finditer(r"(%s)\s*=\s*" % NAME, segment))
                for start in range(len(matches)):
                    chain = [matches[start]]
                    while len(chain) + start < len(matches) and matches[start + len(chain)].start() == chain[-1].end():
                        chain.append(matches[start + len(chain)])
                    names = [m.group(1) for m in chain]
                    if any(n in variables for n in names):
                        continue
                    allowed = list(variables) + list(helpers) + list(defined)
                    text = segment[chain[-1].end():]
                    expression = parse(text, allowed)
                    if expression is None:
                        # A remark in parentheses after the expression.
                        expression = parse(re.sub(r"\s+\([^()]*\)\.?\s*$", "", text), allowed)
                    if expression is None:
                        continue
                    for n in names:
                        defined.setdefault(n, expression)
                    break
    return defined


def resolve(expression, definitions):
    """Substitutes the named sums and earlier coefficients until only variables remain."""
    for _ in range(10):
        names = {s for s in expression.free_symbols if s.name in definitions}
        if not names:
            return expression
        expression = expression.subs({s: definitions[s.name] for s in names})
    raise ValueError("definitions nest too deep")


class Circuit:
    def __init__(self, name, comment, variables, numerator, denominator):
        if len(numerator) != len(denominator):
            raise ValueError("%s: numerator and denominator orders differ" % name)
        if len(variables) > MAX_VARIABLES:
            raise ValueError("%s: too many variables" % name)
        self.name = name
        self.comment = comment
        self.variables = variables
        symbols = sympy.symbols(variables)
        self.numerator = [self.terms(e, symbols) for e in numerator]
        self.denominator = [self.terms(e, symbols) for e in denominator]

    def terms(self, expression, symbols):
        if symbols:
            monomials = sympy.Poly(sympy.expand(expression), *symbols).terms()
        else:
            monomials = [((), sympy.sympify(expression))]
        out = []
        for monomial, constant in sorted(monomials, key=lambda t: tuple(-p for p in t[0])):
            if max(monomial, default=0) > MAX_POWER:
                raise ValueError("%s: a power above %d" % (self.name, MAX_POWER))
            value = float(constant)
            if value != 0.0:
                out.append((value, monomial))
        return out

    @property
    def order(self):
        return len(self.numerator) - 1


def formula_circuit(lines, name, comment, variables, helpers, order, overrides=None):
    """A circuit whose coefficients a0..aN, b0..bN are formulas in the lines."""
    definitions = assignments(lines, variables, helpers)
    if overrides:
        definitions.update(overrides)
    missing = [c for c in ["a%d" % k for k in range(order + 1)] + ["b%d" % k for k in range(order + 1)] + list(helpers)
               if c not in definitions]
    if missing:
        raise ValueError("%s: no definition of %s" % (name, missing))
    numerator = [resolve(definitions["b%d" % k], definitions) for k in range(order + 1)]
    denominator = [resolve(definitions["a%d" % k], definitions) for k in range(order + 1)]
    return Circuit(name, comment, variables, numerator, denominator), definitions


def table_rows(lines, header):
    """The cells of the rows of the markdown table whose header row starts with header."""
    rows = []
    inside = False
    for line in lines:
        text = line.strip()
        if text.startswith(header):
            inside = True
            continue
        if inside:
            if not text.startswith("|"):
                break
            cells = [c.strip() for c in text.strip("|").split("|")]
            if all(re.fullmatch(r"-+", c) for c in cells):
                continue
            rows.append(cells)
    if not rows:
        raise ValueError("table %r not found" % header)
    return rows


def number(cell):
    if not re.fullmatch(NUMBER, cell):
        raise ValueError("not a number: %r" % cell)
    return sympy.sympify(exact(cell))


def line_with(lines, marker):
    found = [line for line in lines if marker in line]
    if len(found) != 1:
        raise ValueError("%d lines contain %r" % (len(found), marker))
    return found


def fixed_circuit(lines, marker, name, comment, order):
    """A fixed filter: "a0 = ..., a1 = ..., b0 = ..." or "a = (A0, A1, ...), b = (B0, B1, ...)"."""
    line = line_with(lines, marker)
    m = re.search(r"\ba = \(([^()]*)\), b = \(([^()]*)\)", line[0])
    if m:
        denominator = [number(c.strip()) for c in m.group(1).split(",")]
        numerator = [number(c.strip()) for c in m.group(2).split(",")]
        if len(denominator) != order + 1 or len(numerator) != order + 1:
            raise ValueError("%s: not of order %d" % (name, order))
        return Circuit(name, comment, [], numerator, denominator)
    circuit, _ = formula_circuit(line, name, comment, [], [], order)
    return circuit


def fixed_filters(lines):
    return [
        fixed_circuit(lines, "- inputBuffer: `Ostrum::MaxonOD808InputBuffer`", "od808InputBuffer", "fixed", 3),
        fixed_circuit(lines, "- inputBuffer: `Ostrum::XoticBBPreampLinearizedInputBuffer`", "bbInputBuffer", "fixed", 2),
        fixed_circuit(lines, "- outputBuffer: `Ostrum::XoticBBPreampLinearizedOutputBuffer`", "bbOutputBuffer", "fixed", 1),
        fixed_circuit(lines, "- inputFilter: `Ostrum::MXRM109InputFilter`", "m109InputFilter", "fixed", 1),
        fixed_circuit(lines, "- outputFilter: `Ostrum::MXRM109OutputFilter`", "m109OutputFilter", "fixed", 1),
    ]


def wah(lines):
    part = block(lines, "Coefficient update of the complete-circuit filter", "**Edge cases worth testing**")
    variables = ["Ra", "Rb"]
    Ra, Rb = sympy.symbols(variables)
    coefficients = {}
    for cells in table_rows(part, "| coefficient | K0 | KA | KB | KAB |"):
        k0, ka, kb, kab = (number(c) for c in cells[1:5])
        coefficients[cells[0]] = k0 + ka * Ra + kb * Rb + kab * Ra * Rb
    numerator = [sympy.Integer(0)] + [coefficients["b%d" % k] for k in range(1, 5)]
    denominator = [coefficients["a%d" % k] for k in range(5)]
    return Circuit("cryBabyCompleteCircuit", "rocker pot legs Ra, Rb; b0 = 0", variables, numerator, denominator)


def ds1(lines):
    part = block(lines, "- inputBoost, with k = 1 + 99", "**State and lifecycle**")
    boost, _ = formula_circuit(part[0:1], "ds1InputBoost", "k = 1 + 99 p", ["k"], [], 2)
    opamp, _ = formula_circuit(part[1:2], "ds1OpampStage", "feedback leg Rf, ground leg Rg", ["Rf", "Rg"], [], 2)
    tone, _ = formula_circuit(part[2:], "ds1ToneLevel", "tone legs RT1, RT2, level legs RL1, RL2",
                              ["RT1", "RT2", "RL1", "RL2"], ["SL", "X"], 2)
    return [boost, opamp, tone]


def od808(lines):
    variables = ["RLP", "RLG", "RT1", "RT2", "RX"]
    comment = "loaded balance leg RLP, ground leg RLG, tone legs RT1, RT2, extra resistance RX"
    pedal_part = block(lines, "Tone/level/output circuit (coefficient update of `MaxonOD808ToneLevelOutputBuffer`",
                       "`Ostrum::MaxonOD808ToneLevelOutputBufferNeuralMimeon` (for the neural player)")
    pedal, definitions = formula_circuit(pedal_part, "od808ToneLevelOutputBuffer", comment, variables, ["S"], 2)
    variant_part = block(lines, "`Ostrum::MaxonOD808ToneLevelOutputBufferNeuralMimeon` (for the neural player)",
                         "**State and lifecycle**")
    changed = assignments(variant_part, variables, ["S"])
    if not {"a1", "a2"} <= set(changed):
        raise ValueError("od808 variant: a1 and a2 not found")
    # "a0 and b0, b1, b2 as above": the pedal's, with the variant's a1 and a2.
    kept = {k: v for k, v in definitions.items() if k not in ("a1", "a2")}
    variant, _ = formula_circuit([], "od808ToneLevelOutputBufferNeuralMimeon", comment + "; 1e-18 F for one 0.22 uF",
                                 variables, ["S"], 2, overrides={**kept, "a1": changed["a1"], "a2": changed["a2"]})
    return [pedal, variant]


def bb_preamp(lines):
    post_part = block(lines, "Post-clipping stage (volume p clamped", "Equalisation stage (fifth order)")
    post, _ = formula_circuit(post_part, "bbPostClipping", "volume network resistance Rv", ["Rv"], [], 4)
    eq_part = block(lines, "Equalisation stage (fifth order)", "`Ostrum::XoticBBPreampEqualizationStageNeuralMimeon`")
    eq, _ = formula_circuit(eq_part, "bbEqualization", "bass legs RB1, RB2, treble legs RT1, RT2, volume legs RV1, RV2",
                            ["RB1", "RB2", "RT1", "RT2", "RV1", "RV2"], ["SB", "ST", "SV"], 5)
    return [post, eq]


def fortin33(lines):
    part = block(lines, "Coefficient update from the volume position v", "**Edge cases worth testing**")
    variables = ["RU", "RL"]
    RU, RL = sympy.symbols(variables)
    rows = {int(c[0]): (number(c[1]), number(c[2])) for c in table_rows(part, "| k | D_k | N_k |")}
    if "a_k = (RU + RL)·D_k and b_k = RU·N_k" not in "\n".join(part):
        raise ValueError("33: the coefficient rule changed")
    order = max(rows)
    numerator = [RU * rows[k][1] for k in range(order + 1)]
    denominator = [(RU + RL) * rows[k][0] for k in range(order + 1)]
    return Circuit("fortin33CompleteCircuit", "volume pot legs RU (upper) and RL (lower, with 220 ohms)", variables,
                   numerator, denominator)


def m109(lines):
    part = block(lines, "Band coefficients (slider p clamped", "**State and lifecycle**")
    band, _ = formula_circuit(part, "m109Band", "slider legs Ru, Rd and the band's Rg, R, C1, C2",
                              ["Ru", "Rd", "Rg", "R", "C1", "C2"], [], 2)
    table = block(lines, "| band | parameter | Rg | R | C1 | C2 |", "- outputFilter:")
    components = []
    for cells in table_rows(table, "| band | parameter | Rg | R | C1 | C2 |"):
        components.append((cells[1].strip('"'), [float(number(c)) for c in cells[2:6]]))
    return band, components


def precision_drive(lines):
    part = block(lines, "Tone and level circuit (coefficient update, then the bilinear transform",
                 "**State and lifecycle**")
    variables = ["RT1", "RT2", "RL1", "RL2", "RX"]
    definitions = assignments(part[:4], variables, [])
    for name in ["a0", "b0", "b1", "b2", "b3", "b4"]:
        if name not in definitions:
            raise ValueError("precision drive: no definition of %s" % name)
    header = "| term | a1 | a2 | a3 | a4 | a1 variant | a2 variant | a3 variant | a4 variant |"
    pedal = {k: sympy.Integer(0) for k in range(1, 5)}
    variant = {k: sympy.Integer(0) for k in range(1, 5)}
    for cells in table_rows(part, header):
        term = parse(cells[0], variables)
        if term is None:
            raise ValueError("precision drive: term %r" % cells[0])
        for k in range(1, 5):
            pedal[k] += number(cells[k]) * term
            variant[k] += number(cells[4 + k]) * term
    comment = "tone legs RT1, RT2, level legs RL1, RL2, extra resistance RX"
    numerator = [definitions["b%d" % k] for k in range(5)]
    circuits = []
    for name, table, note in (("precisionDriveToneLevel", pedal, ""),
                              ("precisionDriveToneLevelNeuralMimeon", variant, "; 1e-18 F for one 0.22 uF")):
        denominator = [definitions["a0"]] + [table[k] for k in range(1, 5)]
        circuits.append(Circuit(name, comment + note, variables, numerator, denominator))
    return circuits


def hm2(lines):
    pre_part = block(lines, "Pre-clipping filter (coefficient update", "EQ filter (seventh order)")
    pre, _ = formula_circuit(pre_part, "hm2PreClipping", "distortion network resistance Rd", ["Rd"], [], 5)
    eq_part = block(lines, "EQ filter (seventh order)", "`Ostrum::BossHM2EqFilterNeuralMimeon`")
    eq, _ = formula_circuit(eq_part, "hm2Eq", "high legs RH1, RH2, low legs RL1, RL2", ["RH1", "RH2", "RL1", "RL2"],
                            ["SL", "SH"], 7)
    return [pre, eq]


def emit(circuits, bands, out_dir):
    command = "// Command: python3 %s <circuit description text> %s" % (GENERATOR, out_dir)
    banner = "// Generated by %s from the circuit description text; do not edit." % GENERATOR
    header = [banner, command, "#pragma once", "", '#include "framework/dsp/CircuitPolynomial.h"', "",
              "namespace Ostrum::generated", "{", ""]
    for c in circuits:
        variables = "variables " + ", ".join(c.variables) if c.variables else "no variables"
        header.append("// %s: order %d; %s (%s)." % (c.name, c.order, variables, c.comment))
        header.append("extern const CircuitPolynomialSet %sPolynomials;" % c.name)
    header += ["",
               "// The M109 bands in processing order: Rg, R (ohms), C1, C2 (farads), the variables 2 .. 5 of",
               "// m109BandPolynomials.",
               "constexpr int m109BandCount = %d;" % len(bands),
               "extern const double m109BandComponents[m109BandCount][4];",
               "", "} // namespace Ostrum::generated", ""]

    body = [banner, command, '#include "Source/effects/generated/%s.h"' % OUTPUT_NAME, "", "namespace Ostrum::generated",
            "{", ""]
    for c in circuits:
        terms, index = [], []
        for part in (c.numerator, c.denominator):
            offsets = []
            for poly in part:
                offsets.append((len(terms), len(poly)))
                terms.extend(poly)
            index.append(offsets)
        body.append("static const PolynomialTerm %sTerms[] = {" % c.name)
        for constant, powers in terms:
            padded = list(powers) + [0] * (MAX_VARIABLES - len(powers))
            body.append("    { %r, { %s } }," % (constant, ", ".join(str(p) for p in padded)))
        body.append("};")
        for label, offsets in zip(("Numerator", "Denominator"), index):
            body.append("static const CircuitPolynomial %s%s[] = {" % (c.name, label))
            for start, count in offsets:
                body.append("    { %s, %d }," % ("%sTerms + %d" % (c.name, start) if count else "nullptr", count))
            body.append("};")
        body.append("const CircuitPolynomialSet %sPolynomials = { %d, %d, %sNumerator, %sDenominator };" %
                    (c.name, c.order, len(c.variables), c.name, c.name))
        body.append("")
    body.append("const double m109BandComponents[m109BandCount][4] = {")
    for label, values in bands:
        body.append("    { %s }, // %s" % (", ".join(repr(v) for v in values), label))
    body += ["};", "", "} // namespace Ostrum::generated", ""]

    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, OUTPUT_NAME + ".h"), "w") as f:
        f.write("\n".join(header))
    with open(os.path.join(out_dir, OUTPUT_NAME + ".cpp"), "w") as f:
        f.write("\n".join(body))


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    band, components = m109(lines)
    circuits = [wah(lines)] + ds1(lines) + od808(lines) + bb_preamp(lines) + [fortin33(lines), band]
    circuits += precision_drive(lines) + hm2(lines) + fixed_filters(lines)
    emit(circuits, components, argv[2])
    for c in circuits:
        print("%s: order %d, %d terms" % (c.name, c.order, sum(len(p) for p in c.numerator + c.denominator)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
