"""The posterior density of the signal for an uncertain background or
efficiency, from the library's own posterior through its quantiles.

The library gives the posterior's quantile function: the upper limit at level
p is q(p) = C^-1(p), C the posterior distribution function.  The density at s
is 1 / q'(p) at p = C(s).  Against v = log(p / (1 - p)), log q is smooth on a
scale of 1 at both ends (about v - log p(0) below the bulk, where p ~ p(0) s,
or v / k where p ~ s^k; about log v in an exponential tail), so its slope is
taken from the degree-4 polynomial through log q at five levels about h
apart, each level's v computed from the double the library is given (so that
rounding the level costs nothing), and

    p(s) = p (1 - p) / (q (d log q / dv)),    v solving log q(v) = log s

by Newton's method from a table of q, kept inside a bracket by bisection.

Accuracy: the library's tail C carries an absolute error near 1e-17 where C is
small and a relative one near 1e-16 in 1 - C; in v that is about 1e-16 / p +
1e-15, which a polynomial slope divides by h, against h^4 from the polynomial
itself; h = 0.5 (1e-16 / p + 1e-15)^(1/5) balances them.  Measured against
mpmath (plot_test.py): a relative error of at most 1e-9 from s = 0 to the far
tail.  Below the 1e-6 quantile s_low, where a level holds too few digits of
C, the density is the polynomial in s through its values at 1 .. 5 times
s_low, extrapolated; where that and the cubic through 1 .. 4 times s_low
differ by more than 1e-6 relative (the density varies on the scale of s_low,
as where the background's prior piles up at 0), s is refused, its message
giving s_low.  Where 1 - C(s) < 1e-9 the level as a double holds too few
digits of the tail, and s is refused.
"""
import numpy as np

from . import _core
from ._arguments import _raise_failure

#: The levels of the table, the bracket of Newton's method.
lowest_level = 1e-6
highest_level = 1.0 - 1e-9


def _logit(p):
    return np.log(p) - np.log1p(-p)


def _expit(v):
    return np.where(v < 0, np.exp(np.minimum(v, 0)) / (1.0 + np.exp(np.minimum(v, 0))),
                    1.0 / (1.0 + np.exp(-np.maximum(v, 0))))


def _step(p):
    """The stencil's spacing in v at level p (the factor 0.5 as measured best)."""
    return 0.5 * (1e-16 / p + 1e-15) ** 0.2


def _lagrange(nodes, x):
    """(value weights, slope weights) at x of the polynomial through `nodes`
    (each row one stencil), shape nodes.shape."""
    count = nodes.shape[-1]
    value = np.ones(nodes.shape)
    slope = np.zeros(nodes.shape)
    for k in range(count):
        others = [j for j in range(count) if j != k]
        scale = np.prod([nodes[:, k] - nodes[:, j] for j in others], axis=0)
        value[:, k] = np.prod([x - nodes[:, j] for j in others], axis=0) / scale
        total = 0.0
        for m in others:
            total = total + np.prod([x - nodes[:, j] for j in others if j != m], axis=0)
        slope[:, k] = total / scale
    return value, slope


