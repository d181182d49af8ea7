"""Bayesian limits on a Poisson signal over a background, for notebooks.

For ``Nm`` measured events over an expected background ``b``, the upper limit
``s`` on the signal at confidence ``cl`` is the root of

    Q(Nm + 1, b + s) = (1 - cl) * Q(Nm + 1, b),

with Q the regularised upper incomplete gamma function: the posterior of the
signal under a flat prior for s >= 0 (O. Helene, Nucl. Instr. and Meth. 212
(1983) 319).  Equivalently P(N <= Nm | b + s) = (1 - cl) * P(N <= Nm | b).

The background may be uncertain (b_sd, b_prior, or a sideband Noff, tau) and
the signal seen with an uncertain efficiency (eff, eff_sd, eff_prior): the
count is then Poisson(eff * s + b), the posterior averaged over the priors
(see effect_limit.analysis).  credible_interval gives central and shortest
intervals, expected_limits the median expected limit with its bands.

Every function broadcasts its arguments like a numpy ufunc: scalars give a
float, arrays (lists, numpy arrays, pandas Series) give an array of the
broadcast shape, and a pandas Series gives a Series on its index.  The work
runs without the interpreter lock, split across ``threads`` threads
(``None``: every core this process may use); the values do not depend on the
number of threads, and Ctrl-C stops the work (KeyboardInterrupt) within a few
hundredths of a second, once the requests being computed end.  Invalid
arguments raise ValueError naming the argument and, for an array, the index
of the first invalid element.  With ``errors="nan"`` (upper_limit,
upper_limits, credible_interval, expected_limits) an invalid or missing
element (NaN, None, a pandas NA) or a request the library refuses gives NaN in
its place, as a numpy ufunc does, and ``reasons=True`` returns why beside the
values.  A level cl may be written as the command line takes it, "90%" or
"0.9".

>>> import effect_limit
>>> effect_limit.upper_limit(5, 1.0, 0.9)
8.275782200593753
>>> effect_limit.upper_limit([0, 5], [0.0, 1.0], 0.9)
array([2.30258509, 8.2757822 ])
"""
import collections

import numpy as np

from . import _core
from ._arguments import (_plainly_known, _Priors, _analysis_requests, _arithmetic,
                         _broadcast_shape, _collecting, _flat, _level_array, _levels, _percent,
                         _requests, _series_among, _settle, _size, _threads, _with_errors,
                         background_priors, efficiency_priors, error_modes, max_Nm)
from .analysis import (CredibleInterval, ExpectedLimits, credible_interval, expected_bands,
                       expected_limits, expected_limits_result, expected_quantiles, intervals)
from .posterior import posterior_density

__all__ = [
    "upper_limit",
    "upper_limits",
    "upper_limit_result",
    "credible_interval",
    "expected_limits",
    "expected_limits_result",
    "posterior_density",
    "LimitResult",
    "CredibleInterval",
    "ExpectedLimits",
    "default_levels",
    "max_Nm",
    "search_ends",
    "background_priors",
    "efficiency_priors",
    "intervals",
    "expected_bands",
    "expected_quantiles",
    "error_modes",
]

__version__ = _core.__version__

#: The command line's default levels: 68.27 %, 90 % and 95.45 %.
default_levels = (0.6827, 0.90, 0.9545)

#: How a search ended, by the code the core returns.  Only the legacy
#: arithmetic's bisection can stop early; its value is then the best reached.
search_ends = ("converged", "not_bracketed", "too_many_bisections")

LimitResult = collections.namedtuple("LimitResult", ["limit", "end"])
LimitResult.__doc__ = """A limit with the way its search ended (one of search_ends)."""


