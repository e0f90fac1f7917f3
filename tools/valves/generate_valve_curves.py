#!/usr/bin/env python3
"""Generates the plate-voltage curves of the power stage's output valves.

Each of the five valve types (EL34, 6L6, KT88, KT77, EL84) has two curves, one per valve of the
push-pull pair (A and B, slightly different valves): the plate voltage of the valve on its load
line from a 405 V supply as a function of the grid voltage. The power stage reads them through a
natural cubic spline on knots every 0.1 V; this script computes the knot values.

How a curve is made:
  1. A valve model is fitted to the curve's published points: a pentode whose plate current is
     (softplus(b + a vg') / a)^ex * atan(vp / kvb) (times a scale), on a resistive load line
     vp = 405 - R ip, its grid driven through a source resistance so that grid current flattens
     the curve above 0 V (vg = vg' + rs vg'^gex for vg' > 0). Seven parameters per curve, fitted
     by least squares together with the curve's end conditions (the plateau at 405 V below the
     table's range, the value and slope of the straight line that continues it above).
  2. The model misses the points by up to about a volt on the steep part. A correction makes the
     curve pass exactly through every point without disturbing its shape: the drop from the
     supply, 405 - v, is multiplied by exp(d(vg)), where d is a shape-preserving (PCHIP)
     interpolation of the log-ratios at the points. On the plateau the drop is a few microvolts
     at most and the correction vanishes with it; elsewhere d moves the curve by its residual.
  3. At the quiescent grid voltage of each type the second valve's point is set from the first
     valve's so that their difference is the type's quiescent difference Q exactly.
  4. The knots (reached from the lower bound by repeated addition of 0.1, as the reader does)
     get the corrected curve's values; the end knots take the outer lines' values, so that the
     lines join the spline without a jump.

The script then checks what the power stage relies on, on the natural cubic spline built from
the knots exactly as the C++ reader builds it: every published point to three decimals, every
Q, a falling curve on every interval, and the joins at both ends. It stops with an error if any
check fails.

The published points, bounds, outer lines and quiescent differences are read from the circuit
description text, never typed in.

Usage:
    python3 tools/valves/generate_valve_curves.py DESCRIPTION.md Source/amp/generated tests/amp/generated

Writes ValveCurveKnots.h/.cpp into the first folder and ValveCurvePoints.h (the published points,
for the tests) into the second. Deterministic: the same text gives byte-identical files.
"""

import os
import re
import sys

import numpy as np
from scipy.interpolate import PchipInterpolator
from scipy.optimize import brentq, least_squares

GENERATOR = "tools/valves/generate_valve_curves.py"
SUPPLY = 405.0
NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"
TYPES = ["EL34", "6L6", "KT88", "KT77", "EL84"]
OFFSETS = {"EL34": 0.0, "6L6": 0.0, "KT88": -12.0, "KT77": 8.0, "EL84": 45.0}
CURVES = ["%s %s" % (t, c) for t in TYPES for c in "AB"]


# ---------------------------------------------------------------------------------------------
# Reading the description


def table_rows(lines, header_start):
    for i, line in enumerate(lines):
        if line.startswith(header_start):
            rows = []
            for other in lines[i + 2:]:
                if not other.startswith("|"):
                    break
                rows.append([c.strip() for c in other.strip().strip("|").split("|")])
            return rows
    raise ValueError("table %r not found" % header_start)


