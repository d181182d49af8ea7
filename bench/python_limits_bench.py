"""effect_limit.upper_limits against SciPy's vectorised closed form.

    PYTHONPATH=build/python python3 bench/python_limits_bench.py   (make bench runs it)
    PYTHONPATH=build/python python3 bench/python_limits_bench.py --levels 1

For n = 10**3 and 10**6 (Nm, b) pairs at the three levels 68.27 %, 90 % and
95.45 % (with --levels 1, at 90 % alone), the time of

- effect_limit.upper_limits(Nm, b, levels, threads=1), and with threads=None
  (every core this process may use); with one level,
  effect_limit.upper_limit(Nm, b, 0.9, threads=...);
- SciPy: gammainccinv(Nm + 1, (1 - cl) * gammaincc(Nm + 1, b)) - b, one numpy
  expression per level, on one core (SciPy's special functions do not thread);

on two samples: "moderate" (Nm uniform in 0..100, b uniform in [0, 100]) and
"b >> Nm" (Nm uniform in 0..20, b uniform in [100, 5000]), where
gammaincc(Nm + 1, b) underflows and the closed form gives inf or NaN.  Each
time is the best of several rounds, in which the three take turns.  Where
SciPy's value is not finite, effect_limit's is checked against mpmath at 40
digits on a sample of those points, and its largest relative error printed.
"""
import argparse
import os
import sys
import time

import mpmath
import numpy as np
from scipy.special import gammaincc, gammainccinv

import effect_limit

LEVELS = np.array(effect_limit.default_levels)
ONE_LEVEL = np.array([0.9])


def sample(kind, n, seed):
    rng = np.random.default_rng(seed)
    if kind == "moderate":
        return rng.integers(0, 101, n), rng.uniform(0.0, 100.0, n)
    return rng.integers(0, 21, n), rng.uniform(100.0, 5000.0, n)


def scipy_limits(Nm, b):
    with np.errstate(all="ignore"):
        q = [gammainccinv(Nm + 1, (1.0 - cl) * gammaincc(Nm + 1, b)) - b for cl in LEVELS]
    return np.stack(q, axis=-1)


def best_times(functions, repeats):
    """The least time of each function over REPEATS rounds, the functions
    taking turns within a round, so that a slow spell of a shared machine
    falls on each alike; with each function's last result."""
    best = [float("inf")] * len(functions)
    results = [None] * len(functions)
    for _ in range(repeats):
        for i, function in enumerate(functions):
            start = time.perf_counter()
            results[i] = function()
            best[i] = min(best[i], time.perf_counter() - start)
    return list(zip(best, results))


def reference_limit(n, b, cl):
    with mpmath.workdps(40):
        q = lambda x: mpmath.gammainc(n + 1, x, mpmath.inf, regularized=True)
        target = (1 - mpmath.mpf(cl)) * q(mpmath.mpf(b))
        return float(mpmath.findroot(lambda s: q(b + s) / target - 1,
                                     (mpmath.mpf(0), mpmath.mpf(60)), solver="illinois",
                                     verify=False))


def effect_limit_limits(Nm, b, threads):
    """effect_limit's limits, n x len(LEVELS): upper_limit for one level,
    upper_limits for several."""
    if LEVELS.size == 1:
        return effect_limit.upper_limit(Nm, b, float(LEVELS[0]), threads=threads)[:, np.newaxis]
    return effect_limit.upper_limits(Nm, b, LEVELS, threads=threads)


def main():
    global LEVELS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--levels", type=int, choices=(1, 3), default=3,
                        help="3: 68.27, 90 and 95.45 %% (the default); 1: 90 %% alone")
    if parser.parse_args().levels == 1:
        LEVELS = ONE_LEVEL
    cores = len(os.sched_getaffinity(0))
    print("effect_limit %s against SciPy's closed form, levels %s; %d cores"
          % (effect_limit.__version__, ", ".join("%g" % cl for cl in LEVELS), cores))
    print()
    print("| sample | pairs | SciPy, 1 core | effect_limit, 1 thread | ratio "
          "| effect_limit, %d threads | ratio | SciPy inf/NaN | effect_limit's error there |"
          % cores)
    print("|---|---|---|---|---|---|---|---|---|")
    for kind in ("moderate", "b >> Nm"):
        for n in (10**3, 10**6):
            Nm, b = sample(kind, n, 18)
            repeats = 20 if n <= 10**3 else 3
            (scipy_time, closed), (one_time, ours), (all_time, ours_all) = best_times(
                [lambda: scipy_limits(Nm, b),
                 lambda: effect_limit_limits(Nm, b, 1),
                 lambda: effect_limit_limits(Nm, b, None)], repeats)
            assert ours.view(np.uint64).tolist() == ours_all.view(np.uint64).tolist()
            bad = ~np.isfinite(closed)
            error = "-"
            if bad.any():
                where = np.argwhere(bad)[:: max(1, int(bad.sum()) // 12)][:12]
                worst = max(abs(ours[i, j] / reference_limit(int(Nm[i]), float(b[i]),
                                                             float(LEVELS[j])) - 1)
                            for i, j in where)
                error = "%.1e (%d checked)" % (worst, len(where))
            print("| %s | %.0e | %.4f s | %.4f s | %.2f | %.4f s | %.2f | %d of %d | %s |"
                  % (kind, n, scipy_time, one_time, scipy_time / one_time, all_time,
                     scipy_time / all_time, int(bad.sum()), bad.size, error))
            sys.stdout.flush()
    print()
    print("ratio: SciPy's time over effect_limit's (above 1: effect_limit is faster).")


if __name__ == "__main__":
    main()