def upper_limit(Nm, b=None, cl=0.9, *, arithmetic="exact", b_sd=0.0, b_prior="gamma", eff=1.0,
                eff_sd=0.0, eff_prior="gamma", Noff=None, tau=None, threads=None, errors="raise",
                reasons=False):
    """The upper limit on the signal for Nm events measured over a background b.

    With a known background b and every signal event seen, the limit s at
    confidence cl solves

        Q(Nm + 1, b + s) = (1 - cl) * Q(Nm + 1, b),

    Q the regularised upper incomplete gamma function (a flat prior on s >= 0).
    With an uncertain background (b_sd > 0, or a sideband Noff, tau) or an
    efficiency eff (the count is Poisson(eff * s + b)), the limit S solves

        E[(Q(Nm + 1, b) - Q(Nm + 1, b + eff * S)) / eff] = cl * E[Q(Nm + 1, b) / eff],

    the expectations over the priors of b and eff.

    Nm: whole numbers from 0 to max_Nm; b: finite, not negative; cl: strictly
    between 0 and 1.  b_sd: the background's standard deviation (0: known),
    b_prior its shape, "gamma", "normal" (truncated at 0) or "lognormal",
    moment-matched.  Noff, tau in place of b: Noff counts in a sideband of
    tau times the signal region's exposure, b ~ Gamma(Noff + 1, rate tau).
    eff: the signal efficiency (> 0, in any unit), eff_sd its standard
    deviation, eff_prior "gamma" (needs eff_sd < eff) or "lognormal".  All
    numbers broadcast together like a ufunc's arguments.  cl may be a string,
    "90%" or "0.9", as the command line reads it.  arithmetic: "exact"
    (double precision) or "legacy" (the calculator's single-precision
    arithmetic, digit for digit, widened to double; b must then lie in the
    single-precision range; known backgrounds only).  threads: how many
    threads share the work (None: every core).  errors: "raise" (the
    default: ValueError for the first invalid element) or "nan": an invalid
    or missing element, or a model the library refuses, gives NaN in its
    place; with reasons=True the call returns (limits, reasons), reasons
    holding None where the limit is valid and the message where it is NaN.

    Returns a float for scalar arguments, else an ndarray of the broadcast
    shape (a pandas Series for a Series argument).  With b_sd, eff_sd = 0 and
    eff = 1 the values are the known-background limits, bit for bit.  A model
    without a proper posterior (see credible_interval) raises ValueError
    saying why.

    >>> upper_limit(5, 1.0, 0.9)
    8.275782200593753
    >>> upper_limit(5, 1.0, [0.6827, 0.9])
    array([5.87383201, 8.2757822 ])
    >>> upper_limit(5, 1.0, 0.9, arithmetic="legacy")
    8.275782585144043
    >>> round(upper_limit(5, 3.0, 0.9, b_sd=1.0), 6)
    6.709235
    >>> s = upper_limit(12, cl=0.9, Noff=20, tau=4.0, eff=0.8, eff_sd=0.08, eff_prior="lognormal")
    >>> round(s, 6)
    16.427395
    >>> upper_limit(5, 1.0, "90%")
    8.275782200593753
    >>> limits, why = upper_limit([5, 5, 5], [1.0, float("nan"), -1.0], errors="nan", reasons=True)
    >>> limits
    array([8.2757822,       nan,       nan])
    >>> list(why)
    [None, 'b must be finite and not negative, got nan', 'b must be finite and not negative, got -1.0']
    """
    return _with_errors(errors, reasons, lambda: _upper_limit(
        Nm, b, cl, arithmetic, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau, threads))


def _upper_limit(Nm, b, cl, arithmetic, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau,
                 threads):
    if b is None or not _plainly_known(b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau):
        priors = _Priors(b, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau)
        if priors.uncertain():
            return _analysis_limit(Nm, cl, priors, arithmetic, threads, levels=False)
    return _upper_limit_result(Nm, b, cl, arithmetic, threads, "limit")


def upper_limit_result(Nm, b, cl=0.9, *, arithmetic="exact", threads=None):
    """upper_limit for a known background, with the way each search ended:
    LimitResult(limit, end).

    ``end`` holds names from search_ends ("converged", "not_bracketed",
    "too_many_bisections"), a str for scalar arguments, else an ndarray.
    Exact searches always converge.

    >>> upper_limit_result(5, 1.0, 0.9, arithmetic="legacy")
    LimitResult(limit=8.275782585144043, end='converged')
    """
    return _upper_limit_result(Nm, b, cl, arithmetic, threads, "result")