def read_description(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    quiescent = {r[0]: float(r[1]) for r in table_rows(lines, "| type | Q (volts) |")}
    bounds = {}
    for r in table_rows(lines, "| type, curve | L | U | intervals |"):
        bounds[r[0]] = dict(lower=float(r[1]), upper=float(r[2]), intervals=int(r[3]), c_low=float(r[4]),
                            c_high=float(r[5]), s_high=float(r[6]))
    header = None
    for line in lines:
        if line.startswith("| grid V |"):
            header = [c.strip() for c in line.strip().strip("|").split("|")][1:]
    points = {name: [] for name in header}
    for r in table_rows(lines, "| grid V |"):
        for name, value in zip(header, r[1:]):
            points[name].append((float(r[0]), float(value)))
    text = "\n".join(lines)
    m = re.search(r"with K = (%s) \(KT88: (%s)\)" % (NUMBER, NUMBER), text)
    lower_slope = re.search(r"V = c_low - x · (%s)" % NUMBER, text)
    if not m or not lower_slope:
        raise ValueError("index scale or lower line not found")
    for name in CURVES:
        bounds[name]["index_scale"] = float(m.group(2) if name.startswith("KT88") else m.group(1))
        bounds[name]["lower_slope"] = float(lower_slope.group(1))
    assert sorted(points) == sorted(CURVES) and sorted(bounds) == sorted(CURVES) and sorted(quiescent) == sorted(TYPES)
    return quiescent, bounds, points


# ---------------------------------------------------------------------------------------------
# The valve model


def softplus(z):
    return z if z > 30.0 else float(np.log1p(np.exp(z)))


def effective_grid(vg, rs, gex):
    """The grid voltage the valve sees when its grid conducts above 0 V."""
    if vg <= 0.0:
        return vg
    return brentq(lambda e: e + rs * e ** gex - vg, 0.0, vg, xtol=1e-14, rtol=1e-15, maxiter=200)


def model_plate(vg, p):
    a, b, ex, kvb, log_scale, log_rs, gex = p
    e = softplus(b + a * effective_grid(vg, float(np.exp(log_rs)), gex)) / a
    k = float(np.exp(log_scale)) * e ** ex
    f = lambda vp: SUPPLY - vp - k * np.arctan(vp / kvb)
    if f(0.0) <= 0.0:
        return 0.0
    return brentq(f, 0.0, SUPPLY, xtol=1e-14, rtol=1e-15, maxiter=200)


def fit_model(bound, pts):
    lower, upper = bound["lower"], bound["upper"]
    target_upper = bound["c_high"] - upper * bound["s_high"]
    g = np.array([x for x, _ in pts])
    v = np.array([y for _, y in pts])

    def residuals(p):
        r = []
        for gi, vi in zip(g, v):
            if gi >= upper:
                continue
            vm = model_plate(gi, p)
            if SUPPLY - vi > 0.005:
                r.append(5.0 * np.log(max(SUPPLY - vm, 1e-300) / (SUPPLY - vi)))
            r.append((vm - vi) / (0.02 + 0.002 * vi))
        vu, vu2 = model_plate(upper, p), model_plate(upper - 0.01, p)
        r.append((vu - target_upper) / 0.001)
        r.append(((vu - vu2) / 0.01 + bound["s_high"]) / 0.0002)
        r.append(0.3 * np.log(max(SUPPLY - model_plate(lower, p), 1e-300) / 1e-11))
        return np.array(r)

    best = None
    for a0 in (0.1, 0.3):
        for ex in (0.8, 1.4):
            for log_rs in (-2.0, 1.0):
                start = [a0, 1.0, ex, 20.0, 0.0, log_rs, 1.5]
                s = least_squares(residuals, start, bounds=([1e-3, -50, 0.1, 0.1, -30, -10, 1.0], [5, 50, 5, 1e4, 30, 10, 4]),
                                  max_nfev=2000)
                if best is None or s.cost < best.cost:
                    best = s
    return best.x


# ---------------------------------------------------------------------------------------------
# The corrected curve and its knots


def knots_of(bound):
    """Knot voltages by repeated addition of 0.1 from the lower bound."""
    x = bound["lower"]
    out = [x]
    for _ in range(bound["intervals"]):
        x += 0.1
        out.append(x)
    if out[-1] != bound["upper"]:
        raise ValueError("repeated addition does not reach the upper bound")
    return np.array(out)


def corrected_curve(bound, p, nodes):
    """The model with the drop from the supply scaled to pass through nodes {vg: v}."""
    xs = sorted(nodes)
    deltas = [np.log((SUPPLY - nodes[x]) / (SUPPLY - model_plate(x, p))) for x in xs]
    # Flat below the lowest point and above the highest, so the ends follow the model's shape.
    xs = [bound["lower"] - 1.0] + xs + [bound["upper"] + 1.0]
    deltas = [deltas[0]] + deltas + [deltas[-1]]
    d = PchipInterpolator(xs, deltas, extrapolate=False)
    return lambda x: SUPPLY - (SUPPLY - model_plate(x, p)) * float(np.exp(d(x)))


def natural_spline_rows(y):
    """Rows (a0, a1, a2, a3) of the natural cubic spline through y at unit spacing, plus a closing
    row that continues the last interval's end linearly; the same recurrence as the C++ reader."""
    n = len(y) - 1
    m = np.zeros(n + 1)
    if n >= 2:
        # Thomas algorithm on m[i-1] + 4 m[i] + m[i+1] = 6 (y[i+1] - 2 y[i] + y[i-1]), m[0] = m[n] = 0.
        c = np.zeros(n + 1)
        d = np.zeros(n + 1)
        for i in range(1, n):
            rhs = 6.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1])
            denom = 4.0 - c[i - 1]
            c[i] = 1.0 / denom
            d[i] = (rhs - d[i - 1]) / denom
        for i in range(n - 1, 0, -1):
            m[i] = d[i] - c[i] * m[i + 1]
    rows = []
    for i in range(n):
        a0 = y[i]
        a1 = (y[i + 1] - y[i]) - (2.0 * m[i] + m[i + 1]) / 6.0
        a2 = m[i] / 2.0
        a3 = (m[i + 1] - m[i]) / 6.0
        rows.append((a0, a1, a2, a3))
    last = rows[-1]
    rows.append((y[n], last[1] + 2.0 * last[2] + 3.0 * last[3], 0.0, 0.0))
    return rows


