#!/usr/bin/python3
"""The curve tables and stage constants of the preamplifier models.

Reads stages.json (beside this file): every triode and transfer stage with its table ranges,
outside rules, load line, cathode network, quiescent values and the shape facts of its curves
(the peak of each load-line plate-current table, the end values of the table-form stages, the
telling rows of the Uber model's first and fourth stages). Writes
Source/amp/generated/PreampStages.h and one PreampStages<Model>.cpp per model:

    /usr/bin/python3 tools/preamp/curve_tables.py [--check] [--refit-all | STAGE...]

The circuit fits are slow (least squares over nested circuit solves, about half an hour on three
cores), so their results are kept in fits.json beside this file: a stage missing there, or named
on the command line (starting from its kept fit), is fitted again; every other run rebuilds the
tables from the kept fits.

Every table comes from a triode circuit solved in its stage (triode.py), with the valve and
circuit parameters fitted per stage:

  * load-line plate-current tables: the valve on the stage's load line; its amplification factor
    puts cut-off at the table's start, its perveance is solved so that the stage's quiescent
    point holds, and its grid-current division is fitted to the listed peak of the curve and to
    the table's end (zero plate current for the high-mu stages, the listed line for the low-mu
    ones);
  * table-form stages (a gain valve whose plate drives a cathode follower): the gain valve's
    plate current and the follower's output over the gain valve's grid voltage, fitted to the
    quiescent point and to both ends;
  * transfer stages: a whole stage (grid current through the source, cathode resistor, plate
    load, follower or bootstrapped cathode output) from input to output voltage, fitted to its
    value at rest and at both ends of its table.

Each table is sampled on its knots and stored with the rows of the natural cubic spline through
them (unit spacing in t = (x - x_i) / spacing). Each stage's operating point is then solved on its
own table (Vk = m P(-Vk) / gk), so that silence holds it exactly; it agrees with the listed one to
1e-6. Before writing, the tables are checked: the quiescent values hold to 1e-6 relative, the ends
join the outside rules, peaks lie within 0.05 V and 1 % of the listed ones, and the telling rows
hold within 1.5 %. --check runs the checks and writes nothing.
"""

import json
import math
import multiprocessing
import os
import sys

import numpy as np
from scipy.linalg import solve_banded
from scipy.optimize import brentq, least_squares, root

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from triode import DrivenFollower, Follower, Stage, StackedPair, Tube, load_line_plate_current  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT_DIR = os.path.join(ROOT, "Source", "amp", "generated")
COMMAND = "/usr/bin/python3 tools/preamp/curve_tables.py"

# The valve of the high-mu stages: the exponent of its Child law and the width of its current
# division, fitted once to the telling rows of the Uber model's first stage.
HIGH_MU_GAMMA = 2.46
HIGH_MU_WIDTH = 18.7

# ---------------------------------------------------------------------------------------------
# Tables


class Table:
    """Knots lo + i step (i = 0 .. N) with their values, and the rules outside [lo, hi)."""

    def __init__(self, lo, hi, values_at, below, above, step=0.1):
        self.lo, self.step = lo, step
        self.intervals = int(round((hi - lo) / 0.1))
        self.knots = np.array([lo + i * step for i in range(self.intervals + 1)])
        self.hi = hi
        self.values = np.asarray(values_at(self.knots), dtype=float)
        self.rows = natural_spline_rows(self.values)
        self.below, self.above = below, above

    def __call__(self, x):
        """The table as the stage engine evaluates it."""
        x = np.atleast_1d(np.asarray(x, dtype=float))
        scale = 1.0 / self.step
        out = np.empty_like(x)
        for j, v in enumerate(x):
            if self.lo < v < self.hi:
                i = min(int((v - self.lo) * scale), self.intervals - 1)
                t = (v - self.knots[i]) * scale
                c = self.rows[i]
                out[j] = ((c[3] * t + c[2]) * t + c[1]) * t + c[0]
            elif v >= self.hi:
                out[j] = rule_value(self.above, v, self.values[-1])
            else:
                out[j] = rule_value(self.below, v, self.values[0])
        return out

    def slope_at(self, end):
        c = self.rows[0] if end == "lo" else self.rows[self.intervals - 1]
        return (c[1] if end == "lo" else c[1] + 2.0 * c[2] + 3.0 * c[3]) / self.step


def rule_value(rule, x, end_value):
    if rule["kind"] == "end":
        return end_value
    if rule["kind"] == "constant":
        return rule["value"]
    return rule["a"] + rule["b"] * x


def rule_at(rule, x, end_value=0.0):
    return rule_value(rule, x, end_value)


