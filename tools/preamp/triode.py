"""The valve physics behind the preamplifier curve tables.

A triode's cathode emits the space-charge-limited current of a Child-Langmuir law in the
effective control voltage Vgk + Vpk / mu,

    Ik = G * max(0, Vgk + Vpk / mu) ** gamma,

with a hard cut-off where the effective voltage reaches zero. When the grid is driven positive
the cathode current divides between grid and plate: electrons that the plate cannot draw past
the positive grid return to it. The plate's share falls to zero once the plate voltage drops
below a line r * Vgk - c and rises smoothly above it,

    share = 1 - exp(-z^2),  z = max(0, (Vpk - r Vgk + c) / w),

so that Ip = Ik * share and the grid takes the rest. On a stage's load line this turns the
plate current of an overdriven grid back towards zero, the fold-back of a grid-blocked stage.

The circuits here solve that valve in its stage:

  * load_line_plate_current: the plate current of a stage whose plate works into its Thevenin
    load (Vpk = Vth - Rth Ip) as a function of Vgk;
  * follower: the cathode voltage of a DC-coupled cathode follower whose grid is driven from a
    plate through that plate's load resistor, with its own grid current;
  * Stage: a whole memoryless stage (source resistance and grid current at the input, an
    unbypassed cathode resistor, a bootstrapped grid leak, a plate load and an optional
    follower), as the output voltage for each input voltage.

Every solve is a bisection on a monotone residual, vectorised over the arguments, so the result
does not depend on starting guesses and is the same on every run.
"""

import numpy as np
from scipy.interpolate import CubicSpline

# The quadratic grid-current law of the stage engine: k d^2 up to 5 V, its tangent beyond.
GRID_K = 2.152147111422227e-4
# The polynomial law of the low-mu stages: 7.693e-6 x^2 + 3.88e-4 x.
GRID_A, GRID_B = 7.693e-6, 3.88e-4


class Tube:
    """softness 0 gives the hard cut-off; a positive softness K rounds it into the exponential
    toe of a real cathode, ln(1 + exp(K e)) / K in place of max(0, e), which never quite reaches
    zero (used where a curve need not end in exact silence)."""

    def __init__(self, G, mu, gamma, r, c, w, softness=0.0):
        self.G, self.mu, self.gamma, self.r, self.c, self.w, self.softness = G, mu, gamma, r, c, w, softness

    def cathode(self, vgk, vpk):
        e = vgk + vpk / self.mu
        if self.softness > 0.0:
            return self.G * (np.logaddexp(0.0, self.softness * e) / self.softness) ** self.gamma
        return self.G * np.maximum(0.0, e) ** self.gamma

    def share(self, vgk, vpk):
        z = np.maximum(0.0, (vpk - self.r * vgk + self.c) / self.w)
        return -np.expm1(-z * z)

    def plate(self, vgk, vpk):
        return self.cathode(vgk, vpk) * self.share(vgk, vpk)

    def with_(self, **changes):
        values = dict(G=self.G, mu=self.mu, gamma=self.gamma, r=self.r, c=self.c, w=self.w, softness=self.softness)
        values.update(changes)
        return Tube(**values)


def solve_rising(residual, low, high, tolerance=1e-13, iterations=200):
    """The root of a residual that rises from low to high, element by element: regula falsi with
    the Illinois correction, which keeps a bracket like bisection but converges superlinearly.
    Where three steps have not halved an element's bracket (a residual that carries the rounding
    of an inner solve, say), the next step bisects it, so no element takes more than about three
    times the steps of bisection. An element whose residual does not change sign over the
    bracket gets the nearer end."""
    a = np.array(low, dtype=float)
    b = np.array(high, dtype=float)
    fa, fb = residual(a), residual(b)
    above, below = fa >= 0.0, fb <= 0.0
    side = np.zeros_like(a)
    width = b - a
    for step in range(iterations):
        # Relative to the root, but no finer than 1e-20 (volts or amperes): a root at zero, the
        # current of a valve far beyond cut-off, settles too.
        settled = (b - a <= tolerance * (np.abs(a) + np.abs(b)) + 1e-20) | (fa >= 0.0) | (fb <= 0.0)
        if np.all(settled):
            break
        span = fb - fa
        c = np.where(span > 0.0, b - fb * (b - a) / np.where(span > 0.0, span, 1.0), 0.5 * (a + b))
        if step % 3 == 2:
            c = np.where(b - a > 0.5 * width, 0.5 * (a + b), c)
            width = b - a
        c = np.where((c > a) & (c < b), c, 0.5 * (a + b))
        fc = residual(c)
        upper = fc > 0.0
        fa = np.where(upper & (side == 1.0), 0.5 * fa, fa)
        fb = np.where(~upper & (side == -1.0), 0.5 * fb, fb)
        b, fb = np.where(upper, c, b), np.where(upper, fc, fb)
        a, fa = np.where(upper, a, c), np.where(upper, fa, fc)
        side = np.where(upper, 1.0, -1.0)
    root = np.where(fa == 0.0, a, np.where(fb == 0.0, b, 0.5 * (a + b)))
    return np.where(above, np.array(low, dtype=float) + 0.0 * root, np.where(below, np.array(high, dtype=float) + 0.0 * root, root))


