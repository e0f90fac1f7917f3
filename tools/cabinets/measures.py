"""Measures of a cabinet response that the cabinet tests check too (same definitions):

- spectral centroid: the magnitude-weighted mean frequency of the response zero-padded to
  `analysis_size` samples, bins 1 .. analysis_size / 2;
- the band within 20 dB of the peak: the magnitude smoothed over a third of an octave (the power
  mean of the bins from f / 2^(1/6) to f * 2^(1/6)), its peak between 30 Hz and 16 kHz, and the
  frequencies where it first falls 20 dB below that peak going down and going up from the peak.
"""

import numpy as np

ANALYSIS_SIZE = 16384


def spectrum(ir, rate, size=ANALYSIS_SIZE):
    padded = np.zeros(size)
    padded[: len(ir)] = ir
    mag = np.abs(np.fft.rfft(padded))
    f = np.arange(size // 2 + 1) * rate / size
    return f, mag


def centroid(ir, rate):
    f, mag = spectrum(ir, rate)
    return float((f[1:] * mag[1:]).sum() / mag[1:].sum())


def smoothed_db(ir, rate):
    f, mag = spectrum(ir, rate)
    power = mag * mag
    cumulative = np.concatenate([[0.0], np.cumsum(power)])
    df = f[1]
    out = np.full(f.shape, -400.0)
    for i in range(1, len(f)):
        lo = max(1, int(np.ceil(f[i] / 2 ** (1 / 6) / df)))
        hi = min(len(f) - 1, int(np.floor(f[i] * 2 ** (1 / 6) / df)))
        if hi < lo:
            lo = hi = i
        mean = (cumulative[hi + 1] - cumulative[lo]) / (hi - lo + 1)
        out[i] = 10 * np.log10(max(mean, 1e-30))
    return f, out


def band(ir, rate):
    f, db = smoothed_db(ir, rate)
    inside = (f >= 30.0) & (f <= 16000.0)
    idx = np.where(inside)[0]
    p = idx[np.argmax(db[idx])]
    limit = db[p] - 20.0
    lo = p
    while lo > 1 and db[lo] >= limit:
        lo -= 1
    hi = p
    while hi < len(f) - 1 and db[hi] >= limit:
        hi += 1
    return float(f[lo]), float(f[hi]), float(f[p])


def norm(ir):
    return float(np.sqrt((np.asarray(ir) ** 2).sum()))