def natural_spline_rows(values):
    """Rows (c0, c1, c2, c3) per interval of the natural cubic spline through the values at unit
    spacing, and a closing row of zeros."""
    n = len(values) - 1
    second = np.zeros(n + 1)
    if n >= 2:
        bands = np.zeros((3, n - 1))
        bands[0, 1:] = 1.0
        bands[1, :] = 4.0
        bands[2, :-1] = 1.0
        rhs = 6.0 * (values[2:] - 2.0 * values[1:-1] + values[:-2])
        second[1:-1] = solve_banded((1, 1), bands, rhs)
    f0, f1 = values[:-1], values[1:]
    m0, m1 = second[:-1], second[1:]
    rows = np.stack([f0, f1 - f0 - (2.0 * m0 + m1) / 6.0, m0 / 2.0, (m1 - m0) / 6.0], axis=1)
    return np.vstack([rows, np.zeros((1, 4))])


# ---------------------------------------------------------------------------------------------
# Load-line plate-current tables of the high-mu stages


def peak_of(f, centre, span=1.5, step=0.01):
    """The maximum of f near centre, refined by a parabola through the best three samples so that
    it moves smoothly with the parameters of f."""
    xs = np.arange(centre - span, centre + span, step)
    ys = f(xs)
    i = min(max(int(np.argmax(ys)), 1), len(xs) - 2)
    a, b, c = ys[i - 1], ys[i], ys[i + 1]
    bend = a - 2.0 * b + c
    offset = 0.5 * (a - c) / bend if bend < 0.0 else 0.0
    return xs[i] + offset * step, b - 0.25 * (a - c) * offset


def solve_perveance(tube, current_of, target):
    """The tube with the perveance G at which current_of(tube) equals target."""
    f = lambda log_g: current_of(tube.with_(G=math.exp(log_g))) - target
    low, high = math.log(1e-6), math.log(1e-2)
    for _ in range(30):
        if f(low) < 0.0:
            break
        low -= 4.0
    for _ in range(30):
        if f(high) > 0.0:
            break
        high += 4.0
    return tube.with_(G=math.exp(brentq(f, low, high, xtol=1e-15, rtol=1e-15)))


def high_mu_load_line(name, s):
    pc, law = s["plateCurrent"], s["plateLaw"]
    Vth, Rth = law["Vth"], law["Rth"]
    lo, hi = pc["range"]
    zero = hi - 0.1  # the plate current is gone at the last knot before the end
    peak_x, peak_y = pc["peak"]["gridVolts"], pc["peak"]["milliamps"] * 1e-3
    rows = np.array(pc.get("tellingRowsMilliamps", []), dtype=float).reshape(-1, 2)

    def tube_for(p):
        r, w, cutoff = math.exp(p[0]), math.exp(p[1]), p[2]
        # Cut-off (at the plate's open-circuit voltage) at or after the table's start.
        base = Tube(1.0, Vth / -cutoff, HIGH_MU_GAMMA, r, r * zero - Vth, w)
        return solve_perveance(base, lambda tube: load_line_plate_current(tube, [-s["Vk0"]], Vth, Rth)[0], s["Ip0"])

    def residuals(p):
        tube = tube_for(p)
        x, y = peak_of(lambda v: load_line_plate_current(tube, v, Vth, Rth), peak_x)
        out = [(x - peak_x) / 0.02, (y - peak_y) / peak_y / 0.002]
        if len(rows):
            got = load_line_plate_current(tube, rows[:, 0], Vth, Rth) * 1e3
            out += list((got - rows[:, 1]) / np.maximum(rows[:, 1], 0.3) / 0.005)
        return out

    bounds = ([math.log(0.5), math.log(2.0), lo], [math.log(20.0), math.log(80.0), lo + 0.3])
    starts = [(math.log(r), math.log(w), lo + 0.1) for r in (1.02 * Vth / zero, 1.1 * Vth / zero, 1.3 * Vth / zero) for w in (12.0, HIGH_MU_WIDTH, 28.0)]
    best = min((least_squares(residuals, np.clip(p0, bounds[0], bounds[1]), bounds=bounds, diff_step=1e-4, max_nfev=300) for p0 in starts), key=lambda r: r.cost)
    return tube_record(tube_for(best.x))


def tube_record(tube):
    return {"circuit": "loadLine", "values": dict(G=tube.G, mu=tube.mu, gamma=tube.gamma, r=tube.r, c=tube.c, w=tube.w)}


