"""Credible intervals and expected limits, with an uncertain background and
efficiency.

The model: a flat prior on the signal s >= 0; the count n ~ Poisson(eff * s
+ b); the background b and the efficiency eff independent, each given by a
mean and a standard deviation (0: known) with a prior shape, or b from a
sideband.  The posterior distribution function of s is

    C(S) = E[(Q(n + 1, b) - Q(n + 1, b + eff * S)) / eff] / E[Q(n + 1, b) / eff],

Q the regularised upper incomplete gamma function, the expectations over the
priors.  With a flat signal prior this has no answer when the efficiency's
prior density is positive at eff = 0 (a normal efficiency) or grows there (a
gamma efficiency with eff_sd >= eff): the posterior's tail falls as 1/s or
slower and cannot be normalised.  Those requests raise ValueError saying why.
"""
import collections

import numpy as np

from . import _core
from ._arguments import (_Priors, _analysis_requests, _choice, _collecting, _series_among,
                         _settle, _threads, _with_errors)

__all__ = ["credible_interval", "expected_limits", "expected_limits_result", "CredibleInterval",
           "ExpectedLimits", "intervals", "expected_bands", "expected_quantiles"]

#: The kinds of credible interval.
intervals = ("upper", "central", "shortest")

#: The expected limits' bands (in sigma) and their quantiles of the count's
#: distribution, as the library states them.
expected_bands = tuple(int(band) for band, _ in _core.expected_bands)
expected_quantiles = tuple(float(quantile) for _, quantile in _core.expected_bands)

CredibleInterval = collections.namedtuple("CredibleInterval", ["lower", "upper"])
CredibleInterval.__doc__ = """A credible interval on the signal, lower <= upper."""

ExpectedLimits = collections.namedtuple("ExpectedLimits", ["limit", "Nm"])
ExpectedLimits.__doc__ = """The expected limits, bands -2 .. 2 on the last axis, with the
count at each band's quantile."""


def credible_interval(Nm, b=None, cl=0.9, *, interval="central", b_sd=0.0, b_prior="gamma",
                      eff=1.0, eff_sd=0.0, eff_prior="gamma", Noff=None, tau=None, threads=None,
                      errors="raise", reasons=False):
    """The credible interval [lower, upper] on the signal holding cl of its posterior.

    With C the posterior distribution function of the signal,

        C(S) = E[(Q(Nm + 1, b) - Q(Nm + 1, b + eff * S)) / eff] / E[Q(Nm + 1, b) / eff],

    interval "central" has equal tails, C(lower) = (1 - cl) / 2 and C(upper)
    = (1 + cl) / 2; "shortest" is the highest-posterior-density interval
    (equal density at both ends; [0, upper limit] whenever the density at 0
    is at least that at the upper limit, as where the mode lies at or a
    little above 0); "upper" is [0, upper_limit].

    The arguments are upper_limit's (exact arithmetic only; errors and
    reasons too) and broadcast together.  Returns CredibleInterval(lower,
    upper): floats for scalar arguments, else ndarrays of the broadcast shape
    (pandas Series for a Series argument).

    >>> lower, upper = credible_interval(10, 2.0, 0.9)
    >>> round(lower, 6), round(upper, 6)
    (4.169179, 14.962237)
    >>> [round(x, 6) for x in credible_interval(10, 2.0, 0.6827, interval="shortest", b_sd=0.5)]
    [5.11989, 11.596417]
    """
    return _with_errors(errors, reasons, lambda: _credible_interval(
        Nm, b, cl, interval, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau, threads))


def _credible_interval(Nm, b, cl, interval, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau,
                       threads):
    kind = getattr(_core.interval, _choice("interval", interval, intervals))
    priors = _Priors(b, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau)
    workers = _threads(threads)
    shape, arguments = _analysis_requests(Nm, cl, priors)
    lower, upper, failure = _core.credible_interval_each(kind=kind, threads=workers,
                                                         collect=_collecting(), **arguments)
    lower, upper = lower.reshape(shape), upper.reshape(shape)
    _settle(failure, shape, [lower, upper])
    if not shape:
        return CredibleInterval(float(lower), float(upper))
    series = _series_among(Nm, *priors.raw, cl)
    if series is not None and len(shape) == 1:
        import pandas

        return CredibleInterval(pandas.Series(lower, index=series.index, name="lower"),
                                pandas.Series(upper, index=series.index, name="upper"))
    return CredibleInterval(lower, upper)


def expected_limits(b=None, cl=0.9, *, b_sd=0.0, b_prior="gamma", eff=1.0, eff_sd=0.0,
                    eff_prior="gamma", Noff=None, tau=None, threads=None, errors="raise",
                    reasons=False):
    """The expected upper limits at cl before the count is seen: the median
    and the +-1 and +-2 sigma bands.

    The count is drawn from the background alone, its prior predictive:
    Poisson(b) for a known b, the Poisson's mixture over b's prior
    otherwise.  The limit rises with the count, so the limit's quantile at
    q is the limit at the count's quantile n_q, the smallest n with
    P(N <= n) >= q: exact, no pseudo-experiments.  The quantiles are
    expected_quantiles, the standard normal distribution function at -2 .. 2
    (0.0227501..., 0.158655..., 0.5, 0.841345..., 0.977250...); the bands
    expected_bands (-2 .. 2).

    The arguments are upper_limit's, without a count, and broadcast
    together.  Returns an ndarray of their broadcast shape with one more
    axis, last, of the 5 bands (a pandas DataFrame with a column per band for
    a Series argument).  expected_limits_result gives the counts too.
    errors and reasons are upper_limit's: with errors="nan" an invalid
    request's 5 limits are NaN, its reason given once.

    >>> expected_limits(3.0, 0.9).round(6)
    array([2.302585, 2.838921, 4.362388, 6.437135, 8.795844])
    >>> expected_limits([1.0, 10.0], 0.95, b_sd=[0.2, 3.0]).shape
    (2, 5)
    """
    return _with_errors(errors, reasons, lambda: _expected(
        b, cl, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau, threads)[0])


def expected_limits_result(b=None, cl=0.9, *, b_sd=0.0, b_prior="gamma", eff=1.0, eff_sd=0.0,
                           eff_prior="gamma", Noff=None, tau=None, threads=None):
    """expected_limits with the count at each band's quantile: ExpectedLimits(limit, Nm).

    >>> expected_limits_result(3.0, 0.9).Nm
    array([0, 1, 3, 5, 7])
    """
    return ExpectedLimits(*_expected(b, cl, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau,
                                     threads))


def _expected(b, cl, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau, threads):
    priors = _Priors(b, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau)
    workers = _threads(threads)
    shape, arguments = _analysis_requests(None, cl, priors)
    limits, counts, failure = _core.expected_limits_each(threads=workers, collect=_collecting(),
                                                         **arguments)
    bands = (len(expected_bands),)
    limits, counts = limits.reshape(shape + bands), counts.reshape(shape + bands)
    _settle(failure, shape, [limits], per_request=bands)
    series = _series_among(*priors.raw, cl)
    if series is not None and len(shape) == 1:
        import pandas

        return (pandas.DataFrame(limits, index=series.index, columns=list(expected_bands)),
                pandas.DataFrame(counts, index=series.index, columns=list(expected_bands)))
    return limits, counts