class Reader:
    """The C++ reader's evaluation, for the checks."""

    def __init__(self, bound, knots, rows, name):
        self.b, self.knots, self.rows = bound, knots, rows
        self.k = bound["index_scale"]

    def __call__(self, x):
        b = self.b
        if x <= b["lower"]:
            return b["c_low"] - x * b["lower_slope"]
        if x >= b["upper"]:
            return b["c_high"] - x * b["s_high"]
        i = min(max(int((x - b["lower"]) * self.k), 0), b["intervals"])
        t = (x - self.knots[i]) * self.k
        a0, a1, a2, a3 = self.rows[i]
        return ((a3 * t + a2) * t + a1) * t + a0


def build(quiescent, bounds, points):
    params = {name: fit_model(bounds[name], points[name]) for name in CURVES}
    samples, readers, report = {}, {}, []
    for t in TYPES:
        q = quiescent[t]
        q_grid = -45.0 + (OFFSETS[t] if t != "EL84" else 0.0)
        for c in "AB":
            name = "%s %s" % (t, c)
            b = bounds[name]
            # Points on the plateau that round to the supply carry no shape: the model is kept.
            # Points above the upper bound lie on the outer line and are only checked.
            nodes = {x: v for x, v in points[name] if SUPPLY - v > 0.0005 and x < b["upper"]}
            if c == "B":
                nodes[q_grid] = readers["%s A" % t](q_grid) - q
            # The upper end meets its outer line; the correction spreads the model's miss there
            # over the last published interval.
            nodes[b["upper"]] = b["c_high"] - b["upper"] * b["s_high"]
            curve = corrected_curve(b, params[name], nodes)
            knots = knots_of(b)
            y = np.array([curve(x) for x in knots])
            # Grid points fall on knots (integers reached by repeated addition, within 1e-11):
            # those knots take the point itself.
            for x, v in nodes.items():
                i = int(round((x - b["lower"]) * 10.0))
                if i == len(knots) - 1:
                    continue
                assert abs(knots[i] - x) < 1e-9
                y[i] = v
            y[0] = b["c_low"] - b["lower"] * b["lower_slope"]
            y[-1] = b["c_high"] - b["upper"] * b["s_high"]
            samples[name] = y
            readers[name] = Reader(b, knots, natural_spline_rows(y), name)
            fit_error = max(abs(model_plate(x, params[name]) - v) for x, v in points[name])
            report.append("%s: model %s, largest miss of the points before correction %.3f V" %
                          (name, " ".join("%.6g" % v for v in params[name]), fit_error))
    return samples, readers, report