def line_ended_load_line(name, s):
    """Valves that still carry current at the table's end, where the listed line takes over: the
    division is fitted to the peak and to the line's value (exactly) and slope at the end; their
    cut-off lies anywhere between the table's start and the quiescent point."""
    pc, law = s["plateCurrent"], s["plateLaw"]
    Vth, Rth = law["Vth"], law["Rth"]
    lo, hi = pc["range"]
    peak_x, peak_y = pc["peak"]["gridVolts"], pc["peak"]["milliamps"] * 1e-3
    line = pc["above"]
    end_value, end_slope = line["a"] + line["b"] * hi, line["b"]
    current = lambda tube, x: load_line_plate_current(tube, x, Vth, Rth)

    def tube_for(p):
        gamma, r, c, w, mu = math.exp(p[0]), math.exp(p[1]), p[2], math.exp(p[3]), math.exp(p[4])
        return solve_perveance(Tube(1.0, mu, gamma, r, c, w), lambda t: current(t, [-s["Vk0"]])[0], s["Ip0"])

    def residuals(p):
        try:
            tube = tube_for(p)
        except ValueError:
            return [1e6] * 4
        x, y = peak_of(lambda v: current(tube, v), peak_x, span=3.0, step=0.02)
        ends = current(tube, [hi - 0.05, hi, hi + 0.05])
        return [(x - peak_x) / 0.02, (y - peak_y) / peak_y / 0.002, (ends[1] - end_value) / end_value / 1e-4, ((ends[2] - ends[0]) / 0.1 - end_slope) / abs(end_slope) / 0.05]

    r0 = -end_slope * Rth
    # Cut-off anywhere after the table's start (these valves' curves begin with a stretch of
    # zeros) and before the quiescent point.
    mu_low = Vth / -(lo + 0.1)
    mu_high = 0.8 * (Vth - Rth * s["Ip0"]) / s["Vk0"]
    starts = [[math.log(g), math.log(r0), r0 * (-line["a"] / line["b"]) - Vth, math.log(w), math.log(min(m * mu_low, 0.9 * mu_high))] for g, w, m in ((1.8, 8.0, 2.5), (1.4, 5.0, 1.5), (2.2, 15.0, 3.5))]
    bounds = ([0.0, math.log(0.05), -100.0, math.log(0.5), math.log(mu_low)], [math.log(3.5), math.log(20.0), 100.0, math.log(100.0), math.log(mu_high)])
    best = None
    for p0 in starts:
        fit = least_squares(residuals, np.clip(p0, bounds[0], bounds[1]), bounds=bounds, diff_step=1e-4, max_nfev=300)
        if best is None or fit.cost < best.cost:
            best = fit
        if best.cost < 1e-3:
            break
    p = list(best.x)
    # The end value exactly, through the division's offset.
    p[2] = brentq(lambda c: current(tube_for(p[:2] + [c] + p[3:]), [hi])[0] - end_value, p[2] - 2.0, p[2] + 2.0, xtol=1e-13)
    return tube_record(tube_for(p))


class Parameter:
    def __init__(self, name, start, low, high, logarithmic=True):
        self.name, self.start, self.low, self.high, self.logarithmic = name, start, low, high, logarithmic

    def encode(self, v):
        return math.log(v) if self.logarithmic else v

    def decode(self, u):
        return math.exp(u) if self.logarithmic else u


def fit(parameters, build, exact, soft, polish, starts=None):
    """Least squares over every parameter (exact targets weighted far above the soft ones), then the
    exact targets solved to rounding with the `polish` parameters alone. build(values) gives the
    model; exact and soft are lists of functions of the model returning relative errors."""
    bounds = ([p.encode(p.low) for p in parameters], [p.encode(p.high) for p in parameters])

    def values_of(u):
        return {p.name: p.decode(x) for p, x in zip(parameters, u)}

    def residuals(u, weight):
        try:
            model = build(values_of(u))
            return [e(model) * weight for e in exact] + [f(model) for f in soft]
        except (ValueError, ZeroDivisionError, OverflowError):
            return [1e6] * (len(exact) + len(soft))

    best = None
    for start in starts or [{}]:
        # A start outside a parameter's bounds (a supply derived from a negative end value, say)
        # begins at the nearer bound.
        u0 = [p.encode(min(max(start.get(p.name, p.start), p.low), p.high)) for p in parameters]
        result = least_squares(residuals, u0, bounds=bounds, args=(1e3,), diff_step=1e-6, max_nfev=400)
        if best is None or result.cost < best.cost:
            best = result
    values = values_of(best.x)
    chosen = [i for i, p in enumerate(parameters) if p.name in polish]

    def exact_only(v):
        u = np.array(best.x)
        u[chosen] = v
        return residuals(u, 1.0)[: len(exact)]

    sub = ([bounds[0][i] for i in chosen], [bounds[1][i] for i in chosen])
    solution = least_squares(exact_only, np.array(best.x)[chosen], bounds=sub, diff_step=1e-8, xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=200)
    u = np.array(best.x)
    u[chosen] = solution.x
    values = values_of(u)
    return values, build(values)


