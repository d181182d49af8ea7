"""The posterior density of the signal.

For a known background:

With a flat prior on s >= 0 and a Poisson count with mean b + s, the
posterior density of s after Nm events is

    p(s | Nm, b) = Poisson(Nm | b + s) / P(N <= Nm | b),

whose integral from 0 to the upper limit at level cl is cl.  The library has
no entry point for it, so it is computed here with numpy and the math module
(no SciPy), in logarithms:

- Poisson(n | x) in C. Loader's saddle-point form,
  log Poisson(n | x) = -stirlerr(n) - bd0(n, x) - log(2 pi n) / 2, where
  bd0(n, x) = n log(n / x) + x - n is summed as a series near n = x, so no
  large terms cancel;
- the normalisation P(N <= Nm | b) = sum of Poisson(k | b) over k = 0 .. Nm
  as its largest term times the sum of the ratios of the others to it, over
  the terms within 12 standard deviations of it (or fewer where the terms
  fall geometrically): every term beyond is below 1e-31 of the largest and
  cannot change the sum in double precision.

Far above Nm (b >= Nm) the density is Poisson(Nm | b + s) / Poisson(Nm | b),
n log1p(s / b) - s in logarithms, over the sum of the ratios.  Measured against
mpmath at 40 digits (plot_test.py): a relative error of at most 2e-14 for Nm and
b up to 1e5, 2e-13 up to 1e6, and 3e-12 up to Nm = 2**31 - 1.  A known
efficiency eff scales it: eff * p(eff * s | Nm, b).  An uncertain background
or efficiency takes the library's own posterior, through its quantiles
(_uncertain_density.py).
"""
import math

import numpy as np

__all__ = ["posterior_density", "log_background_probability"]

_half_log_2pi = 0.5 * math.log(2.0 * math.pi)


def _stirlerr(n):
    """log(n!) - ((n + 1/2) log n - n + log(2 pi)/2), for a whole n >= 1."""
    if n <= 15:
        return math.lgamma(n + 1.0) - (n + 0.5) * math.log(n) + n - _half_log_2pi
    nn = float(n) * float(n)
    return (1 / 12 - (1 / 360 - (1 / 1260 - (1 / 1680 - 1 / 1188 / nn) / nn) / nn) / nn) / n


def _bd0(n, x, n_minus_x=None):
    """n log(n / x) + x - n for a whole n >= 1 and an array x > 0, without cancellation.

    n_minus_x, when given, is n - x known better than the rounded x gives it
    (x = b + s with s << b): the series near n = x takes its digits from it."""
    x = np.asarray(x, dtype=np.float64)
    difference = n - x if n_minus_x is None else np.asarray(n_minus_x, dtype=np.float64)
    near = np.abs(difference) < 0.1 * (n + x)
    with np.errstate(divide="ignore", invalid="ignore"):
        result = np.where(near, 0.0, n * np.log(n / x) + x - n)
        v = np.where(near, difference / (n + x), 0.0)
    total = difference * v
    term = 2.0 * n * v
    v2 = v * v
    for j in range(1, 200):
        term = term * v2
        following = total + term / (2 * j + 1)
        if np.array_equal(following, total):
            break
        total = following
    return np.where(near, total, result)


def log_poisson(n, x, n_minus_x=None):
    """log Poisson(n | x) for a whole n >= 0 and an array x >= 0 (n - x as in _bd0)."""
    x = np.asarray(x, dtype=np.float64)
    if n == 0:
        return -x
    if n_minus_x is None:
        n_minus_x = n - x
    with np.errstate(divide="ignore", invalid="ignore"):
        value = (-_stirlerr(n) - _bd0(n, np.where(x > 0, x, 1.0), np.where(x > 0, n_minus_x, n - 1.0))
                 - 0.5 * math.log(n) - _half_log_2pi)
    return np.where(x > 0, value, -np.inf)


def _largest_term_and_log_sum(Nm, b):
    """(m, log of the sum of Poisson(k | b) / Poisson(m | b) over k = 0 .. Nm),
    m the k of the largest term; for b > 0."""
    mode = min(Nm, int(math.floor(b)))
    width = 12.0 * math.sqrt(b) + 30.0
    if 0 < mode < b:
        # Below the mode each term is at most mode/b times the one above it.
        width = min(width, 75.0 / -math.log(mode / b) + 2.0)
    first = max(0, mode - int(math.ceil(width)))
    last = min(Nm, mode + int(math.ceil(width)))
    # log(term k / term mode): sums of log(j / b) below the mode, of log(b / j) above.
    below = np.arange(first + 1, mode + 1, dtype=np.float64)
    above = np.arange(mode + 1, last + 1, dtype=np.float64)
    log_ratios = np.concatenate((
        np.cumsum(np.log(below / b)[::-1])[::-1] if below.size else np.empty(0),
        [0.0],
        np.cumsum(np.log(b / above)) if above.size else np.empty(0)))
    return mode, math.log(np.exp(log_ratios).sum())


def log_background_probability(Nm, b):
    """log P(N <= Nm | b), the posterior's normalisation, for whole Nm >= 0, b >= 0.

    >>> round(math.exp(log_background_probability(1, 1.0)), 15)  # 2/e
    0.735758882342885
    """
    Nm = int(Nm)
    b = float(b)
    if b == 0.0:
        return 0.0
    mode, log_sum = _largest_term_and_log_sum(Nm, b)
    return float(log_poisson(mode, b)) + log_sum