# ---------------------------------------------------------------------------------------------
# Checks


def check(quiescent, bounds, points, readers):
    failures = []
    for name in CURVES:
        r, b = readers[name], bounds[name]
        for x, v in points[name]:
            if round(r(x), 3) != v and abs(r(x) - v) > 0.0005:
                failures.append("%s at %g V: %.6f, not %.3f" % (name, x, r(x), v))
        for i, (a0, a1, a2, a3) in enumerate(r.rows[:-1]):
            # The derivative a1 + 2 a2 t + 3 a3 t^2 must not be positive on [0, 1] (beyond the
            # rounding of values near the supply).
            ts = [0.0, 1.0]
            if a3 != 0.0:
                tc = -a2 / (3.0 * a3)
                if 0.0 < tc < 1.0:
                    ts.append(tc)
            worst = max(a1 + 2.0 * a2 * tt + 3.0 * a3 * tt * tt for tt in ts)
            if worst > 1e-9:
                failures.append("%s rises on interval %d (slope %.3g)" % (name, i, worst))
        if abs(r.rows[0][2]) > 1e-12:
            failures.append("%s: second derivative at the lower end" % name)
        a0, a1, a2, a3 = r.rows[-2]
        if abs(2.0 * a2 + 6.0 * a3) > 1e-9:
            failures.append("%s: second derivative at the upper end" % name)
        for x in (b["lower"], b["upper"]):
            inside = r(x - 1e-9 if x == b["upper"] else x + 1e-9)
            if abs(inside - r(x)) > 1e-7:
                failures.append("%s: jump of %.3g at %g V" % (name, inside - r(x), x))
    for t in TYPES:
        g = -45.0 + (OFFSETS[t] if t != "EL84" else 0.0)
        diff = readers[t + " A"](g) - readers[t + " B"](g)
        if abs(diff - quiescent[t]) > 1e-9:
            failures.append("%s: Q %.15g, not %.15g" % (t, diff, quiescent[t]))
    if failures:
        raise SystemExit("valve curve checks failed:\n  " + "\n  ".join(failures))


# ---------------------------------------------------------------------------------------------
# Output


def identifier(name):
    t, c = name.split()
    return {"EL34": "el34", "6L6": "sixL6", "KT88": "kt88", "KT77": "kt77", "EL84": "el84"}[t] + c