def high_mu_tube(G=1.4e-3, mu=75.0):
    """The high-mu valve with the division of the Uber model's first stage."""
    return Tube(G, mu, HIGH_MU_GAMMA, 3.9, 12.0, HIGH_MU_WIDTH)


class Evaluated:
    """A circuit with its results at the points its fit looks at."""

    def __init__(self, circuit, points, results):
        self.circuit, self.points, self.results = circuit, points, results


def table_form(name, s):
    """A gain valve with a second valve on its plate; P is the gain valve's plate current, Q the
    output of the second valve's cathode, both over the gain valve's grid-to-cathode voltage.
    Where the output bends flatter towards cut-off, the second valve is a DC-coupled follower
    whose grid current clamps the plate; where it bends steeper, it is the stacked upper valve of
    a totem-pole pair, whose resistance grows as the current falls."""
    pc, pv = s["plateCurrent"], s["plateLaw"]
    lo, hi = pc["range"]
    line = pc["above"]
    Vk0, Ip0, Vq = s["Vk0"], s["Ip0"], s["Vprev0"]
    q_low, q_high = pv["below"], pv["above"]
    end_value = line["a"] + line["b"] * hi
    d = 0.02
    points = np.array([lo, -Vk0, hi - d, hi, hi + d])
    # Volts per ampere towards cut-off and towards the end of the table.
    slope_low, slope_high = (q_low - Vq) / Ip0, (Vq - q_high) / (end_value - Ip0)
    stacked = slope_low > slope_high
    kind = "stacked" if stacked else "follower"

    def build(v):
        model = table_form_circuit(s, kind, v)
        return Evaluated(model, points, model.solve(points))

    exact = [
        lambda m: m.results[0][1] / Ip0 - 1.0,
        lambda m: m.results[0][3] / end_value - 1.0,
        lambda m: m.results[1][0] / q_low - 1.0,
        lambda m: m.results[1][3] / q_high - 1.0,
        lambda m: m.results[1][1] / Vq - 1.0,
    ]
    soft = [lambda m: ((m.results[0][4] - m.results[0][2]) / (2 * d) / line["b"] - 1.0) / 0.05]
    cutoff = lo + 0.3
    degeneration = Parameter("degeneration", 500.0, 0.0, 2e4, logarithmic=False)
    starts = None
    if stacked:
        parameters = [
            Parameter("perveance", 1.5e-3, 1e-7, 1.0),
            Parameter("gamma", 0.6, 0.4, 3.5),
            Parameter("cutoff", lo + 0.1, lo + 0.1, -Vk0 - 0.3, logarithmic=False),
            Parameter("upperPerveance", 3.75e-3, 1e-6, 1.0),
            Parameter("upperMu", 78.0, 10.0, 150.0),
            Parameter("upperResistor", 1e3, 10.0, 1e5),
            degeneration,
        ]
        starts = [{"degeneration": 0.0}]
        polish = ["perveance", "gamma", "upperPerveance", "upperResistor"]
    else:
        load = (Vq - q_high) / (end_value - Ip0)
        supply = Vq + 1.5 + load * Ip0
        parameters = [
            Parameter("perveance", 1.5e-3, 1e-7, 1.0),
            Parameter("gamma", 1.6, 1.0, 3.5),
            Parameter("cutoff", cutoff, lo + 0.1, -Vk0 - 0.3, logarithmic=False),
            Parameter("supply", supply, q_low + 2.0, 700.0),
            Parameter("load", load, 5e3, 1e6),
            Parameter("followerSupply", q_low + 2.0, q_low + 0.5, 700.0),
            Parameter("followerLoad", 100e3, 5e3, 1e6),
            degeneration,
        ]
        starts = [{}, {"gamma": 1.8, "cutoff": 0.5 * (lo + 0.1 - Vk0 - 0.3), "supply": q_low + 40.0, "load": 100e3, "followerSupply": q_low + 5.0, "degeneration": 0.0}]
        polish = ["perveance", "supply", "load", "followerSupply", "followerLoad"]
    values, model = fit(parameters, build, exact, soft, polish, starts)
    return {"circuit": kind, "values": values}


def table_form_circuit(s, kind, v):
    Vk0, q_low = s["Vk0"], s["plateLaw"]["below"]
    gain = lambda mu: Tube(v["perveance"], mu, v["gamma"], 3.9, 12.0, HIGH_MU_WIDTH)
    if kind == "stacked":
        upper = Tube(v["upperPerveance"], v["upperMu"], HIGH_MU_GAMMA, 3.9, 12.0, HIGH_MU_WIDTH)
        return StackedPair(gain((q_low - Vk0) / -v["cutoff"]), q_low, Vk0, upper, v["upperResistor"], v["degeneration"])
    follower = Follower(high_mu_tube(), v["followerSupply"], v["followerLoad"], v["supply"])
    # Cut-off at the chosen grid voltage, with the plate where the follower holds it while the gain
    # valve is off.
    idle_plate = DrivenFollower(gain(1.0).with_(G=0.0), v["supply"], v["load"], Vk0, follower).solve(np.array([0.0]))[2][0]
    return DrivenFollower(gain(max(idle_plate - Vk0, 1.0) / -v["cutoff"]), v["supply"], v["load"], Vk0, follower, v["degeneration"])


