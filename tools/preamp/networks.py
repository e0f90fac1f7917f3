#!/usr/bin/python3
"""Analog coefficients of the preamplifier interstage networks.

Reads networks.json (beside this file) and writes the generated coefficient tables of the
networks into Source/amp/generated/PreampNetworkData.{h,cpp}:

    /usr/bin/python3 tools/preamp/networks.py [--check]

Fixed networks are given by their real zeros and poles and their gain at 1 kHz; their transfer
function K * prod(s + wz) / prod(s + wp) is expanded into ascending powers of s, with the
denominator's constant term 1.

Controllable networks are given as zeros, poles and gains at three pot positions only. Their
analog coefficients are affine in the two pot legs R1 (wiper to ground) and R2 (wiper to the
driven end) and in their product, so each one is a quadratic in the pot fraction t up to one
positive scale factor per position that the zero/pole form does not carry. Those factors are
fixed by the physics of the pot:

  * a volume pot grounds its output when the lower leg is zero, so the numerator vanishes at
    t = 0 (two conditions for the two unknown factors when the numerator moves with t);
  * where only the numerator's size moves (a pot whose leg alone sets the output), the
    numerator is proportional to the lower leg, which after clearing a parallel resistor is
    proportional to t;
  * a single variable resistor makes every coefficient linear in its one leg;
  * a boost/cut control whose numerator never vanishes gets the factors that make its response
    surface smoothest across the control (least curvature of the dB response over the control
    travel).

The quadratic through the three scaled positions is then rewritten as alpha + beta R1 +
gamma R2 + delta R1 R2 for the pot's wiring. A network given for two source resistances
(WizardFilter2) has one table per source, scaled so that both numerators agree (the source
resistance only loads the denominator); the network blends them affinely in the source.

Every network is checked before anything is written: the three given responses are met
within 0.02 dB at 100 Hz, 1 kHz and 5 kHz, the poles stay in the left half-plane on a fine
grid of the control, and the 1 kHz gain rises monotonically without jumps. --check runs the
checks and writes nothing.
"""

import json
import math
import os
import sys

import numpy as np
from scipy.optimize import minimize

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT_DIR = os.path.join(ROOT, "Source", "amp", "generated")
COMMAND = "/usr/bin/python3 tools/preamp/networks.py"

# Polynomials are built in the normalised variable s' = s / W (W = 2 pi 1 kHz) so that their
# coefficients stay near unity; they are converted to s in rad/s only when written.
W = 2.0 * math.pi * 1000.0


def f32(x):
    return float(np.float32(x))


def clamp_t(t):
    """The pot fraction limited to [0.005, 0.995] in single precision, as the networks do."""
    t = np.float32(t)
    t = min(t, np.float32(0.995))
    t = max(t, np.float32(0.005))
    return float(t)


def law_t(law, a):
    """The control law in single precision, then the clamp."""
    a = np.float32(a)
    kind = law["kind"]
    if kind == "slowStart":
        k = np.float32(law["shape"])
        t = a / (k - (k - np.float32(1)) * a)
    elif kind == "twoSegment":
        px, py = np.float32(law["pivot"][0]), np.float32(law["pivot"][1])
        t = a / px * py if px >= a else (py - np.float32(1)) / (px - np.float32(1)) * (a - px) + py
    else:
        t = a
    return clamp_t(t)


def root_factors(roots):
    p = np.array([1.0])
    for r in roots:
        if isinstance(r, dict):
            w = r["pair"] / 1000.0
            factor = np.array([w * w, w / r["q"], 1.0])
        else:
            factor = np.array([r / 1000.0, 1.0])
        p = np.convolve(p, factor)
    return p


def evaluate(p, s):
    return np.polyval(p[::-1], s)


def zero_pole_gain(zeros, poles, gain_db):
    """Numerator and denominator in s', scaled to the gain at 1 kHz (s' = j)."""
    n = root_factors(zeros)
    d = root_factors(poles)
    k = 10.0 ** (gain_db / 20.0) / abs(evaluate(n, 1j) / evaluate(d, 1j))
    return n * k, d


def pad(p, size):
    return np.concatenate([p, np.zeros(size - len(p))])


def gain_db(n, d, hz):
    s = 1j * hz / 1000.0
    return 20.0 * math.log10(abs(evaluate(n, s) / evaluate(d, s)))