def load_line_plate_current(tube, vgk, Vth, Rth):
    vgk = np.asarray(vgk, dtype=float)
    return solve_rising(lambda ip: ip - tube.plate(vgk, Vth - Rth * ip), np.zeros_like(vgk), np.full_like(vgk, Vth / Rth))


def quadratic_grid_current(x):
    return np.where(x <= 0.0, 0.0, np.where(x < 5.0, GRID_K * x * x, 10.0 * GRID_K * (x - 5.0) + 25.0 * GRID_K))


def polynomial_grid_current(x):
    return np.where(x <= 0.0, 0.0, GRID_A * x * x + GRID_B * x)


class Follower:
    """A cathode follower with its grid at the plate node of the valve before it, its own plate at
    plate_supply and its cathode resistor to ground; its grid current (the quadratic law) flows to
    the cathode. When it runs out of plate voltage its grid takes over, which clamps the output.
    Its output depends on the grid voltage alone, so it is solved once on a fine grid of grid
    voltages and used through the cubic spline through them."""

    def __init__(self, tube, plate_supply, cathode_resistor, top):
        grid = np.linspace(-1.0, top, int(top * 10.0) + 12)
        residual = lambda vk: vk / cathode_resistor - tube.cathode(grid - vk, np.maximum(plate_supply - vk, 0.0)) - quadratic_grid_current(grid - vk)
        out = solve_rising(residual, np.minimum(grid, 0.0) - 1.0, np.maximum(grid, plate_supply) + 1.0)
        self.curve = CubicSpline(grid, out)

    def __call__(self, vgrid):
        return self.curve(vgrid)

    def grid_current(self, vgrid):
        return quadratic_grid_current(vgrid - self.curve(vgrid))


def degenerated_current(tube, vgk, vpk, resistor):
    """The plate current of a valve whose cathode has an unbypassed resistor in series beneath the
    node that vgk and vpk are measured from: the current lowers the valve's own grid-to-cathode
    and plate-to-cathode voltages by I R."""
    vgk = np.asarray(vgk, dtype=float)
    vpk = np.broadcast_to(np.asarray(vpk, dtype=float), vgk.shape)
    if resistor <= 0.0:
        return tube.plate(vgk, np.maximum(vpk, 0.0))
    top = np.maximum(vpk, 0.0) / resistor + 1e-9
    return solve_rising(lambda i: i - tube.plate(vgk - resistor * i, np.maximum(vpk - resistor * i, 0.0)), np.zeros_like(vgk), top)


class DrivenFollower:
    """A gain valve whose plate drives a DC-coupled cathode follower: the plate node, fed from its
    supply through the plate load, also supplies the follower's grid current. For a grid-to-cathode
    voltage of the gain valve (its cathode held at `cathode`), returns the gain valve's plate
    current, the follower's output and the plate voltage."""

    def __init__(self, tube, supply, plate_load, cathode, follower, degeneration=0.0):
        self.tube, self.supply, self.plate_load, self.cathode, self.follower = tube, supply, plate_load, cathode, follower
        self.degeneration = degeneration

    def solve(self, vgk):
        vgk = np.asarray(vgk, dtype=float)
        current = lambda vp: degenerated_current(self.tube, vgk, vp - self.cathode, self.degeneration)
        residual = lambda vp: current(vp) + self.follower.grid_current(vp) - (self.supply - vp) / self.plate_load
        vp = solve_rising(residual, np.full_like(vgk, self.cathode), np.full_like(vgk, self.supply))
        return current(vp), self.follower(vp), vp