def transfer_stage(name, s, kept=None):
    """A whole stage from input to output voltage. Falling curves are a common-cathode valve with an
    unbypassed cathode resistor, seen at its plate; rising ones a cathode follower seen at its
    cathode, its grid leak returned to the cathode where the table continues with a slope below,
    its cathode resistor returned to a bias voltage where the table holds a voltage above zero.
    Grid current through the source resistance limits both for positive drive, which gives the
    straight continuations of the cold-biased stages."""
    tr = s["transfer"]
    lo, hi = tr["range"]
    below, above = tr["below"], tr["above"]
    t_low, t_high, t_rest = rule_at(below, lo), rule_at(above, hi), s["Uprev0"]
    rows = np.array(tr.get("tellingRowsVolts", []), dtype=float).reshape(-1, 2)
    rising = t_high > t_low
    d = 0.05
    points = np.concatenate([[lo, lo + d, 0.0, hi - d, hi], rows[:, 0]])

    kind = "cathode" if rising else "plate"

    def build(v):
        stage = transfer_circuit(name, kind, v)
        return Evaluated(stage, points, stage.transfer(points))

    exact = [
        lambda m: (m.results[0] - t_low) / max(abs(t_low), 1.0),
        lambda m: (m.results[2] - t_rest) / max(abs(t_rest), 1.0),
        lambda m: (m.results[4] - t_high) / max(abs(t_high), 1.0),
    ]
    soft = []
    # A line whose slope is nearly flat is matched to within a fiftieth of the table's mean slope.
    typical = abs(t_high - t_low) / (hi - lo)
    if below["kind"] == "line":
        soft.append(lambda m: ((m.results[1] - m.results[0]) / d - below["b"]) / (abs(below["b"]) * 0.05 + 0.02 * typical))
    if above["kind"] == "line":
        soft.append(lambda m: ((m.results[4] - m.results[3]) / d - above["b"]) / (abs(above["b"]) * 0.05 + 0.02 * typical))
    for i, (x, y) in enumerate(rows):
        soft.append(lambda m, i=i, y=y: (m.results[5 + i] / y - 1.0) / 0.003)
    if rising:
        slope_high = above["b"] if above["kind"] == "line" else 0.3
        cathode = 2.2e3
        source = cathode * (1.0 - slope_high) / slope_high
        parameters = [
            Parameter("perveance", 1.4e-3, 1e-6, 1.0),
            Parameter("mu", 40.0, 3.0, 150.0),
            Parameter("gamma", HIGH_MU_GAMMA, 1.0, 3.5),
            Parameter("softness", 3.0, 0.5, 20.0),
            Parameter("supply", max(t_high, 0.0) + 60.0, max(t_high, 0.0) + 5.0, 800.0),
            Parameter("cathode", cathode, 100.0, 1e5),
            Parameter("source", source, 100.0, 1e7),
        ]
        if below["kind"] == "line":
            parameters.append(Parameter("leak", cathode / below["b"] - source - cathode, 1e3, 1e8))
        polish = ["perveance", "mu", "source"]
        if below["kind"] == "constant" and t_low > 0.0:
            parameters.append(Parameter("reference", t_low, 0.0, 4.0 * t_low, logarithmic=False))
            polish.append("reference")
    else:
        slope_high = above["b"] if above["kind"] == "line" else 0.02
        cold = (t_low - t_rest) < 0.1 * (t_low - t_high)
        cathode = 10e3 if cold else 1.5e3
        source = cathode * (1.0 - max(slope_high, 0.005)) / max(slope_high, 0.005)
        parameters = [
            Parameter("perveance", 1.4e-3, 1e-6, 1.0),
            Parameter("mu", min(max((t_low + 2.0) / -lo, 5.0), 140.0), 3.0, 150.0),
            Parameter("gamma", HIGH_MU_GAMMA, 1.0, 3.5),
            Parameter("softness", 3.0, 0.5, 20.0),
            Parameter("supply", t_low + 10.0, t_low * 0.999, 800.0),
            Parameter("load", 100e3, 2e3, 2e6),
            Parameter("cathode", cathode, 10.0, 2e5),
            Parameter("source", source, 100.0, 1e7),
        ]
        polish = ["perveance", "supply", "load"]
    starts = [
        {},
        {"perveance": 1.8e-4, "mu": 127.0, "gamma": 3.2, "softness": 0.5, "supply": t_low + 6.0, "load": 100e3, "cathode": 950.0, "source": 1e7},
        {"mu": 20.0, "cathode": 1.5e3, "softness": 2.0},
    ]
    if kept is not None and kept["circuit"] == kind:
        # A refit starts from the kept fit alone: a circuit change moves it a little.
        starts = [kept["values"]]
    values, model = fit(parameters, build, exact, soft, polish, starts)
    return {"circuit": kind, "values": values}