def to_si(p):
    return np.array([c / W**k for k, c in enumerate(p)])


# ---------------------------------------------------------------------------------------------
# Fixed networks


def fixed_network(name, spec):
    order = spec["order"]
    n, d = zero_pole_gain(spec["zerosHz"], spec["polesHz"], spec["gain1kHzDb"])
    assert len(n) - 1 == spec["numeratorDegree"] and len(d) - 1 == spec["denominatorDegree"], name
    n, d = to_si(pad(n, order + 1)), to_si(pad(d, order + 1))
    scale = d[0]
    return n / scale, d / scale


# ---------------------------------------------------------------------------------------------
# Controllable networks


def lagrange(nodes, t):
    weights = []
    for i in range(3):
        w = 1.0
        for j in range(3):
            if j != i:
                w *= (t - nodes[j]) / (nodes[i] - nodes[j])
        weights.append(w)
    return np.array(weights)


def quadratic_through(nodes, values):
    """Rows q0, q1, q2 (ascending powers of t) of the quadratics through (nodes[i], values[i])."""
    v = np.vander(np.array(nodes), 3, increasing=True)
    return np.linalg.solve(v, np.array(values))


class Family:
    """One controllable network for one source resistance: the three given responses in s',
    each as (numerator, denominator), at the clamped pot fractions of the law."""

    def __init__(self, name, spec, responses):
        self.name = name
        self.order = spec["order"]
        self.law = spec["law"]
        self.source = responses[0]["sourceOhms"]
        self.nodes = [law_t(self.law, r["control"]) for r in responses]
        for r, t in zip(responses, self.nodes):
            assert abs(t - r["potFraction"]) < 5e-4 * max(1.0, r["potFraction"]), (name, t, r["potFraction"])
        size = self.order + 1
        self.numerators, self.denominators = [], []
        for r in responses:
            n, d = zero_pole_gain(r["zerosHz"], r["polesHz"], r["gainsDb"]["1000"])
            assert len(n) - 1 == r["numeratorDegree"] and len(d) - 1 == r["denominatorDegree"], name
            self.numerators.append(pad(n, size))
            self.denominators.append(pad(d, size))
        self.responses = responses

    def interpolants(self, scales):
        n = quadratic_through(self.nodes, [s * v for s, v in zip(scales, self.numerators)])
        d = quadratic_through(self.nodes, [s * v for s, v in zip(scales, self.denominators)])
        return n, d

    def at(self, q, t):
        return q[0] + q[1] * t + q[2] * t * t


def scales_grounded_output(family):
    """Scales that make the interpolated numerator vanish at t = 0."""
    w0 = lagrange(family.nodes, 0.0)
    n = family.numerators
    a = np.stack([w0[1] * n[1], w0[2] * n[2]], axis=1)
    b = -w0[0] * n[0]
    norm = np.abs(b) + np.abs(a).sum(axis=1) + 1e-300
    solution, *_ = np.linalg.lstsq(a / norm[:, None], b / norm, rcond=None)
    residual = np.max(np.abs(a @ solution - b) / norm)
    return [1.0, solution[0], solution[1]], residual


def numerator_size(n):
    return n[np.nonzero(n)[0][-1]]


def scales_proportional_to_t(family):
    """Scales that make the numerator (fixed in shape) proportional to t."""
    sizes = [numerator_size(n) for n in family.numerators]
    return [t / family.nodes[0] * sizes[0] / size for t, size in zip(family.nodes, sizes)]


def response_surface(family, scales, controls, freqs):
    qn, qd = family.interpolants(scales)
    surface = []
    for a in controls:
        t = law_t(family.law, a)
        n, d = family.at(qn, t), family.at(qd, t)
        s = 1j * freqs / 1000.0
        surface.append(20.0 * np.log10(np.abs(evaluate(n, s) / evaluate(d, s))))
    return np.array(surface)