#: Values of s computed at a time: a few milliseconds of numpy work, so that an
#: interrupt is seen between two of them however long the array.
_chunk = 1 << 16


def posterior_density(s, Nm, b=None, *, b_sd=0.0, b_prior="gamma", eff=1.0, eff_sd=0.0,
                      eff_prior="gamma", Noff=None, tau=None, threads=None):
    """The posterior density p(s | Nm) of the signal s (flat prior on s >= 0).

    For a known background b and every signal event seen,

        p(s | Nm, b) = Poisson(Nm | b + s) / P(N <= Nm | b);

    with a known efficiency eff, eff * p(eff * s | Nm, b).  With an uncertain
    background (b_sd, b_prior, or a sideband Noff, tau) or efficiency
    (eff_sd, eff_prior), the density of the library's posterior

        p(s | Nm) = E[Poisson(Nm | b + eff * s)] / E[Q(Nm + 1, b) / eff],

    the expectations over the priors, taken as 1 / q'(C(s)) from the
    library's quantiles q = C^-1 (upper_limit at level C): a relative error
    of at most some 1e-9 from the 1e-6 quantile on, 2e-7 below it, where the
    density is extrapolated (measured against mpmath).  Refused (ValueError,
    saying why) beyond the 1 - 1e-9 quantile, and below the 1e-6 quantile
    where the density varies too fast there to be extrapolated (a prior
    piling up at 0).  Its integral from 0 to upper_limit(Nm, ..., cl) is cl.

    s broadcasts (a float out for a scalar, else an ndarray); Nm and the
    model (upper_limit's keywords) are one request.  The density is 0 below
    s = 0; s must not be NaN.

    >>> round(posterior_density(1.0, 0, 0.0), 12)  # exp(-s) for Nm = 0
    0.367879441171
    >>> [round(p, 12) for p in posterior_density([0.0, 2.0], 1, 0.0)]  # s exp(-s), Nm = 1, b = 0
    [0.0, 0.270670566473]
    >>> round(posterior_density(2.0, 5, 3.0, b_sd=1.0), 9)
    0.180700996
    """
    from ._arguments import _Priors, _counts, _plainly_known, _reals, _threads

    if b is not None and _plainly_known(b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau):
        return _known_density(s, Nm, b, 1.0)
    priors = _Priors(b, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau)
    counts = _counts(Nm)
    singles = [counts] + [array for _, array in priors.named()]
    if any(array.ndim for array in singles):
        raise ValueError("Nm and the model must be single values; s alone may be an array")
    workers = _threads(threads)
    known_values = not priors.sideband and float(priors.b_sd) == 0.0 and \
        float(priors.eff_sd) == 0.0 and priors.eff_shape != _core_shape_normal()
    if known_values:
        return _known_density(s, Nm, float(priors.b), float(priors.eff))
    signal = _reals("s", s, np.isnan, "must be a number")
    from ._uncertain_density import uncertain_density

    density = uncertain_density(int(counts), priors, workers)
    flat = signal.reshape(-1)
    out = np.empty(flat.shape)
    for start in range(0, flat.size, _chunk):
        part = slice(start, start + _chunk)
        out[part] = density(flat[part])
    out = out.reshape(signal.shape)
    return float(out) if out.ndim == 0 else out


def _core_shape_normal():
    from . import _core

    return _core.shape.normal


def _known_density(s, Nm, b, eff):
    """eff * p(eff * s | Nm, b) for a known background b."""
    from ._arguments import _reals, _requests

    counts, background = _requests(Nm, b, "exact")
    if counts.ndim or background.ndim:
        raise ValueError("Nm and b must be single values, got shapes %s and %s"
                         % (counts.shape, background.shape))
    n = int(counts)
    b = float(background)
    signal = _reals("s", s, np.isnan, "must be a number")
    normalisation = None if b == 0.0 else _largest_term_and_log_sum(n, b)
    flat = signal.reshape(-1)
    density = np.empty(flat.shape)
    for start in range(0, flat.size, _chunk):
        part = slice(start, start + _chunk)
        scaled = flat[part] if eff == 1.0 else eff * flat[part]
        density[part] = _density(scaled, n, b, normalisation)
        if eff != 1.0:
            density[part] *= eff
    density = density.reshape(signal.shape)
    return float(density) if density.ndim == 0 else density


def _density(signal, n, b, normalisation):
    """posterior_density of a flat array of s; normalisation is
    _largest_term_and_log_sum(n, b), None for b = 0."""
    x = np.maximum(signal, 0.0)
    if normalisation is None:
        log_density = log_poisson(n, x)
    else:
        mode, log_sum = normalisation
        if mode == n:
            # Poisson(n | b + s) / Poisson(n | b) directly: far above n both
            # are tiny, and their logarithms' difference would lose digits.
            # n log1p(y) - b y = -(b - n) y - n (y - log1p(y)), y = s / b: the
            # two terms that cancel near b = n taken apart, y - log1p(y) being
            # bd0(1, 1 + y).
            y = x / b
            log_density = -x * ((b - n) / b) - n * _bd0(1, 1.0 + y, -y) - log_sum
        else:
            # b + s rounds; n - (b + s) does not need to.
            log_density = (log_poisson(n, b + x, (n - b) - x) - float(log_poisson(mode, b))
                           - log_sum)
    return np.where(signal >= 0.0, np.exp(log_density), 0.0)
