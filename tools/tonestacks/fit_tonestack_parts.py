#!/usr/bin/env python3
"""Fits the fixed parts of the tonestack networks whose part values are not known exactly.

For these circuits the topology and the pots are known, but not every capacitor and fixed
resistor. The response tables of the circuit description (every knob at 0.5, and each knob at
its ends) are the measurements: this script solves each network numerically (nodal analysis at
the table's frequencies) and adjusts the free parts, in log scale within plausible ranges, by
least squares from a fixed start and seeded random starts, each then moved to the smallest
largest deviation (the measure the tables are checked by). It prints each model's parts and the
largest deviation from the tables; derive_tonestacks.py holds the parts it found (to five
digits, or the standard value a fit lands on) and checks the derived polynomials against the
tables at that deviation.

Usage:
    python3 tools/tonestacks/fit_tonestack_parts.py DESCRIPTION.md [model ...]

Deterministic (seeded); about a minute per model.
"""

import os
import sys

import numpy as np
from scipy.optimize import least_squares, minimize

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import derive_tonestacks as D  # noqa: E402


def response_db(elements, out, hz):
    """|V(out) / V(in)| in dB at each frequency; elements as in network_solver, values floats."""
    nodes = sorted({n for e in elements for n in e[:2]} - {"0", "in"})
    index = {n: i for i, n in enumerate(nodes)}
    s = 2j * np.pi * np.asarray(hz, dtype=float)
    y = np.zeros((len(s), len(nodes), len(nodes)), complex)
    source = np.zeros((len(s), len(nodes)), complex)
    for a, b, kind, value in elements:
        admittance = np.full(len(s), 1.0 / value) if kind == "R" else s * value
        for p, q in ((a, b), (b, a)):
            if p in index:
                y[:, index[p], index[p]] += admittance
                if q in index:
                    y[:, index[p], index[q]] -= admittance
                elif q == "in":
                    source[:, index[p]] += admittance
    v = np.linalg.solve(y, source[..., None])[..., 0]
    return 20.0 * np.log10(np.abs(v[:, index[out]]))


def three_knob(p, v, src="in"):
    return [(src, "A", "C", p["C1"]), ("A", "O", "R", v[1]), ("O", "X", "R", v[0]), (src, "Y", "R", p["R4"]),
            ("Y", "X", "C", p["C2"]), ("Y", "Z", "C", p["C3"]), ("X", "Z", "R", v[3]), ("Z", "0", "R", v[2])]


HIWATT_PUBLISHED = dict(R1=100e3, C1=47e-9, R2=220e3, C4=220e-12, R3=22e3, C5=1e-9, C3=47e-9)

# Each fit: the derive_tonestacks model it belongs to (for the knob laws, the controls and the
# tables), the output node, the network in the free parts p and the model's variables v, and the
# free parts with (start, lower, upper).
FITS = {
    # The Diezel's capacitors, slope resistor, source resistance and the network's return to
    # ground are standard values; only the shunt behind the driving stage and the next grid's
    # load are fitted.
    "diezelHerbertCh2": ("W", lambda p, v: [("in", "S", "R", 150e3), ("S", "0", "R", p["Rg"]), ("S", "D", "C", 220e-9), ("D", "0", "R", 470e3)]
                         + three_knob(dict(C1=560e-12, C2=22e-9, C3=22e-9, R4=39e3), v, "D")
                         + [("O", "W", "R", v[5]), ("W", "0", "R", v[4]), ("W", "0", "R", p["RL"])],
                         dict(Rg=(10e3, 1e2, 1e7), RL=(1e6, 1e4, 1e9))),
    "driftwoodPurpleNightmareClean": ("out", lambda p, v: three_knob(p, v) + [("Y", "0", "R", p["RY"]), ("O", "out", "R", v[5]), ("out", "0", "R", v[4])],
                                      dict(C1=(250e-12, 20e-12, 2e-9), C2=(22e-9, 1e-9, 1e-6), C3=(22e-9, 1e-9, 1e-6), R4=(100e3, 1e3, 3e5),
                                           RY=(1e6, 1e3, 1e10))),
    "fenderHotRodDeville": ("O", lambda p, v: [("in", "S", "R", p["Rs"])]
                            + three_knob(p, [v[0], v[1], v[2], v[3] + p["Rb"]], "S")
                            + [("Y", "0", "R", p["RY"]), ("X", "0", "C", p["Cx"]), ("O", "0", "R", p["RL"])],
                            dict(C1=(250e-12, 20e-12, 2e-9), C2=(100e-9, 1e-9, 1e-6), C3=(22e-9, 1e-9, 1e-6), R4=(125e3, 1e3, 3e5),
                                 Cx=(1e-9, 1e-13, 1e-5), RL=(1e6, 1e4, 1e9), Rs=(14e3, 1, 2e5), Rb=(1.8e3, 1, 1e6), RY=(300e3, 1e3, 1e10))),
    # The Hiwatt's tone circuit with its published parts; only C2 (published 1 nF) is fitted.
    "hiwattCustom100DR103": ("W", lambda p, v: D.hiwatt_network(dict(HIWATT_PUBLISHED, C2=p["C2"]), *v),
                             dict(C2=(1e-9, 1e-10, 1e-8))),
}