def scales_smoothest(family):
    """Scales that minimise the curvature of the dB response over the control travel."""
    controls = np.linspace(0.0, 1.0, 101)
    freqs = np.geomspace(20.0, 20000.0, 40)

    def roughness(x):
        surface = response_surface(family, [1.0, math.exp(x[0]), math.exp(x[1])], controls, freqs)
        second = np.diff(surface, 2, axis=0)
        return float(np.sum(second**2)) if np.all(np.isfinite(second)) else 1e30

    start = min(((roughness([a, b]), a, b) for a in np.linspace(-5, 5, 11) for b in np.linspace(-5, 5, 11)))
    best = minimize(roughness, [start[1], start[2]], method="Nelder-Mead", options={"xatol": 1e-9, "fatol": 1e-12, "maxiter": 4000})
    return [1.0, math.exp(best.x[0]), math.exp(best.x[1])]


def legs(pot, t):
    """The two pot legs (ohms) at pot fraction t, and the positive scale that clears the
    parallel resistor from the coefficients."""
    r = pot["resistance"]
    lower, upper = t * r, (1.0 - t) * r
    scale = 1.0
    if pot["lowerParallel"]:
        p = pot["lowerParallel"]
        scale = lower + p
        lower = lower * p / (lower + p)
    if pot["upperParallel"]:
        p = pot["upperParallel"]
        scale = upper + p
        upper = upper * p / (upper + p)
    upper += pot["upperSeries"]
    if not pot["upperLeg"]:
        upper = 0.0
    return lower, upper, scale


def leg_terms(pot, q):
    """alpha, beta, gamma, delta of every coefficient whose quadratic in t (times the clearing
    scale) is a row of q. gamma is kept at zero where the other three suffice."""
    samples = np.linspace(0.0, 1.0, 9)
    basis, targets = [], []
    for t in samples:
        lower, upper, scale = legs(pot, t)
        basis.append([1.0, lower, upper, lower * upper])
        targets.append([(q[0][k] + q[1][k] * t + q[2][k] * t * t) / scale for k in range(q.shape[1])])
    basis, targets = np.array(basis), np.array(targets)
    columns = [0, 1, 3] if pot["upperLeg"] else [0, 1]
    reduced = basis[:, columns]
    # Least squares on columns scaled to unity, to keep the leg products well conditioned.
    norms = np.abs(reduced).max(axis=0)
    solution, *_ = np.linalg.lstsq(reduced / norms, targets, rcond=None)
    solution = solution / norms[:, None]
    terms = np.zeros((q.shape[1], 4))
    for i, c in enumerate(columns):
        terms[:, c] = solution[i]
    # Terms whose whole contribution is rounding noise of the fit are exact zeros of the circuit
    # (the grounded numerator's constant terms, for instance).
    for k in range(terms.shape[0]):
        contributions = np.abs(basis * terms[k])
        size = np.abs(basis @ terms[k]).max()
        terms[k][contributions.max(axis=0) < 1e-12 * size] = 0.0
    fitted = basis @ terms.T
    error = np.max(np.abs(fitted - targets) / (np.abs(targets).max(axis=0) + 1e-300))
    assert error < 1e-9, ("leg form does not hold", error)
    return terms


def coefficients_from_terms(pot, terms, t):
    lower, upper, _ = legs(pot, t)
    return terms[:, 0] + terms[:, 1] * lower + terms[:, 2] * upper + terms[:, 3] * lower * upper


def linear_terms(family, scales):
    """A variable resistor: the numerator proportional to t, the denominator the least-squares
    line through the three scaled positions (relative to each coefficient's size)."""
    nodes = np.array(family.nodes)
    n = np.array([s * v for s, v in zip(scales, family.numerators)])
    d = np.array([s * v for s, v in zip(scales, family.denominators)])
    qn = np.zeros((3, n.shape[1]))
    qd = np.zeros((3, d.shape[1]))
    qn[1] = np.mean(n / nodes[:, None], axis=0)
    for k in range(d.shape[1]):
        weights = 1.0 / np.maximum(np.abs(d[:, k]), 1e-300)
        a = np.stack([np.ones(3), nodes], axis=1) * weights[:, None]
        line, *_ = np.linalg.lstsq(a, d[:, k] * weights, rcond=None)
        qd[0, k], qd[1, k] = line
    return qn, qd