def transfer_circuit(name, kind, v):
    tube = Tube(v["perveance"], v["mu"], v["gamma"], 3.9, 12.0, HIGH_MU_WIDTH, v["softness"])
    law = "G2" if name.startswith("Vantor") else "G1"
    if kind == "cathode":
        return Stage(tube, v["supply"], None, v["cathode"], v["source"], law, leak=v.get("leak"), output="cathode", cathode_return=v.get("reference", 0.0))
    return Stage(tube, v["supply"], v["load"], v["cathode"], v["source"], law, output="plate")


# ---------------------------------------------------------------------------------------------
# Tables, checks and output


def identifier(name):
    return name[0].lower() + name[1:]


def end_rule(rule, value_at_end):
    """The emitted rule: (kind, offset, slope) for CurveTableRule."""
    if rule["kind"] == "end":
        return ("constant", value_at_end, 0.0)
    if rule["kind"] == "constant":
        return ("constant", rule["value"], 0.0)
    return ("line", rule["a"], rule["b"])


def emitted_rule_value(rule, x):
    kind, offset, slope = rule
    return offset + slope * x if kind == "line" else offset


class Built:
    """One table ready to write: its knots, rows and the rules outside."""

    def __init__(self, name, lo, hi, f, below, above, step=0.1):
        self.name = name
        self.table = Table(lo, hi, f, below, above, step)
        self.below = end_rule(below, self.table.values[0])
        self.above = end_rule(above, self.table.values[-1])

    def evaluate(self, x):
        """The table as the stage engine evaluates it, including its emitted rules."""
        t = self.table
        out = []
        for v in np.atleast_1d(x):
            if t.lo < v < t.hi:
                i = min(int((v - t.lo) * (1.0 / t.step)), t.intervals - 1)
                u = (v - t.knots[i]) * (1.0 / t.step)
                c = t.rows[i]
                out.append(((c[3] * u + c[2]) * u + c[1]) * u + c[0])
            elif v >= t.hi:
                out.append(emitted_rule_value(self.above, v))
            else:
                out.append(emitted_rule_value(self.below, v))
        return np.array(out)


def check_close(problems, what, got, expected, relative, absolute=0.0):
    if not abs(got - expected) <= max(relative * abs(expected), absolute):
        problems.append(f"{what}: {got!r}, expected {expected!r}")


def check_joins(problems, name, built):
    t = built.table
    for side, x, value in (("below", t.lo, t.values[0]), ("above", t.hi, t.values[-1])):
        rule = built.below if side == "below" else built.above
        check_close(problems, f"{name} joins its rule {side}", emitted_rule_value(rule, x), value, 1e-9, 1e-18)


def fit_stage(item):
    """The fitted circuit of one stage (run in a worker process)."""
    kind, name, s, kept = item
    if kind == "transfer":
        return name, transfer_stage(name, s, kept)
    if s["plateLaw"]["kind"] == "table":
        return name, table_form(name, s)
    return name, (high_mu_load_line if s["gridLaw"] == "G1" else line_ended_load_line)(name, s)


def describe(record):
    return record["circuit"] + ": " + ", ".join(f"{k} {v:.6g}" for k, v in record["values"].items())


