"""Physical model of a guitar loudspeaker in its cabinet, picked up by a close microphone.

The loudspeaker is a baffled cone of radius `cone_radius` in the plane z = 0. Its surface velocity
is the rigid motion of the voice coil (suspension resonance raised by the box, voice-coil
inductance, the decoupling of the coil former) times a cone distribution: the dust cap moves with
the coil, the paper cone carries a bending wave that starts at the coil, loses energy on its way
out (more at high frequencies) and is partly reflected by the surround; where outgoing and
reflected waves meet in phase the cone breaks up into its resonances. Two weak asymmetric modes
make the cone differ a little around its circumference.

The pressure at the microphone is the Rayleigh integral of that velocity over the cone, taken
element by element, so the near field, the path lengths and the interference between the coil
region and the outer cone all follow from the geometry. The microphone is a dynamic cardioid: for
every element its output is the pressure plus the pressure gradient along its axis (the gradient
of each element's spherical wave carries the proximity effect), weighted by the capsule's own
high-frequency directivity; the capsule response itself (low cut, presence peak, top roll-off)
follows. Cabinet effects are the box modes (closed back), the rear wave that reaches the front
around an open back, and the other loudspeakers of the cabinet.

The result for a microphone position is a complex transfer function; responses are written as
its minimum-phase impulse response, delayed by the acoustic path where the cabinet stage does not
add that delay itself. Everything is deterministic: no random numbers are drawn.
"""

from dataclasses import dataclass, field

import numpy as np
from scipy.special import j1

SPEED_OF_SOUND = 343.1


@dataclass
class Voicing:
    """One loudspeaker in one cabinet."""

    name: str
    cone_radius: float = 0.121  # m, the radiating cone up to the middle of the surround
    dust_cap_radius: float = 0.025  # m, moves with the voice coil
    # Rigid motion: suspension resonance (with the box's air spring), inductance, coil former.
    resonance_hz: float = 95.0
    resonance_q: float = 1.1
    inductance_corner_hz: float = 6000.0
    decoupling_hz: float = 6300.0
    decoupling_q: float = 1.0
    # Break-up resonances of the cone as the coil sees them: (frequency Hz, gain dB, Q).
    breakup_peaks: tuple = ((2400.0, 6.0, 2.0), (3600.0, 4.0, 3.0))
    # Bending wave on the cone: phase speed at 1 kHz, loss factor and its growth with frequency,
    # reflection at the surround.
    bending_speed: float = 250.0  # m/s at 1 kHz, growing with the square root of frequency
    # Below the ring frequency the curved cone is stiff and moves as a whole; bending takes over
    # above it.
    ring_frequency_hz: float = 1500.0
    loss_factor: float = 0.3
    loss_corner_hz: float = 1500.0
    edge_reflection: float = 0.55
    # Asymmetric modes: (order, relative strength, orientation in radians, centre frequency Hz)
    asymmetric_modes: tuple = ((1, 0.22, 0.6, 2600.0), (2, 0.18, 1.9, 3800.0))
    # Box modes of a closed cabinet: (frequency Hz, Q, depth 0..1) of the dips they put into the
    # cone's motion; peaks use a negative depth.
    box_modes: tuple = ()
    # Open back: the rear wave travels this far around the cabinet to the front (0: closed).
    rear_path: float = 0.0
    # Other loudspeakers of the cabinet: centres (x, y) in metres relative to this one.
    neighbours: tuple = ()
    # Microphone.
    capsule_radius: float = 0.02
    mic_low_cut_hz: float = 250.0
    mic_low_cut_q: float = 0.7
    presence_hz: float = 5000.0
    presence_db: float = 5.0
    presence_q: float = 1.4
    mic_top_hz: float = 11000.0


def second_order_high_pass(s, w0, q):
    return s * s / (s * s + s * w0 / q + w0 * w0)


def second_order_low_pass(s, w0, q):
    return w0 * w0 / (s * s + s * w0 / q + w0 * w0)


def peaking(s, w0, gain_db, q):
    """A peaking section in the s-domain: gain at w0, unity far from it."""
    a = 10.0 ** (gain_db / 40.0)
    return (s * s + s * (w0 * a / q) + w0 * w0) / (s * s + s * (w0 / (a * q)) + w0 * w0)


def rigid_motion(v: Voicing, f):
    """The coil's motion as it shows in the radiated pressure (velocity times j omega)."""
    s = 2j * np.pi * f
    h = second_order_high_pass(s, 2 * np.pi * v.resonance_hz, v.resonance_q)
    h = h / (1.0 + s / (2 * np.pi * v.inductance_corner_hz))
    h = h * second_order_low_pass(s, 2 * np.pi * v.decoupling_hz, v.decoupling_q)
    for hz, gain_db, q in v.breakup_peaks:
        h = h * peaking(s, 2 * np.pi * hz, gain_db, q)
    for hz, q, depth in v.box_modes:
        w0 = 2 * np.pi * hz
        h = h * (1.0 - depth * (s * w0 / q) / (s * s + s * w0 / q + w0 * w0))
    return h