class Fit:
    def __init__(self, name, spec, family, how):
        self.name = name
        self.spec = spec
        self.family = family
        self.how = how
        pot = spec["pot"]
        if how == "grounded":
            scales, residual = scales_grounded_output(family)
            assert residual < 1e-9, (name, residual)
            qn, qd = family.interpolants(scales)
            qn[0] = 0.0  # exactly grounded at t = 0
        elif how == "proportional":
            scales = scales_proportional_to_t(family)
            qn, qd = family.interpolants(scales)
            qn[0] = 0.0
        elif how == "linear":
            scales = scales_proportional_to_t(family)
            qn, qd = linear_terms(family, scales)
        else:
            scales = scales_smoothest(family)
            qn, qd = family.interpolants(scales)
        self.scales = scales
        self.qn, self.qd = qn, qd
        self.numerator_terms = leg_terms(pot, qn)
        self.denominator_terms = leg_terms(pot, qd)

    def rescale(self, factor):
        self.numerator_terms = self.numerator_terms * factor
        self.denominator_terms = self.denominator_terms * factor

    def polynomials(self, a):
        t = law_t(self.spec["law"], a)
        pot = self.spec["pot"]
        return coefficients_from_terms(pot, self.numerator_terms, t), coefficients_from_terms(pot, self.denominator_terms, t)


def check_fit(fit, problems):
    name = f"{fit.name} ({fit.family.source} ohms)"
    for r in fit.family.responses:
        n, d = fit.polynomials(r["control"])
        for hz, expected in r["gainsDb"].items():
            got = gain_db(n, d, float(hz))
            if abs(got - expected) > 0.02:
                problems.append(f"{name}: a = {r['control']}: {hz} Hz gives {got:.3f} dB, expected {expected}")
    previous = None
    for a in np.linspace(0.0, 1.0, 1001):
        n, d = fit.polynomials(a)
        top = np.nonzero(d)[0][-1]
        poles = np.roots(d[: top + 1][::-1])
        if np.max(poles.real) >= 0.0:
            problems.append(f"{name}: a pole in the right half-plane at a = {a:.3f}")
            break
        g = gain_db(n, d, 1000.0)
        if previous is not None and not (previous <= g <= previous + 3.0):
            problems.append(f"{name}: 1 kHz gain not monotone and smooth at a = {a:.3f} ({previous:.3f} -> {g:.3f} dB)")
            break
        previous = g


def fit_controllable(name, spec):
    by_source = {}
    for r in spec["responses"]:
        by_source.setdefault(r["sourceOhms"], []).append(r)
    pot = spec["pot"]
    fits = []
    for source, responses in by_source.items():
        family = Family(name, spec, responses)
        moving_zero = any(not np.allclose(family.numerators[0] / numerator_size(family.numerators[0]), n / numerator_size(n), rtol=1e-6) for n in family.numerators[1:])
        if not pot["upperLeg"]:
            how = "linear"
        elif source is None:
            how = "smoothest"
        elif moving_zero:
            how = "grounded"
        else:
            how = "proportional"
        fits.append(Fit(name, spec, family, how))
    # Both sources share one numerator: rescale the second family onto the first.
    for fit in fits[1:]:
        a, b = fits[0].numerator_terms.ravel(), fit.numerator_terms.ravel()
        factor = float(a @ b / (b @ b))
        fit.rescale(factor)
        mismatch = np.max(np.abs(fit.numerator_terms - fits[0].numerator_terms)) / np.max(np.abs(fits[0].numerator_terms))
        assert mismatch < 1e-3, (name, "numerators differ between sources", mismatch)
        fit.numerator_terms = fits[0].numerator_terms.copy()
    # Common SI scale: the denominator's constant term 1 at the middle position of the first source.
    for fit in fits:
        fit.numerator_terms = fit.numerator_terms * np.array([1.0 / W**k for k in range(spec["order"] + 1)])[:, None]
        fit.denominator_terms = fit.denominator_terms * np.array([1.0 / W**k for k in range(spec["order"] + 1)])[:, None]
    _, d_mid = fits[0].polynomials(0.5)
    for fit in fits:
        fit.rescale(1.0 / d_mid[0])
    return fits


def check_fit_si(fit, problems):
    """The checks on the SI coefficients (s in rad/s): rescale to s' and reuse check_fit."""
    order = fit.spec["order"]
    to_prime = np.array([W**k for k in range(order + 1)])

    class View:
        pass

    view = View()
    view.name, view.family = fit.name, fit.family
    view.polynomials = lambda a: tuple(p * to_prime for p in fit.polynomials(a))
    check_fit(view, problems)


# ---------------------------------------------------------------------------------------------
# Output


def identifier(name):
    return name[0].lower() + name[1:]


