"""The posterior density of the signal for a known background.

With a flat prior on s >= 0 and a Poisson count with mean b + s, the
posterior density of s after Nm events is

    p(s | Nm, b) = Poisson(Nm | b + s) / P(N <= Nm | b),

whose integral from 0 to the upper limit at level cl is cl.  It is computed
here with numpy and the math module only, in logarithms: the normalisation
P(N <= Nm | b) = sum over k = 0 .. Nm of Poisson(k | b) is summed from its
largest term outwards, over the terms within 12 standard deviations of it (or
fewer where the terms fall geometrically), beyond which every term is below
1e-31 of the largest and cannot change the sum in double precision.  The
log-factorials are computed by math.lgamma at the start of every block of
terms and by cumulative sums of logarithms within it.  Relative accuracy:
about 1e-12 for Nm and b up to 1e6, a few 1e-11 beyond (the density is for
drawing; the limits come from the library).
"""
import math

import numpy as np

__all__ = ["posterior_density", "log_background_probability"]

_block = 65536


def _log_poisson_terms(b, first, last):
    """log Poisson(k | b) for k = first .. last (b > 0), block by block."""
    log_b = math.log(b)
    pieces = []
    for start in range(first, last + 1, _block):
        k = np.arange(start, min(last, start + _block - 1) + 1, dtype=np.float64)
        log_factorial = math.lgamma(start + 1) + np.concatenate(([0.0], np.cumsum(np.log(k[1:]))))
        pieces.append(k * log_b - b - log_factorial)
    return np.concatenate(pieces)


def log_background_probability(Nm, b):
    """log P(N <= Nm | b), the posterior's normalisation, for whole Nm >= 0, b >= 0.

    >>> round(math.exp(log_background_probability(1, 1.0)), 15)  # 2/e
    0.735758882342885
    """
    Nm = int(Nm)
    b = float(b)
    if b == 0.0:
        return 0.0
    mode = min(Nm, int(math.floor(b)))
    width = 12.0 * math.sqrt(b) + 30.0
    if mode < b and mode > 0:
        # Below the mode each term is at most mode/b times the one above it.
        width = min(width, 75.0 / -math.log(mode / b) + 2.0)
    first = max(0, mode - int(math.ceil(width)))
    last = min(Nm, mode + int(math.ceil(width)))
    terms = _log_poisson_terms(b, first, last)
    peak = terms.max()
    return float(peak + math.log(np.exp(terms - peak).sum()))


def posterior_density(s, Nm, b):
    """The posterior density p(s | Nm, b) of the signal s (flat prior on s >= 0).

        p(s | Nm, b) = Poisson(Nm | b + s) / P(N <= Nm | b)

    s broadcasts (a float out for a scalar, else an ndarray); Nm and b are
    one request.  The density is 0 below s = 0.

    >>> posterior_density(1.0, 0, 0.0)  # exp(-s) for Nm = 0
    0.36787944117144233
    >>> posterior_density([0.0, 2.0], 1, 0.0)  # s exp(-s) for Nm = 1, b = 0
    array([0.        , 0.27067057])
    """
    from . import _requests

    counts, background = _requests(Nm, b, "exact")
    if counts.ndim or background.ndim:
        raise ValueError("Nm and b must be single values, got shapes %s and %s"
                         % (counts.shape, background.shape))
    n = int(counts)
    b = float(background)
    signal = np.asarray(s, dtype=np.float64)
    mean = b + np.maximum(signal, 0.0)
    with np.errstate(divide="ignore", invalid="ignore"):
        log_mean_power = np.where(n == 0, 0.0, n * np.log(mean))
    log_density = log_mean_power - mean - math.lgamma(n + 1) - log_background_probability(n, b)
    density = np.where(signal >= 0.0, np.exp(log_density), 0.0)
    return float(density) if density.ndim == 0 else density