def microphone_response(v: Voicing, f):
    """The capsule's own response on axis in the far field."""
    s = 2j * np.pi * f
    h = second_order_high_pass(s, 2 * np.pi * v.mic_low_cut_hz, v.mic_low_cut_q)
    h = h * peaking(s, 2 * np.pi * v.presence_hz, v.presence_db, v.presence_q)
    h = h * second_order_low_pass(s, 2 * np.pi * v.mic_top_hz, 0.75)
    return h


def radial_distribution(v: Voicing, f, rho):
    """Cone velocity relative to the coil's, for frequencies f (column) and radii rho (row)."""
    f = np.maximum(f, 1e-3)[:, None]
    rho = rho[None, :]
    speed = v.bending_speed * np.sqrt(f / 1000.0)
    eta = v.loss_factor * (1.0 + f / v.loss_corner_hz)
    stiff = (f * f) / (f * f + v.ring_frequency_hz**2)
    kappa = (2 * np.pi * f / speed) * stiff * (1.0 - 0.5j * eta)
    r0 = v.dust_cap_radius
    a = v.cone_radius
    span = a - r0
    x = np.maximum(rho - r0, 0.0)
    outgoing = np.exp(-1j * kappa * x)
    reflected = v.edge_reflection * np.exp(-1j * kappa * (2 * span - x))
    norm = 1.0 + v.edge_reflection * np.exp(-2j * kappa * span)
    u = (outgoing + reflected) / norm
    return np.where(rho <= r0, 1.0 + 0.0j, u)


def asymmetry_bands(v: Voicing, f):
    """How strongly each asymmetric mode moves the cone at frequencies f (mode x frequency): 1 at
    the mode's centre frequency, falling away on both sides."""
    ratio = f[None, :] / np.array([centre for _, _, _, centre in v.asymmetric_modes])[:, None]
    return ratio / (1.0 + ratio**2) * 2.0


def asymmetry_shapes(v: Voicing, mesh):
    """The cone's shape in each asymmetric mode (mode x element), scaled by its strength."""
    return np.array(
        [strength * (mesh.rho / v.cone_radius) * np.cos(order * (mesh.phi - orientation)) for order, strength, orientation, _ in v.asymmetric_modes]
    )


@dataclass
class Mesh:
    """Elements of the cone, ring by ring: element i * around + j lies on ring radii[i]."""

    rho: np.ndarray
    phi: np.ndarray
    x: np.ndarray
    y: np.ndarray
    area: np.ndarray
    radii: np.ndarray
    around: int


def cone_mesh(v: Voicing, radial=96, around=192) -> Mesh:
    dr = v.cone_radius / radial
    dphi = 2 * np.pi / around
    r = (np.arange(radial) + 0.5) * dr
    p = (np.arange(around) + 0.5) * dphi
    rho, phi = np.meshgrid(r, p, indexing="ij")
    rho = rho.ravel()
    phi = phi.ravel()
    return Mesh(rho, phi, rho * np.cos(phi), rho * np.sin(phi), rho * dr * dphi, r, around)


@dataclass
class MicPosition:
    x: float  # m, in the baffle plane
    y: float
    height: float  # m, in front of the baffle
    tilt: float = 0.0  # radians, the capsule axis turned towards -x


def transfer_function(v: Voicing, mesh: Mesh, mic: MicPosition, f, with_capsule=True, chunk=96):
    """Complex pressure response of the microphone output at frequencies f."""
    axis = np.array([-np.sin(mic.tilt), 0.0, -np.cos(mic.tilt)])
    dx = mesh.x - mic.x
    dy = mesh.y - mic.y
    dz = -mic.height * np.ones_like(dx)
    distance = np.sqrt(dx * dx + dy * dy + dz * dz)
    cos_theta = (dx * axis[0] + dy * axis[1] + dz * axis[2]) / distance
    sin_theta = np.sqrt(np.maximum(0.0, 1.0 - cos_theta * cos_theta))
    capsule_width = (v.capsule_radius * sin_theta) ** 2 / 8.0
    # The cone's velocity is the radial distribution times (1 + the asymmetric modes): the radial
    # part depends only on the ring, the modes are a band in frequency times a shape. So the sum
    # over the elements is taken ring by ring, with each shape as a weight, and the parts that
    # depend only on frequency multiply the ring sums. The cardioid's pressure and far-field
    # gradient part weighs each element with `far`; its near-field gradient part with `near`,
    # and the ring sums of that part take a factor 1 / (j k) per bin.
    rings = mesh.radii.shape[0]
    shapes = np.concatenate([np.ones((1, distance.shape[0])), asymmetry_shapes(v, mesh)])
    far = (shapes * (mesh.area * (0.5 + 0.5 * cos_theta))).reshape(-1, rings, mesh.around)
    near = (shapes * (mesh.area * 0.5 * cos_theta / distance)).reshape(-1, rings, mesh.around)
    h = np.zeros(f.shape[0], dtype=complex)
    df = f[1] - f[0] if f.shape[0] > 1 else 0.0
    step = np.exp(-2j * np.pi * df / SPEED_OF_SOUND * distance)  # the path phase of one bin
    for start in range(0, f.shape[0], chunk):
        fc = f[start : start + chunk]
        k = (2 * np.pi * np.maximum(fc, 1e-3) / SPEED_OF_SOUND)[:, None]
        # e^(-j k R) / R for the chunk's bins, by one exponential and a running product.
        green = np.empty((fc.shape[0], distance.shape[0]), dtype=complex)
        green[0] = np.exp(-1j * (2 * np.pi * fc[0] / SPEED_OF_SOUND) * distance) / distance
        for i in range(1, fc.shape[0]):
            green[i] = green[i - 1] * step
        # The capsule's own high-frequency directivity: a smooth narrowing with k * radius *
        # sin(theta) (the piston law's main lobe without its side lobes, which a real capsule does
        # not show).
        green *= np.exp(-(k * k) * capsule_width[None, :])
        green = green.reshape(fc.shape[0], rings, mesh.around)
        per_ring = np.einsum("fij,mij->mfi", green, far) + np.einsum("fij,mij->mfi", green, near) / (1j * k)[None]
        modes = per_ring[0] + np.einsum("mf,mfi->fi", asymmetry_bands(v, fc), per_ring[1:])
        # The j k / (2 pi) of the Rayleigh integral: the rigid motion already carries j omega.
        h[start : start + chunk] = (radial_distribution(v, fc, mesh.radii) * modes).sum(axis=1) / (2 * np.pi)
    h = h * rigid_motion(v, f)
    h = h + far_sources(v, mic, f)
    if with_capsule:
        h = h * microphone_response(v, f)
    return h