def build_triode(name, s, record, problems):
    pc, law = s["plateCurrent"], s["plateLaw"]
    lo, hi = pc["range"]
    tables = []
    v = record["values"]
    if law["kind"] == "loadLine":
        tube = Tube(v["G"], v["mu"], v["gamma"], v["r"], v["c"], v["w"])
        f = lambda x: load_line_plate_current(tube, x, law["Vth"], law["Rth"])
        plate = Built(identifier(name) + "PlateCurrent", lo, hi, f, pc["below"], pc["above"])
        tables.append(plate)
        peak = pc["peak"]
        x, y = peak_of(plate.evaluate, peak["gridVolts"], span=1.0, step=0.005)
        check_close(problems, f"{name} peak position", x, peak["gridVolts"], 0.0, 0.05)
        check_close(problems, f"{name} peak height", y * 1e3, peak["milliamps"], 0.01)
        if s["gridLaw"] == "G1":
            check_close(problems, f"{name} ends without current", plate.table.values[-1], 0.0, 0.0, 1e-18)
    else:
        circuit = table_form_circuit(s, record["circuit"], v)
        plate = Built(identifier(name) + "PlateCurrent", lo, hi, lambda x: circuit.solve(x)[0], pc["below"], pc["above"])
        voltage = Built(identifier(name) + "PlateVoltage", law["range"][0], law["range"][1], lambda x: circuit.solve(x)[1], {"kind": "constant", "value": law["below"]}, {"kind": "constant", "value": law["above"]})
        tables += [plate, voltage]
        end = pc["endMilliamps"]
        check_close(problems, f"{name} end current", plate.table.values[-1] * 1e3, end, 5e-4)
    for t in tables:
        check_joins(problems, t.name, t)
    rows = np.array(pc.get("tellingRowsMilliamps", []), dtype=float).reshape(-1, 2)
    for x, y in rows:
        check_close(problems, f"{name} at {x} V", plate.evaluate([x])[0] * 1e3, y, 0.015, 0.003 * pc["peak"]["milliamps"])
    m, gk = s["cathodeMultiplier"], s["cathodeConductance"]
    if abs(m * s["Ip0"] - gk * s["Vk0"]) > 1e-6 * m * s["Ip0"]:
        # The listed conductance is rounded; the quiescent point fixes the exact one.
        gk = m * s["Ip0"] / s["Vk0"]
    check_close(problems, f"{name} quiescent plate current", plate.evaluate([-s["Vk0"]])[0], s["Ip0"], 1e-6)
    # The operating point on the table itself, so that silence holds the stage exactly where it is.
    vk0 = brentq(lambda vk: m * plate.evaluate([-vk])[0] - gk * vk, s["Vk0"] * (1.0 - 1e-4), s["Vk0"] * (1.0 + 1e-4), xtol=1e-16, rtol=1e-15)
    ip0 = plate.evaluate([-vk0])[0]
    check_close(problems, f"{name} quiescent cathode voltage", vk0, s["Vk0"], 1e-6)
    if law["kind"] == "loadLine":
        vp0 = law["Vth"] - law["Rth"] * ip0 + vk0
    else:
        vp0 = tables[1].evaluate([-vk0])[0]
    check_close(problems, f"{name} quiescent plate voltage", vp0, s["Vprev0"], 1e-6)
    return {"tables": tables, "vk0": vk0, "ip0": ip0, "vp0": vp0, "gk": gk, "description": describe(record)}


def build_transfer(name, s, record, problems):
    tr = s["transfer"]
    lo, hi = tr["range"]
    circuit = transfer_circuit(name, record["circuit"], record["values"])
    step = tr.get("knotSpacing", 0.1)
    table = Built(identifier(name) + "Transfer", lo, hi, circuit.transfer, tr["below"], tr["above"], step)
    check_joins(problems, table.name, table)
    rest = table.evaluate([0.0])[0]
    check_close(problems, f"{name} output at rest", rest, s["Uprev0"], 1e-9)
    for x, y in np.array(tr.get("tellingRowsVolts", []), dtype=float).reshape(-1, 2):
        check_close(problems, f"{name} at {x} V", table.evaluate([x])[0], y, 0.015)
    return {"tables": [table], "rest": rest, "description": describe(record)}


def number(x):
    return "0.0" if x == 0.0 else repr(float(x))


def table_source(built):
    t = built.table
    n = t.intervals
    lines = [f"static const double {built.name}Knots[{n + 1}] = {{"]
    for i in range(0, n + 1, 6):
        lines.append("    " + ", ".join(number(v) for v in t.knots[i : i + 6]) + ",")
    lines.append("};")
    lines.append(f"static const double {built.name}Rows[{4 * (n + 1)}] = {{")
    for row in t.rows:
        lines.append("    " + ", ".join(number(v) for v in row) + ",")
    lines.append("};")
    rule = lambda r: f"{{ CurveTableRule::{r[0]}, {number(r[1])}, {number(r[2])} }}"
    lines.append(f"static const CurveTable {built.name} = {{ {number(t.lo)}, {number(t.hi)}, {number(1.0 / t.step)}, {n}, {built.name}Knots, {built.name}Rows, {rule(built.below)}, {rule(built.above)} }};")
    return lines


def model_of(name):
    for model in ("Bassman", "Evh5153", "Wizard", "Ac30", "Uber", "Pv5150", "TCrown", "Vh4", "Svt", "Vantor"):
        if name.startswith(model):
            return model
    raise ValueError(name)