def number(x):
    if x == 0.0:
        return "0.0"
    return repr(float(x))


def array_text(values):
    return "{ " + ", ".join(number(v) for v in values) + " }"


def write_outputs(fixed, controllable, data):
    header = [
        f"// Generated by tools/preamp/networks.py ({COMMAND}); do not edit.",
        "#pragma once",
        "",
        '#include "Source/amp/PreampNetworkDesign.h"',
        "",
        "namespace Ostrum::PreampNetworkData",
        "{",
        "",
    ]
    source = [
        f"// Generated by tools/preamp/networks.py ({COMMAND}); do not edit.",
        '#include "Source/amp/generated/PreampNetworkData.h"',
        "",
        "namespace Ostrum::PreampNetworkData",
        "{",
        "",
    ]
    for name, (n, d) in fixed.items():
        size = len(d)
        header.append(f"extern const FixedNetworkDesign {identifier(name)};")
        source.append(f"static const double {identifier(name)}Denominator[{size}] = {array_text(d)};")
        source.append(f"static const double {identifier(name)}Numerator[{size}] = {array_text(n)};")
        source.append(f"const FixedNetworkDesign {identifier(name)} = {{ {size - 1}, {identifier(name)}Denominator, {identifier(name)}Numerator }};")
        source.append("")
    kinds = {"slowStart": "slowStartCurve", "twoSegment": "twoSegmentCurve", "linear": "linearCurve"}
    for name, fits in controllable.items():
        spec = data["controllable"][name]
        pot, law = spec["pot"], spec["law"]
        size = spec["order"] + 1
        header.append(f"extern const PotNetworkDesign {identifier(name)};")
        tables = []
        for i, fit in enumerate(fits):
            for part, terms in (("Denominator", fit.denominator_terms), ("Numerator", fit.numerator_terms)):
                rows = ", ".join("{ " + ", ".join(number(v) for v in row) + " }" for row in terms)
                source.append(f"static const PotCoefficient {identifier(name)}{part}{i}[{size}] = {{ {rows} }};")
            tables.append(fit)
        sources = [f.family.source if f.family.source is not None else 0.0 for f in fits]
        second = 1 if len(fits) > 1 else 0
        shape = law.get("shape", 0.0)
        source.append(
            f"const PotNetworkDesign {identifier(name)} = {{ {spec['order']}, {{ {kinds[law['kind']]}, {number(shape)}f }}, "
            f"{{ {number(pot['resistance'])}, {number(pot['lowerParallel'] or 0.0)}, {number(pot['upperParallel'] or 0.0)}, "
            f"{number(pot['upperSeries'])}, {'true' if pot['upperLeg'] else 'false'} }}, {len(fits)}, "
            f"{{ {number(sources[0])}, {number(sources[second])} }}, "
            f"{{ {identifier(name)}Denominator0, {identifier(name)}Denominator{second} }}, "
            f"{{ {identifier(name)}Numerator0, {identifier(name)}Numerator{second} }} }};"
        )
        source.append("")
    header += ["", "} // namespace Ostrum::PreampNetworkData", ""]
    source += ["} // namespace Ostrum::PreampNetworkData", ""]
    os.makedirs(OUT_DIR, exist_ok=True)
    with open(os.path.join(OUT_DIR, "PreampNetworkData.h"), "w") as f:
        f.write("\n".join(header))
    with open(os.path.join(OUT_DIR, "PreampNetworkData.cpp"), "w") as f:
        f.write("\n".join(source))


def main():
    with open(os.path.join(HERE, "networks.json")) as f:
        data = json.load(f)
    fixed = {name: fixed_network(name, spec) for name, spec in data["fixed"].items()}
    controllable = {name: fit_controllable(name, spec) for name, spec in data["controllable"].items()}
    problems = []
    for name, fits in controllable.items():
        for fit in fits:
            check_fit_si(fit, problems)
            print(f"{name:16s} source {fit.family.source}: {fit.how}, scales {', '.join(f'{s:.6g}' for s in fit.scales)}")
    if problems:
        print("\n".join(problems))
        sys.exit(1)
    if "--check" not in sys.argv:
        write_outputs(fixed, controllable, data)
    print(f"{len(fixed)} fixed and {len(controllable)} controllable networks ok")


if __name__ == "__main__":
    main()