def upper_limits(Nm, b=None, cl=default_levels, *, arithmetic="exact", b_sd=0.0, b_prior="gamma",
                 eff=1.0, eff_sd=0.0, eff_prior="gamma", Noff=None, tau=None, threads=None,
                 errors="raise", reasons=False):
    """The upper limits at several levels at once.

    Nm, b and the uncertainties broadcast together as in upper_limit; cl is a
    sequence of levels (default: 68.27 %, 90 % and 95.45 %).  The result has
    their broadcast shape with one more axis, last, of len(cl) limits (a
    pandas DataFrame with a column per level, headed by its percentage as the
    command line's table is, for a Series argument).  Each limit is the one
    upper_limit gives; errors and reasons are upper_limit's, the reasons of
    the limits' shape.

    >>> upper_limits(5, 1.0)
    array([5.87383201, 8.2757822 , 9.67542206])
    >>> upper_limits([3, 5], 1.0, [0.9, 0.95]).shape
    (2, 2)
    >>> upper_limits(5, 1.0, ["90%", "95%"])
    array([8.2757822 , 9.51405656])
    """
    return _with_errors(errors, reasons, lambda: _upper_limits(
        Nm, b, cl, arithmetic, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau, threads))


def _upper_limits(Nm, b, cl, arithmetic, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau,
                  threads):
    if b is None or not _plainly_known(b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau):
        priors = _Priors(b, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau)
        if priors.uncertain():
            return _analysis_limit(Nm, cl, priors, arithmetic, threads, levels=True)
    how = _arithmetic(arithmetic)
    workers = _threads(threads)
    levels = _levels(cl)
    counts, background = _requests(Nm, b, how)
    shape = _broadcast_shape(("Nm", counts), ("b", background))
    limits, _ = _core.upper_limits_each(_flat(counts, shape), _flat(background, shape), levels,
                                        how == "legacy", workers, n=_size(shape))
    limits = limits.reshape(shape + (levels.size,))
    if _collecting():
        _settle(None, limits.shape, [limits], level_axis=True)
    return _levels_out(limits, levels, _series_among(Nm, b))


def _levels_out(limits, levels, series):
    if series is not None and limits.ndim == 2:
        import pandas

        return pandas.DataFrame(limits, index=series.index, columns=[_percent(cl) for cl in levels])
    return limits


def _analysis_limit(Nm, cl, priors, arithmetic, threads, levels):
    """upper_limit (levels=False) or upper_limits (levels=True) with uncertainties."""
    if _arithmetic(arithmetic) == "legacy":
        raise ValueError("arithmetic 'legacy' takes a known background and efficiency 1 only")
    workers = _threads(threads)
    shape, arguments = _analysis_requests(Nm, cl, priors, level_axis=levels)
    limits, failure = _core.analysis_upper_limit_each(threads=workers, collect=_collecting(),
                                                      **arguments)
    limits = limits.reshape(shape)
    _settle(failure, shape, [limits], level_axis=levels)
    if levels:
        return _levels_out(limits, _levels(cl), _series_among(Nm, *priors.raw))
    return _scalar_or_array(limits, _series_among(Nm, *priors.raw, cl), "limit")


def _scalar_or_array(values, series, name):
    """A float for a 0-d array, a pandas Series on `series`'s index for a 1-d
    array, the array otherwise."""
    if values.ndim == 0:
        return float(values)
    if series is not None and values.ndim == 1:
        import pandas

        return pandas.Series(values, index=series.index, name=name)
    return values


def _upper_limit_result(Nm, b, cl, arithmetic, threads, want):
    how = _arithmetic(arithmetic)
    workers = _threads(threads)
    counts, background = _requests(Nm, b, how)
    level = _level_array(cl)
    shape = _broadcast_shape(("Nm", counts), ("b", background), ("cl", level))
    flat = [_flat(a, shape) for a in (counts, background, level)]
    limits, ends = _core.upper_limit_each(*flat, how == "legacy", workers, n=_size(shape))
    limits = limits.reshape(shape)
    if _collecting():
        _settle(None, shape, [limits])
    if want == "limit":
        return _scalar_or_array(limits, _series_among(Nm, b, cl), "limit")
    names = np.array(search_ends)[ends].reshape(shape)
    if limits.ndim == 0:
        return LimitResult(float(limits), str(names))
    return LimitResult(limits, names)
