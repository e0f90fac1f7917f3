"""Symbolic nodal analysis of passive RC networks.

A network is a list of elements (node a, node b, kind, value): kind "R" (value in ohms) or "C"
(value in farads). Values are sympy expressions: exact rationals for fixed parts, symbols (or sums
and products of symbols) for the pot segments. Node "in" is driven by an ideal voltage source,
node "0" is ground.

transfer(elements, out) gives H(s) = V(out) / V(in) as two lists of coefficients, ascending
powers of s, each a polynomial in the symbols. The scale is the one nodal analysis yields once
every conductance 1/R is cleared by multiplying with the product of all resistances: every
coefficient is then a sum of products of resistances and capacitances, and numerator and
denominator share that scale. (The nodal determinant is linear in each element's admittance, so
clearing the conductances leaves polynomials exactly.)
"""

import sympy as sp

S = sp.Symbol("s")


def _nodal_matrix(elements):
    nodes = sorted({n for e in elements for n in e[:2]} - {"0", "in"})
    index = {n: i for i, n in enumerate(nodes)}
    size = len(nodes)
    y = sp.zeros(size, size)
    source = sp.zeros(size, 1)
    conductances, resistances = [], []
    for k, (a, b, kind, value) in enumerate(elements):
        if kind == "R":
            admittance = sp.Symbol("g%d" % k)
            conductances.append(admittance)
            resistances.append(sp.sympify(value))
        elif kind == "C":
            admittance = S * sp.sympify(value)
        else:
            raise ValueError("unknown element kind %r" % kind)
        for p, q in ((a, b), (b, a)):
            if p in index:
                y[index[p], index[p]] += admittance
                if q in index:
                    y[index[p], index[q]] -= admittance
                elif q == "in":
                    source[index[p]] += admittance
    return y, source, index, conductances, resistances


def _cleared(determinant, conductances, resistances):
    """The determinant times the product of all resistances, as coefficients in s."""
    poly = sp.Poly(sp.expand(determinant), *(conductances + [S]))
    by_power = {}
    for monomial, constant in poly.terms():
        powers, s_power = monomial[:-1], monomial[-1]
        if any(p > 1 for p in powers):
            raise ValueError("nodal determinant is not linear in an admittance")
        term = constant
        for p, r in zip(powers, resistances):
            if p == 0:
                term *= r
        by_power[s_power] = by_power.get(s_power, 0) + term
    top = max(by_power) if by_power else 0
    return [sp.expand(by_power.get(k, 0)) for k in range(top + 1)]


def transfer(elements, out):
    y, source, index, conductances, resistances = _nodal_matrix(elements)
    if out not in index:
        raise ValueError("output node %r is not in the network" % out)
    denominator = _cleared(y.det(method="berkowitz"), conductances, resistances)
    y_out = y.copy()
    y_out[:, index[out]] = source
    numerator = _cleared(y_out.det(method="berkowitz"), conductances, resistances)
    order = max(len(numerator), len(denominator)) - 1
    numerator += [sp.Integer(0)] * (order + 1 - len(numerator))
    denominator += [sp.Integer(0)] * (order + 1 - len(denominator))
    return numerator, denominator


def response_db(numerator, denominator, values, hz):
    """|H(j 2 pi f)| in dB with the symbols replaced by values (a dict)."""
    import cmath
    import math
    s = 2j * math.pi * hz
    num = sum(complex(sp.N(c.subs(values))) * s ** k for k, c in enumerate(numerator))
    den = sum(complex(sp.N(c.subs(values))) * s ** k for k, c in enumerate(denominator))
    return 20.0 * math.log10(abs(num / den))