def write_outputs(data, triodes, transfers):
    header = [
        f"// Generated by tools/preamp/curve_tables.py ({COMMAND}); do not edit.",
        "#pragma once",
        "",
        '#include "Source/amp/TransferStage.h"',
        '#include "Source/amp/TriodeStage.h"',
        "",
        "namespace Ostrum::PreampStages",
        "{",
        "",
    ]
    sources = {}
    for name, built in triodes.items():
        s = data["triodes"][name]
        header.append(f"extern const TriodeStageConstants {identifier(name)};")
        lines = sources.setdefault(model_of(name), [])
        lines.append(f"// {name}: {built['description']}")
        for t in built["tables"]:
            lines += table_source(t)
        law = s["plateLaw"]
        loaded = law["kind"] == "loadLine"
        divisor = 502.654825 if s.get("dcBlockerHz") == 80 else 62.831853
        grid = "GridLaw::quadratic" if s["gridLaw"] == "G1" else "GridLaw::polynomial"
        voltage = "nullptr" if loaded else f"&{identifier(name)}PlateVoltage"
        lines.append(
            f"const TriodeStageConstants {identifier(name)} = {{ {grid}, {number(1.0 / s['sourceOhms'])}, &{identifier(name)}PlateCurrent, {voltage}, "
            f"{number(law['Vth'] if loaded else 0.0)}, {number(law['Rth'] if loaded else 0.0)}, {number(s['cathodeMultiplier'])}, {number(built['gk'])}, "
            f"{number(s['inverseCathodeCapacitance'])}, {number(divisor)}, {number(s['outputScale'])}, {number(built['vk0'])}, {number(built['ip0'])}, "
            f"{number(built['vp0'])}, {number(s['Rout'])} }};"
        )
        lines.append("")
    for name, built in transfers.items():
        s = data["transfers"][name]
        header.append(f"extern const TransferStageConstants {identifier(name)};")
        lines = sources.setdefault(model_of(name), [])
        lines.append(f"// {name}: {built['description']}")
        lines += table_source(built["tables"][0])
        lines.append(f"const TransferStageConstants {identifier(name)} = {{ &{identifier(name)}Transfer, 62.831853, {number(s['outputScale'])}, {number(built['rest'])}, {number(s['Rout'])} }};")
        lines.append("")
    header += ["", "} // namespace Ostrum::PreampStages", ""]
    os.makedirs(OUT_DIR, exist_ok=True)
    with open(os.path.join(OUT_DIR, "PreampStages.h"), "w") as f:
        f.write("\n".join(header))
    for model, lines in sources.items():
        text = [f"// Generated by tools/preamp/curve_tables.py ({COMMAND}); do not edit.", '#include "Source/amp/generated/PreampStages.h"', "", "namespace Ostrum::PreampStages", "{", ""] + lines + ["} // namespace Ostrum::PreampStages", ""]
        with open(os.path.join(OUT_DIR, f"PreampStages{model}.cpp"), "w") as f:
            f.write("\n".join(text))


FITS = os.path.join(HERE, "fits.json")


def main():
    """Fits every stage that fits.json does not hold yet (or that --refit names), keeps the fits in
    fits.json, then builds, checks and writes every table from the fits."""
    with open(os.path.join(HERE, "stages.json")) as f:
        data = json.load(f)
    fits = {}
    if os.path.exists(FITS):
        with open(FITS) as f:
            fits = json.load(f)
    refit = [a for a in sys.argv[1:] if not a.startswith("--")]
    everything = "--refit-all" in sys.argv
    items = [("triode", n, s) for n, s in data["triodes"].items()] + [("transfer", n, s) for n, s in data["transfers"].items()]
    # A named stage starts from its kept fit; --refit-all starts every stage afresh.
    todo = [item + (None if everything else fits.get(item[1]),) for item in items if everything or item[1] in refit or item[1] not in fits]
    if todo:
        with multiprocessing.Pool(min(3, len(todo))) as pool:
            for name, record in pool.imap_unordered(fit_stage, todo):
                fits[name] = record
                print(f"fitted {name}: {describe(record)}", flush=True)
                with open(FITS, "w") as f:
                    json.dump({k: fits[k] for k in sorted(fits)}, f, indent=1)
                    f.write("\n")
    problems = []
    triodes = {name: build_triode(name, s, fits[name], problems) for name, s in data["triodes"].items()}
    transfers = {name: build_transfer(name, s, fits[name], problems) for name, s in data["transfers"].items()}
    if problems:
        print("\n".join(problems))
        sys.exit(1)
    if "--check" not in sys.argv:
        write_outputs(data, triodes, transfers)
    knots = sum(t.table.intervals + 1 for b in list(triodes.values()) + list(transfers.values()) for t in b["tables"])
    print(f"{sum(len(b['tables']) for b in triodes.values()) + len(transfers)} tables, {knots} knots ok")


if __name__ == "__main__":
    main()