class uncertain_density:
    """The posterior density of one uncertain model (Nm and priors single values)."""

    def __init__(self, Nm, priors, threads):
        self.threads = threads
        arguments = priors.core_arguments(())
        arguments["Nm"] = np.array([Nm], dtype=np.int64)
        self.arguments = arguments
        # The model's own refusal (a normal efficiency, say), without an index.
        _, failure = _core.analysis_upper_limit_each(n=1, cl=np.array([0.5]), threads=1,
                                                     **arguments)
        _raise_failure(failure, ())
        self.table_v = np.linspace(_logit(lowest_level), _logit(highest_level), 48)
        self.table_log_q = np.log(self.quantile(_expit(self.table_v)))

    def quantile(self, p):
        """The library's q at each level of an array p, 0 < p < 1."""
        flat = np.ascontiguousarray(p, dtype=np.float64).reshape(-1)
        limits, failure = _core.analysis_upper_limit_each(n=flat.size, cl=flat,
                                                          threads=self.threads, **self.arguments)
        _raise_failure(failure, ())
        return limits.reshape(np.shape(p))

    def log_value_and_slope(self, v):
        """(log q(v), d log q / dv) from the polynomial through five levels about v."""
        p = _expit(v)
        h = _step(p)
        levels = _expit(v[:, np.newaxis] + h[:, np.newaxis] * np.arange(-2.0, 3.0))
        nodes = _logit(levels)  # the v of each level as the library sees it
        log_q = np.log(self.quantile(levels))
        value, slope = _lagrange(nodes, v)
        return np.sum(value * log_q, axis=-1), np.sum(slope * log_q, axis=-1)

    def _at_levels(self, v):
        """(s, density) at levels v."""
        log_q, slope = self.log_value_and_slope(v)
        p = _expit(v)
        q = np.exp(log_q)
        return q, p * (1.0 - p) / (q * slope)

    def lowest_signal(self):
        """The 1e-6 quantile, below which the density is extrapolated."""
        return float(np.exp(self.table_log_q[0]))

    def __call__(self, s):
        """The density at each s of a flat array (0 below s = 0)."""
        density = np.zeros(s.shape)
        x = np.maximum(s, 0.0)
        lowest, highest = np.exp(self.table_log_q[0]), np.exp(self.table_log_q[-1])
        beyond = x > highest
        if beyond.any():
            raise ValueError(
                "s = %r lies beyond the posterior's 1 - 1e-9 quantile (s = %.6g): the density of "
                "an uncertain model is not computed that far in the tail"
                % (float(x[beyond][0]), highest))
        below = x < lowest
        if below.any():
            # The polynomials in s through the density at 1 .. 5 and 1 .. 4
            # times the lowest s: their difference bounds the error.
            points = lowest * np.arange(1.0, 6.0)
            values = self._solved(points)
            count = int(below.sum())
            quartic, _ = _lagrange(points[np.newaxis, :].repeat(count, 0), x[below])
            cubic, _ = _lagrange(points[np.newaxis, :4].repeat(count, 0), x[below])
            estimate = np.sum(quartic * values, axis=-1)
            check = np.sum(cubic * values[:4], axis=-1)
            loose = ~(np.abs(estimate - check) <= 1e-6 * np.abs(estimate))
            if loose.any():
                raise ValueError(
                    "s = %r lies below the posterior's 1e-6 quantile (s = %.6g), where the density "
                    "of this model varies too fast to be drawn from the library's quantiles"
                    % (float(x[below][loose][0]), lowest))
            density[below] = estimate
        inside = np.flatnonzero(~below)
        density[inside] = self._solved(x[inside])
        return np.where(s >= 0.0, density, 0.0)

    def _solved(self, target):
        """The density at each s of `target`, all within the table."""
        density = np.empty(target.shape)
        todo = np.arange(target.size)
        goal = np.log(target)
        right = np.clip(np.searchsorted(self.table_log_q, goal), 1, self.table_v.size - 1)
        lo, hi = self.table_v[right - 1], self.table_v[right]
        v = np.interp(goal, self.table_log_q, self.table_v)
        for _ in range(60):
            if not todo.size:
                break
            log_q, slope = self.log_value_and_slope(v)
            miss = goal - log_q
            p = _expit(v)
            # The quantiles' own noise bounds how close log q comes to log s.
            done = np.abs(miss) <= 1e-13 + 3e-16 * (1.0 / p + 1.0 / (1.0 - p)) * np.abs(slope)
            q = np.exp(log_q[done])
            density[todo[done]] = p[done] * (1.0 - p[done]) / (q * slope[done])
            keep = ~done
            todo, goal, v, miss, slope = todo[keep], goal[keep], v[keep], miss[keep], slope[keep]
            lo, hi = np.where(miss > 0, v, lo[keep]), np.where(miss > 0, hi[keep], v)
            following = v + miss / slope
            v = np.where((following > lo) & (following < hi), following, 0.5 * (lo + hi))
        if todo.size:
            raise ArithmeticError("effect_limit: the posterior's quantile at s = %r was not "
                                  "found" % float(np.exp(goal[0])))
        return density
