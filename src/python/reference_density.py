#!/usr/bin/env python3
"""Prints the reference posterior densities of plot_test.py, once, with mpmath
at 30 digits: Nm = 5 events over a gamma background of mean 3 and sd 1 (shape
9, rate 3), every signal event seen,

    p(s | 5) = E[Poisson(5 | b + s)] / E[Q(6, b)],

the expectations over the prior by tanh-sinh quadrature.  Run it with any
Python that has mpmath; the tests need no mpmath for these values.
"""
import mpmath

mpmath.mp.dps = 30


def density(s, n=5, mean=3, sd=1):
    k = (mpmath.mpf(mean) / sd) ** 2
    rate = k / mean
    prior = lambda b: rate ** k * b ** (k - 1) * mpmath.exp(-rate * b) / mpmath.gamma(k)  # noqa
    poisson = lambda x: mpmath.exp(n * mpmath.log(x) - x - mpmath.loggamma(n + 1))  # noqa
    upper_q = lambda b: mpmath.gammainc(n + 1, b, mpmath.inf, regularized=True)  # noqa
    cuts = [0, mean, 3 * mean, mpmath.inf]
    return (mpmath.quad(lambda b: prior(b) * poisson(b + s), cuts)
            / mpmath.quad(lambda b: prior(b) * upper_q(b), cuts))


if __name__ == "__main__":
    for s in ("0", "0.5", "2", "6", "12", "20"):
        print("    (%s, %s)," % (s, mpmath.nstr(density(mpmath.mpf(s)), 20)))
