"""The posterior density of the signal for an uncertain background or
efficiency, from the library's own posterior through its quantiles.

The library gives the posterior's quantile function: the upper limit at level
p is q(p) = C^-1(p), C the posterior distribution function.  The density at s
is 1 / q'(p) at p = C(s).  In t = -log(1 - p), q is smooth at both ends (about
t / p(0) near 0, about t / rate in an exponential tail), so q'(t) is taken as
the slope of the degree-4 polynomial through q at five points h apart (q(0) =
0 exactly, no call), and

    p(s) = exp(-t) / q'(t),    t solving q(t) = s

by Newton's method from a table of q, kept inside a bracket by bisection.

Accuracy: the level handed to the library is a double, so a quantile carries
an error of about 1e-16 in p, e^t 1e-16 relative in 1 - p; in q'(t) it becomes
e^t 1e-16 / h, against h^4 from the polynomial.  h = 0.3 (1e-16 e^t)^(1/5)
balances the two: a relative error of at most 3e-11 from s = 0 to the far
tail of a gamma background against mpmath (plot_test.py), some 1e-7 at t = 20.  Where 1 - C(s) < 1e-9 (t > 20.7)
the level as a double holds too few digits of the tail, and s is refused.
"""
import math

import numpy as np

from . import _core
from ._arguments import _flat, _raise_failure

#: The largest t = -log(1 - C(s)) answered: 1 - C(s) >= 1e-9.
max_t = -math.log(1e-9)

#: The points of the five-point stencil, in steps of h.
_nodes = np.arange(5.0)


def _step(t):
    """The stencil's spacing in t at t (the factor 0.3 as measured best)."""
    return 0.3 * (1e-16 * np.exp(t)) ** 0.2


def _weights(u, derivative):
    """The Lagrange weights at u (an array, in steps from the first node) of
    the polynomial through the five nodes: its value, or with derivative its
    slope per step.  Shape u.shape + (5,)."""
    u = np.asarray(u, dtype=np.float64)[..., np.newaxis]
    weights = []
    for k in range(5):
        others = [j for j in range(5) if j != k]
        scale = np.prod([k - j for j in others])
        if not derivative:
            weights.append(np.prod([u[..., 0] - j for j in others], axis=0) / scale)
            continue
        slope = 0.0
        for m in others:
            slope = slope + np.prod([u[..., 0] - j for j in others if j != m], axis=0)
        weights.append(slope / scale)
    return np.stack(weights, axis=-1)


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
        self.table_t = np.linspace(0.0, max_t, 42)
        self.table_q = self.quantile(self.table_t)

    def quantile(self, t):
        """q at t = -log(1 - p), an array; 0 at t = 0."""
        t = np.asarray(t, dtype=np.float64)
        flat = t.reshape(-1)
        out = np.zeros(flat.shape)
        inside = flat > 0.0
        levels = -np.expm1(-flat[inside])
        if levels.size:
            limits, failure = _core.analysis_upper_limit_each(
                n=levels.size, cl=np.ascontiguousarray(levels), threads=self.threads,
                **self.arguments)
            _raise_failure(failure, ())
            out[inside] = limits
        return out.reshape(t.shape)

    def value_and_slope(self, t):
        """(q(t), q'(t)) from the polynomial through the stencil around t."""
        h = _step(t)
        first = np.maximum(t - 2.0 * h, 0.0)
        points = first[:, np.newaxis] + h[:, np.newaxis] * _nodes
        q = self.quantile(points)
        u = (t - first) / h
        value = np.sum(_weights(u, False) * q, axis=-1)
        slope = np.sum(_weights(u, True) * q, axis=-1) / h
        return value, slope

    def at_quantile_point(self, t):
        """(s, p(s)) at t: s = q(t) and the density there, for the drawing of a curve."""
        value, slope = self.value_and_slope(np.asarray(t, dtype=np.float64))
        return value, np.exp(-t) / slope

    def largest_signal(self):
        """The largest s answered: q at 1 - C(s) = 1e-9."""
        return float(self.table_q[-1])

    def __call__(self, s):
        """The density at each s of a flat array (s >= 0 where it matters)."""
        density = np.zeros(s.shape)
        x = np.maximum(s, 0.0)
        beyond = x > self.table_q[-1]
        if beyond.any():
            raise ValueError(
                "s = %r lies beyond the posterior's 1 - 1e-9 quantile (s = %.6g): the density of "
                "an uncertain model is not computed that far in the tail"
                % (float(x[beyond][0]), self.table_q[-1]))
        at_zero = x == 0.0
        if at_zero.any():
            _, slope = self.value_and_slope(np.zeros(1))
            density[at_zero] = 1.0 / slope[0]
        todo = np.flatnonzero(~at_zero)
        target = x[todo]
        right = np.clip(np.searchsorted(self.table_q, target), 1, self.table_q.size - 1)
        lo, hi = self.table_t[right - 1], self.table_t[right]
        t = np.interp(target, self.table_q, self.table_t)
        for _ in range(60):
            if not todo.size:
                break
            value, slope = self.value_and_slope(t)
            miss = target - value
            done = np.abs(miss) <= 1e-13 * target
            density[todo[done]] = np.exp(-t[done]) / slope[done]
            keep = ~done
            todo, target, t, miss, slope = todo[keep], target[keep], t[keep], miss[keep], slope[keep]
            lo, hi = np.where(miss > 0, t, lo[keep]), np.where(miss > 0, hi[keep], t)
            following = t + miss / slope
            t = np.where((following > lo) & (following < hi), following, 0.5 * (lo + hi))
        if todo.size:
            raise ArithmeticError("effect_limit: the posterior's quantile at s = %r was not "
                                  "found" % float(target[0]))
        return np.where(s >= 0.0, density, 0.0)