def piston_directivity(ka_sin):
    x = np.maximum(ka_sin, 1e-6)
    return np.where(ka_sin < 1e-6, 1.0, 2.0 * j1(x) / x)


def far_sources(v: Voicing, mic: MicPosition, f):
    """The other loudspeakers and the rear wave of an open back, as pistons seen from afar."""
    s = 2j * np.pi * f
    k = 2 * np.pi * np.maximum(f, 1e-3) / SPEED_OF_SOUND
    area = np.pi * v.cone_radius**2
    motion = rigid_motion(v, f)
    out = np.zeros(f.shape[0], dtype=complex)
    axis = np.array([-np.sin(mic.tilt), 0.0, -np.cos(mic.tilt)])
    for nx, ny in v.neighbours:
        d = np.array([nx - mic.x, ny - mic.y, -mic.height])
        r = np.linalg.norm(d)
        sin_source = np.hypot(d[0], d[1]) / r
        cos_mic = float(d @ axis) / r
        mic_factor = 0.5 + 0.5 * cos_mic * (1.0 + 1.0 / (1j * k * r))
        # The neighbour's cone beyond its dust cap is damped at high frequency as this one's is.
        cone = second_order_low_pass(s, 2 * np.pi * 2500.0, 0.7)
        out += motion * cone * area * piston_directivity(k * v.cone_radius * sin_source) * np.exp(-1j * k * r) / r * mic_factor / (2 * np.pi)
    if v.rear_path > 0.0:
        r = v.rear_path + mic.height
        # Diffraction around the cabinet's edge passes only the long wavelengths; the rear wave
        # is inverted.
        diffraction = 1.0 / (1.0 + s / (2 * np.pi * SPEED_OF_SOUND / (2 * np.pi * 0.18)))
        out -= motion * area * diffraction * np.exp(-1j * k * r) / r * 0.5 / (2 * np.pi)
    return out


def minimum_phase(magnitude, n_fft, floor_db=-120.0):
    """Minimum-phase impulse response (n_fft samples) of a magnitude on bins 0 .. n_fft/2."""
    peak = magnitude.max()
    mag = np.maximum(magnitude, peak * 10.0 ** (floor_db / 20.0))
    full = np.concatenate([mag, mag[-2:0:-1]])
    cepstrum = np.fft.ifft(np.log(full)).real
    fold = np.zeros(n_fft)
    fold[0] = cepstrum[0]
    fold[1 : n_fft // 2] = 2.0 * cepstrum[1 : n_fft // 2]
    fold[n_fft // 2] = cepstrum[n_fft // 2]
    return np.fft.rfft(fold)


def impulse_response(h, n_fft, length, rate, delay_seconds, fade=256):
    """The minimum-phase response of h, delayed, cut to length samples with a faded end and
    without DC."""
    spectrum = np.exp(minimum_phase(np.abs(h), n_fft))
    f = np.arange(n_fft // 2 + 1) * rate / n_fft
    spectrum = spectrum * np.exp(-2j * np.pi * f * delay_seconds)
    ir = np.fft.irfft(spectrum, n_fft)[:length]
    window = np.ones(length)
    window[length - fade :] = 0.5 * (1.0 + np.cos(np.pi * (np.arange(fade) + 1) / fade))
    ir = ir * window
    # What is left of the DC after the cut goes out with the faded tail, so that the response
    # sums to zero without a step.
    tail = np.zeros(length)
    tail[length - 2 * fade :] = np.hanning(2 * fade)
    ir -= ir.sum() / tail.sum() * tail
    return ir


def frequencies(n_fft, rate):
    return np.arange(n_fft // 2 + 1) * rate / n_fft