class StackedPair:
    """A gain valve whose plate load is a second valve stacked on it (the totem-pole pair): the upper
    valve's grid sits on the lower valve's plate, its cathode resistor joins the two, and the
    output is taken at the upper cathode. Both valves carry the same current, so the upper one
    turns the plate current into the output voltage supply - mu ((I / G)^(1 / gamma) + I Rk)."""

    def __init__(self, tube, supply, cathode, upper_tube, upper_resistor, degeneration=0.0):
        self.tube, self.supply, self.cathode = tube, supply, cathode
        self.upper_tube, self.upper_resistor, self.degeneration = upper_tube, upper_resistor, degeneration

    def output_for(self, current):
        t = self.upper_tube
        return self.supply - t.mu * ((np.maximum(current, 0.0) / t.G) ** (1.0 / t.gamma) + current * self.upper_resistor)

    def solve(self, vgk):
        vgk = np.asarray(vgk, dtype=float)

        def lower_plate(current):
            return np.maximum(self.output_for(current) - current * self.upper_resistor - self.cathode, 0.0)

        # The current at which the lower valve's plate reaches its cathode bounds the solution.
        top = solve_rising(lambda i: -lower_plate(i) + 1e-12 * i, np.zeros_like(vgk), np.full_like(vgk, 1.0))
        rd = self.degeneration
        current = solve_rising(lambda i: i - self.tube.plate(vgk - rd * i, np.maximum(lower_plate(i) - rd * i, 0.0)), np.zeros_like(vgk), top)
        return current, self.output_for(current), self.output_for(current) - current * self.upper_resistor


class Stage:
    """A memoryless valve stage: the input u through the source resistance to the grid, with the
    grid's current and an optional grid leak to the cathode (a bootstrapped follower); the
    unbypassed cathode resistor to ground (or to a bias voltage, cathode_return); the plate load
    to the supply (None: the plate sits at the supply); and an optional Follower driven from the
    plate. The output is the plate, the cathode or the follower's cathode."""

    def __init__(self, tube, supply, plate_load, cathode_resistor, source, grid_law="G1", leak=None, output="plate", follower=None, cathode_return=0.0):
        self.tube, self.supply, self.plate_load, self.cathode_resistor = tube, supply, plate_load, cathode_resistor
        self.cathode_return = cathode_return
        self.source, self.grid_law, self.leak, self.output, self.follower = source, grid_law, leak, output, follower

    def grid_current(self, x):
        return quadratic_grid_current(x) if self.grid_law == "G1" else polynomial_grid_current(x)

    def _grid(self, u, vk):
        """Grid-to-cathode voltage x from u - (Vk + x) = Rs (Ig(x) + x / Rl), in closed form on
        each branch of the grid law."""
        d = np.asarray(u - vk, dtype=float)
        Rs = self.source
        b = 1.0 + (0.0 if self.leak is None else Rs / self.leak)
        if self.grid_law == "G1":
            a = Rs * GRID_K
            knee = 5.0 * b + 25.0 * a  # d at which x reaches 5 V
            quadratic = (np.sqrt(b * b + 4.0 * a * np.maximum(d, 0.0)) - b) / (2.0 * a)
            line = (d + 25.0 * a) / (b + 10.0 * a)
            return np.where(d <= 0.0, d / b, np.where(d < knee, quadratic, line))
        a = Rs * GRID_A
        p = b + Rs * GRID_B
        return np.where(d <= 0.0, d / b, (np.sqrt(p * p + 4.0 * a * np.maximum(d, 0.0)) - p) / (2.0 * a))

    def _plate(self, x, vk):
        """Plate voltage from (B - Vp) / Ra = Ip + the follower's grid current, rising in Vp."""
        vk = np.asarray(vk, dtype=float)
        if self.plate_load is None:
            return np.full_like(vk, self.supply)

        def residual(vp):
            drawn = self.follower.grid_current(vp) if self.follower else 0.0
            return self.tube.plate(x, np.maximum(vp - vk, 0.0)) + drawn - (self.supply - vp) / self.plate_load

        return solve_rising(residual, vk, np.full_like(vk, self.supply))

    def solve(self, u):
        """The cathode, grid-to-cathode and plate voltages for the inputs u."""
        u = np.asarray(u, dtype=float)

        def currents(vk):
            x = self._grid(u, vk)
            vp = self._plate(x, vk)
            ip = self.tube.plate(x, np.maximum(vp - vk, 0.0))
            ig = self.grid_current(x) + (0.0 if self.leak is None else x / self.leak)
            return x, vp, ip + ig

        vk = solve_rising(lambda vk: vk - self.cathode_return - self.cathode_resistor * currents(vk)[2], np.minimum(u, 0.0) - 1.0, np.full_like(u, self.supply) + np.abs(u))
        x, vp, _ = currents(vk)
        return vk, x, vp

    def transfer(self, u):
        vk, x, vp = self.solve(u)
        if self.output == "cathode":
            return vk
        if self.output == "follower":
            return self.follower(vp)
        return vp