def emit(samples, bounds, quiescent, points, source_dir, test_dir, report):
    stamp = [
        "// Generated by %s from the valve curve description; do not edit." % GENERATOR,
        "// Command: python3 %s <circuit description text> %s %s" % (GENERATOR, source_dir, test_dir),
    ]
    header = stamp + [
        "#pragma once",
        "",
        "namespace Ostrum::generated",
        "{",
        "",
        "// Plate-voltage knots of the ten valve curves (five types, valves A and B), every 0.1 V",
        "// from the lower bound to the upper bound; knot 0 is at the lower bound.",
    ]
    for name in CURVES:
        header.append("constexpr int %sKnotCount = %d;" % (identifier(name), len(samples[name])))
    for name in CURVES:
        header.append("extern const double %sKnots[%sKnotCount];" % (identifier(name), identifier(name)))
    header += [
        "",
        "// A curve's knots and the constants of its reader: below lower, cLow - x lowerSlope; above",
        "// upper, cHigh - x sHigh; between, interval int((x - lower) indexScale) of the spline.",
        "struct ValveCurveData",
        "{",
        "    const double* knots;",
        "    int intervals;",
        "    double lower, upper, cLow, lowerSlope, cHigh, sHigh, indexScale;",
        "};",
        "",
        "// EL34 A, EL34 B, 6L6 A, 6L6 B, KT88 A, KT88 B, KT77 A, KT77 B, EL84 A, EL84 B.",
        "constexpr int valveCurveCount = %d;" % len(CURVES),
        "extern const ValveCurveData valveCurves[valveCurveCount];",
        "",
        "// Curve A minus curve B at each type's quiescent grid voltage: EL34, 6L6, KT88, KT77, EL84.",
        "constexpr int valveTypeCount = %d;" % len(TYPES),
        "extern const double valveQuiescentDifferences[valveTypeCount];",
        "",
        "} // namespace Ostrum::generated",
        "",
    ]

    body = stamp + ['#include "Source/amp/generated/ValveCurveKnots.h"', "", "// Fits:"]
    body += ["//   " + line for line in report]
    body += ["", "namespace Ostrum::generated", "{", ""]
    for name in CURVES:
        body.append("const double %sKnots[%sKnotCount] = {" % (identifier(name), identifier(name)))
        values = ["%r" % float(v) for v in samples[name]]
        for i in range(0, len(values), 6):
            body.append("    " + ", ".join(values[i:i + 6]) + ",")
        body.append("};")
        body.append("")
    body.append("const ValveCurveData valveCurves[valveCurveCount] = {")
    for name in CURVES:
        b = bounds[name]
        body.append("    { %sKnots, %d, %r, %r, %r, %r, %r, %r, %r }," % (identifier(name), b["intervals"], b["lower"], b["upper"], b["c_low"],
                                                                        b["lower_slope"], b["c_high"], b["s_high"], b["index_scale"]))
    body.append("};")
    body.append("")
    body.append("const double valveQuiescentDifferences[valveTypeCount] = { %s };" % ", ".join("%r" % quiescent[t] for t in TYPES))
    body.append("")
    body += ["} // namespace Ostrum::generated", ""]

    grid = [x for x, _ in points[CURVES[0]]]
    test = stamp + [
        "#pragma once",
        "",
        "// The published points of the valve curves (plate volts to three decimals) and the grid",
        "// voltages they are given at; rows follow the grid voltages, columns EL34 A, EL34 B, 6L6 A,",
        "// 6L6 B, KT88 A, KT88 B, KT77 A, KT77 B, EL84 A, EL84 B.",
        "",
        "namespace ValveCurvePoints",
        "{",
        "",
        "constexpr int gridCount = %d;" % len(grid),
        "constexpr double grid[gridCount] = { %s };" % ", ".join("%r" % g for g in grid),
        "constexpr double plateVolts[gridCount][10] = {",
    ]
    for i in range(len(grid)):
        test.append("    { %s }," % ", ".join("%.3f" % points[name][i][1] for name in CURVES))
    test += ["};", "", "} // namespace ValveCurvePoints", ""]

    os.makedirs(source_dir, exist_ok=True)
    os.makedirs(test_dir, exist_ok=True)
    with open(os.path.join(source_dir, "ValveCurveKnots.h"), "w") as f:
        f.write("\n".join(header))
    with open(os.path.join(source_dir, "ValveCurveKnots.cpp"), "w") as f:
        f.write("\n".join(body))
    with open(os.path.join(test_dir, "ValveCurvePoints.h"), "w") as f:
        f.write("\n".join(test))


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    quiescent, bounds, points = read_description(argv[1])
    samples, readers, report = build(quiescent, bounds, points)
    check(quiescent, bounds, points, readers)
    emit(samples, bounds, quiescent, points, argv[2], argv[3], report)
    print("\n".join(report))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
