#pragma once

// The roots of a real polynomial, for designs that need a filter's poles and zeros rather than
// its coefficients (SectionCascade.h). An analog circuit's polynomial has roots spread over
// decades (a coupling pole at 0.06 Hz beside a treble pole at 20 kHz), which is where a single
// high-order digital polynomial loses its precision; its roots, found from the analog
// coefficients, keep theirs.
//
// The search is the Aberth-Ehrlich iteration (all roots at once, cubic convergence), started on
// the circles of the coefficients' Newton polygon, whose radii already follow the decades the
// roots lie on, or from the roots of a previous search when the polynomial has only moved a
// little (a knob's glide): then a step or two suffices. It allocates nothing and takes a bounded
// number of steps, so it may run on the audio thread.

#include <complex>

namespace Ostrum
{

/** The largest degree findPolynomialRoots takes. */
constexpr int maximumRootDegree = 15;

/** The roots of c[0] + c[1] x + ... + c[degree] x^degree (real coefficients, c[degree] not 0,
    c[0] not 0, 1 <= degree <= maximumRootDegree) into roots[0 .. degree). With warm set, roots
    holds the starts (the roots of a nearby polynomial of the same degree). The result is
    conjugate-symmetric: a real root has an imaginary part of exactly 0, a complex one is followed
    by its exact conjugate. Returns true when every root settled to within rounding; false for a
    polynomial outside that description, a root that is not finite, or a search that did not
    settle within its bound of steps, where the roots hold the last iterates (a root of several
    multiplicities converges slowly and may end a few digits short). */
bool findPolynomialRoots(const double* c, int degree, std::complex<double>* roots, bool warm) noexcept;

} // namespace Ostrum