def smallest_largest(residuals, x, lo, hi):
    """Moves a least-squares solution to the smallest largest deviation, the measure the tables
    are checked by: first the eighth-power sum (fourth powers as least-squares residuals), then
    the exact minimax form (the bound t on every deviation as one more variable, minimised by
    SLSQP). Keeps whichever step improves the largest deviation."""
    def worst(y):
        return float(np.max(np.abs(residuals(y))))

    try:
        y = least_squares(lambda y: 1e3 * residuals(y) ** 4, x, bounds=(lo, hi), max_nfev=2000).x
        if worst(y) < worst(x):
            x = y
    except ValueError:
        pass
    z = np.append(x, worst(x))
    bounds = list(zip(lo, hi)) + [(0.0, None)]
    constraints = [{"type": "ineq", "fun": lambda z: z[-1] - residuals(z[:-1])},
                   {"type": "ineq", "fun": lambda z: z[-1] + residuals(z[:-1])}]
    result = minimize(lambda z: z[-1], z, bounds=bounds, constraints=constraints, method="SLSQP", options=dict(maxiter=300, ftol=1e-9))
    if np.all(np.isfinite(result.x)) and worst(result.x[:-1]) < worst(x):
        x = result.x[:-1]
    return x


def fit(model, tables, starts=10, seed=1):
    out, network, free = FITS[model.name]
    middle, reach = tables[0][model.table], tables[1][model.table]
    names = sorted(free)
    x0 = np.log([free[k][0] for k in names])
    lo, hi = np.log([free[k][1] for k in names]), np.log([free[k][2] for k in names])
    base = {c: 0.5 for c in model.controls}
    settings = [(base, D.FREQUENCIES, middle)]
    for control, (low, high) in sorted(reach.items()):
        for position, want in ((0.0, low), (1.0, high)):
            setting = dict(base)
            setting[control] = position
            settings.append((setting, [D.REACH_FREQUENCY[control]], [want]))
    knobs = [[float(x) for x in model.knobs(s)] for s, _, _ in settings]

    def residuals(logp):
        p = dict(zip(names, np.exp(logp)))
        return np.concatenate([response_db(network(p, v), out, hz) - np.array(want) for v, (_, hz, want) in zip(knobs, settings)])

    rng = np.random.RandomState(seed)
    best = None
    for k in range(starts):
        start = x0 if k == 0 else rng.uniform(lo, hi)
        x = smallest_largest(residuals, least_squares(residuals, start, bounds=(lo, hi), max_nfev=3000).x, lo, hi)
        worst = float(np.max(np.abs(residuals(x))))
        if best is None or worst < best[0]:
            best = (worst, dict(zip(names, np.exp(x))))
    return best


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        tables = D.response_tables(f.read().split("\n"))
    wanted = argv[2:] or sorted(FITS)
    for model in D.models():
        if model.name in FITS and model.name in wanted:
            worst, parts = fit(model, tables)
            print("%s: largest deviation %.3f dB" % (model.name, worst))
            for name, value in sorted(parts.items()):
                print("  %s = %.5g" % (name, value))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
