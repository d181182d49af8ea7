"""effect_limit with an uncertain background and efficiency: upper limits,
credible intervals and expected limits.  Broadcasting, the values against the
C++ library's bits and against mpmath's (committed tables), the
known-background case, argument errors and the library's refusals, threads
and the interpreter lock."""
import collections
import csv
import math
import os
import subprocess
import threading
from decimal import Decimal, localcontext

import numpy as np
import pandas as pd
import pytest

import effect_limit

ANALYSIS_LIBRARY_BITS = os.environ["EFFECT_LIMIT_ANALYSIS_LIBRARY_BITS"]

NO_SIDEBAND = dict(Noff=None, tau=None)


def bits(values):
    return np.asarray(values, dtype=np.float64).view(np.uint64)


# --- an independent reference: the posterior by quadrature in mpmath -------
#
# The library sums negative-binomial weights for gamma priors and uses
# double-precision quadrature otherwise; scripts/make-reference-python-analysis
# takes every expectation over a prior by mpmath's tanh-sinh quadrature of the
# prior's density, at 30 digits, and writes the posterior's distribution
# function C, density p and its derivative p' at each end tested (the root S*
# of the end's equation) to REFERENCE_POINTS, with the expected limits'
# quantile levels and counts.

REFERENCE_POINTS = os.path.join(os.environ["EFFECT_LIMIT_SOURCE_DIR"], "src", "python",
                                "reference_python_analysis.csv")
# The table's numbers have 30 digits: worked with 40.
PRECISION = 40


def reference_points(kind):
    with open(REFERENCE_POINTS, newline="") as table:
        lines = [line for line in table if not line.startswith("#")]
    return [row for row in csv.DictReader(lines) if row["row"] == kind]


class reference_posterior:
    """C and p of the posterior of case `case` (n and the request as the
    table was written for), at S within 1e-6 S* of one of the ends S* of the
    table, by Taylor's formula: C(S) = C* + p* d + p'* d^2 / 2 and
    p(S) = p* + p'* d, d = S - S*, exact there to a relative (d / S*)^2 of
    the terms, far below every tolerance here."""

    def __init__(self, case, n, request):
        self.ends = []
        for row in reference_points("point"):
            if int(row["case"]) == case:
                assert row["request"] == repr((n, request)), (row, n, request)
                self.ends.append(tuple(Decimal(row[k]) for k in ("value", "C", "p", "dp")))
        assert len(self.ends) == 5

    def _at(self, S):
        S = Decimal(S)
        end = min(self.ends, key=lambda e: abs(S - e[0]))
        d = S - end[0]
        assert abs(d) <= Decimal("1e-6") * end[0], (S, "far from every end of the table")
        return d, end

    def C(self, S):
        with localcontext() as context:
            context.prec = PRECISION
            d, (_, C, p, dp) = self._at(S)
            return C + p * d + dp * d * d / 2

    def p(self, S):
        with localcontext() as context:
            context.prec = PRECISION
            d, (_, _, p, dp) = self._at(S)
            return p + dp * d


def relative_error(S, C, p, level):
    """How far S is from the root of C(S) = level, relative to S (Newton's step)."""
    if S == 0.0:
        return 0.0 if level == 0 else math.inf
    with localcontext() as context:
        context.prec = PRECISION
        return float(abs((C(S) - level) / p(S)) / Decimal(S))


# Domain of the issue: gamma shapes and sidebands to 1e-10, the quadrature
# shapes to 1e-8.
REFERENCE_CASES = [
    (5, dict(b=3.0, b_sd=1.0), 1e-10),
    (100, dict(b=80.0, b_sd=10.0), 1e-10),
    (3, dict(b=1e-3, b_sd=3e-3), 1e-10),  # sd = 3 b: a gamma shape of 1/9
    (12, dict(Noff=20, tau=4.0), 1e-10),
    (10, dict(b=2.0, eff=0.8, eff_sd=0.1), 1e-10),
    (20, dict(b=15.0, b_sd=4.0, b_prior="normal"), 1e-8),
    (7, dict(b=2.0, b_sd=1.5, b_prior="lognormal"), 1e-8),
    (10, dict(b=2.0, eff=0.5, eff_sd=0.2, eff_prior="lognormal"), 1e-8),
]


@pytest.mark.parametrize("case", range(len(REFERENCE_CASES)))
def test_limits_and_intervals_are_mpmaths(case):
    n, request_, tolerance = REFERENCE_CASES[case]
    posterior = reference_posterior(case, n, request_)
    C, p = posterior.C, posterior.p
    limit = effect_limit.upper_limit(n, cl=0.9, **request_)
    assert relative_error(limit, C, p, Decimal(0.9)) <= tolerance

    with localcontext() as context:
        context.prec = PRECISION
        cl = Decimal(0.6827)
        # Equal tails of (1 - cl) / 2.
        lower, upper = effect_limit.credible_interval(n, cl=0.6827, interval="central",
                                                      **request_)
        assert relative_error(lower, C, p, (1 - cl) / 2) <= tolerance
        assert relative_error(upper, C, p, (1 + cl) / 2) <= tolerance

        # The shortest interval holds cl, with equal density at its ends (or
        # starts at 0 where the density is greatest).
        lower, upper = effect_limit.credible_interval(n, cl=0.6827, interval="shortest",
                                                      **request_)
        assert relative_error(upper, C, p, C(lower) + cl) <= tolerance
        if lower > 0:
            assert float(p(lower) / p(upper)) == pytest.approx(1.0, abs=10 * tolerance)
        else:
            assert p(0) >= p(upper)


@pytest.mark.parametrize("request_", [
    dict(b=3.0, b_sd=1.0), dict(b=3.0, b_sd=9.0, b_prior="normal"),
    dict(b=3.0, b_sd=2.0, b_prior="lognormal"), dict(Noff=7, tau=0.5)])
def test_no_count_gives_the_known_background_limit(request_):
    # With Nm = 0 the background cancels from the posterior: exp(-s).
    for cl in (0.6827, 0.9, 0.999):
        assert effect_limit.upper_limit(0, cl=cl, **request_) == \
            pytest.approx(-math.log1p(-cl), rel=1e-12)


EXPECTED_REQUESTS = [dict(b=3.0), dict(b=40.0), dict(b=3.0, b_sd=1.5),
                     dict(b=10.0, eff=0.5, eff_sd=0.1)]


@pytest.mark.parametrize("case", range(len(EXPECTED_REQUESTS)))
def test_expected_limits_are_the_limits_at_the_counts_quantiles(case):
    request_ = EXPECTED_REQUESTS[case]
    assert effect_limit.expected_bands == (-2, -1, 0, 1, 2)
    # The standard normal distribution function at -2 .. 2, the nearest doubles.
    levels = reference_points("level")
    assert [int(row["case"]) for row in levels] == [-2, -1, 0, 1, 2]
    assert effect_limit.expected_quantiles == tuple(float(row["value"]) for row in levels)
    # The smallest counts n with P(N <= n) >= each level, N's law the Poisson
    # over the background's prior.
    (row,) = [row for row in reference_points("counts") if int(row["case"]) == case]
    assert row["request"] == repr(request_)
    counts = [int(count) for count in row["value"].split()]
    result = effect_limit.expected_limits_result(cl=0.9, **request_)
    assert result.Nm.tolist() == counts
    assert bits(result.limit).tolist() == \
        bits(effect_limit.upper_limit(counts, cl=0.9, **request_)).tolist()
    assert bits(effect_limit.expected_limits(cl=0.9, **request_)).tolist() == \
        bits(result.limit).tolist()


def test_the_expected_limits_at_no_background_are_the_limit_of_no_count():
    for cl in (0.6827, 0.9):
        assert effect_limit.expected_limits(0.0, cl).tolist() == \
            [pytest.approx(-math.log1p(-cl), rel=1e-15)] * 5


# --- the committed reference table ------------------------------------------------

REFERENCE_TABLE = os.path.join(os.environ["EFFECT_LIMIT_SOURCE_DIR"], "src", "analysis",
                               "reference_analysis.csv")
# The accuracy: gamma shapes and sidebands to 1e-10, the quadrature
# shapes (normal, lognormal) to 1e-8, relative.
REFERENCE_TOLERANCE = {"known": 1e-10, "gamma": 1e-10, "sideband": 1e-10, "normal": 1e-8,
                       "lognormal": 1e-8}


def reference_rows():
    with open(REFERENCE_TABLE, newline="") as table:
        lines = [line for line in table if not line.startswith("#")]
    return list(csv.DictReader(lines))


def request_of(row):
    """The module's keyword arguments for a row of the reference table."""
    request = dict(cl=float(row["cl"]))
    if row["b_prior"] == "sideband":
        request.update(Noff=int(row["Noff"]), tau=float(row["tau"]))
    else:
        request.update(b=float(row["b"]), b_sd=float(row["b_sd"] or 0),
                       b_prior=row["b_prior"] if row["b_prior"] != "known" else "gamma")
    request.update(eff=float(row["eff"]), eff_sd=float(row["eff_sd"] or 0),
                   eff_prior=row["eff_prior"] if row["eff_prior"] != "known" else "gamma")
    return request


def test_the_module_meets_the_reference_table():
    rows = reference_rows()
    assert "upper" in {row["kind"] for row in rows}
    assert {row["kind"] for row in rows} <= {"upper", "central", "shortest", "expected"}
    # One call over arrays per kind and shapes, as a notebook would make it.
    groups = collections.defaultdict(list)
    for row in rows:
        request = request_of(row)
        groups[(row["kind"], "Noff" in request, request.get("b_prior"),
                request["eff_prior"])].append((row, request))
    worst = {}
    for (kind, _, _, _), members in groups.items():
        group = [row for row, _ in members]
        requests = [request for _, request in members]
        arrays = {name: (np.array([r[name] for r in requests])
                         if name not in ("b_prior", "eff_prior") else value)
                  for name, value in requests[0].items()}
        Nm = np.array([int(row["Nm"]) for row in group])
        if kind == "upper":
            lower, upper = np.zeros(len(group)), effect_limit.upper_limit(Nm, **arrays)
        elif kind == "expected":
            result = effect_limit.expected_limits_result(**arrays)
            band = np.array([int(row["band"]) + 2 for row in group])
            rows_at = np.arange(len(group))
            assert result.Nm[rows_at, band].tolist() == Nm.tolist()
            lower, upper = np.zeros(len(group)), result.limit[rows_at, band]
        else:
            lower, upper = effect_limit.credible_interval(Nm, **arrays, interval=kind)
        for row, low, high in zip(group, lower, upper):
            tolerance = max(REFERENCE_TOLERANCE[row["b_prior"]],
                            REFERENCE_TOLERANCE[row["eff_prior"]])
            for got, text in ((low, row["lower"]), (high, row["upper"])):
                with localcontext() as context:
                    context.prec = PRECISION
                    expected = Decimal(text)
                    error = float(abs(Decimal(got) - expected) /
                                  (expected if expected else Decimal(high)))
                assert error <= tolerance, (row, got)
                key = (kind, row["b_prior"], row["eff_prior"])
                worst[key] = max(worst.get(key, 0.0), error)
    print("largest relative deviation from the reference table:", worst)
    assert len(worst) >= 5  # every background shape at least


# --- the same bits as the library ---------------------------------------------

LIBRARY_REQUESTS = [
    # Nm, b, b_sd, b_prior, Noff, tau, eff, eff_sd, eff_prior
    (5, 3.0, 1.0, "gamma", None, None, 1.0, 0.0, "gamma"),
    (0, 3.0, 1.0, "normal", None, None, 1.0, 0.0, "gamma"),
    (25, 20.0, 5.0, "normal", None, None, 1.0, 0.0, "gamma"),
    (7, 2.0, 1.5, "lognormal", None, None, 1.0, 0.0, "gamma"),
    (12, 0.0, 0.0, "gamma", 20, 4.0, 1.0, 0.0, "gamma"),
    (12, 0.0, 0.0, "gamma", 0, 0.25, 0.8, 0.08, "lognormal"),
    (10, 2.0, 0.0, "gamma", None, None, 0.8, 0.1, "gamma"),
    (10, 2.0, 0.5, "gamma", None, None, 25.0, 4.0, "lognormal"),
    (1000, 990.0, 30.0, "gamma", None, None, 1.0, 0.0, "gamma"),
    (3, 1e-3, 3e-3, "gamma", None, None, 1.0, 0.0, "gamma"),
    (4, 1.0, 0.0, "gamma", None, None, 1.0, 0.0, "gamma"),
]


def library_results(what, requests, cl):
    lines = []
    for Nm, b, b_sd, b_prior, Noff, tau, eff, eff_sd, eff_prior in requests:
        sideband = (-1, 1.0) if Noff is None else (Noff, tau)
        lines.append("%s %d %r %r %s %d %r %r %r %s %r\n" % (
            what, Nm, b, b_sd, b_prior, sideband[0], sideband[1], eff, eff_sd, eff_prior, cl))
    out = subprocess.run([ANALYSIS_LIBRARY_BITS], input="".join(lines), capture_output=True,
                         text=True, check=True).stdout.splitlines()
    assert len(out) == len(requests) and "error" not in out
    return [line.split() for line in out]


def module_call(function, request, cl, **more):
    Nm, b, b_sd, b_prior, Noff, tau, eff, eff_sd, eff_prior = request
    background = dict(b=b, b_sd=b_sd, b_prior=b_prior) if Noff is None else dict(Noff=Noff,
                                                                                  tau=tau)
    counts = () if function is effect_limit.expected_limits_result else (Nm,)
    return function(*counts, cl=cl, eff=eff, eff_sd=eff_sd, eff_prior=eff_prior, **background,
                    **more)


@pytest.mark.parametrize("cl", [0.6827, 0.9, 0.9999])
def test_results_are_the_librarys_bits(cl):
    for request, (limit,) in zip(LIBRARY_REQUESTS, library_results("upper", LIBRARY_REQUESTS, cl)):
        assert "%016x" % bits(module_call(effect_limit.upper_limit, request, cl)) == limit, request
    for kind in ("central", "shortest"):
        for request, pair in zip(LIBRARY_REQUESTS, library_results(kind, LIBRARY_REQUESTS, cl)):
            got = module_call(effect_limit.credible_interval, request, cl, interval=kind)
            assert ["%016x" % v for v in bits(got)] == pair, (kind, request)
    for request, line in zip(LIBRARY_REQUESTS, library_results("expected", LIBRARY_REQUESTS, cl)):
        got = module_call(effect_limit.expected_limits_result, request, cl)
        assert ["%016x" % v for v in bits(got.limit)] == line[:5], request
        assert got.Nm.tolist() == [int(n) for n in line[5:]], request


def test_arrays_of_requests_are_the_librarys_bits_too():
    columns = list(zip(*[r for r in LIBRARY_REQUESTS if r[4] is None and r[3] == "gamma"
                         and r[8] == "gamma"]))
    Nm, b, b_sd, _, _, _, eff, eff_sd, _ = (np.array(c) for c in columns)
    library = library_results("upper", [r for r in LIBRARY_REQUESTS if r[4] is None
                                        and r[3] == "gamma" and r[8] == "gamma"], 0.9)
    module = effect_limit.upper_limit(Nm, b, 0.9, b_sd=b_sd, eff=eff, eff_sd=eff_sd)
    assert ["%016x" % v for v in bits(module)] == [line[0] for line in library]


RUNS = ("Nm,b,b_sd,Noff,tau,eff,eff_sd\n5,3,1,,,1,0\n12,,,20,4,0.8,0.08\n7,2.5,0,,,1.5,0.2\n"
        "0,4,2,,,1,0\n")


@pytest.mark.parametrize("priors", [{}, dict(b_prior="lognormal", eff_prior="lognormal"),
                                    dict(b_prior="normal")])
def test_the_command_lines_csv_holds_the_modules_values(tmp_path, priors):
    runs = tmp_path / "runs.csv"
    runs.write_text(RUNS)
    options = [v for name, value in priors.items() for v in ("--" + name.replace("_", "-"), value)]
    for mode in (["--interval", "upper"], ["--interval", "central"], ["--interval", "shortest"],
                 ["--expected"]):
        command = [os.environ["EFFECT_LIMIT_BINARY"], "-f", "csv", "-c", "0.6827,0.9"]
        out = subprocess.run(command + mode + options + ["-i", str(runs)], capture_output=True,
                             text=True, check=True).stdout
        rows = list(csv.DictReader(out.splitlines()))
        assert rows and all(row["error"] == "" for row in rows)
        for row in rows:
            request = dict(priors, cl=float(row["cl"]), eff=float(row["eff"]),
                           eff_sd=float(row["eff_sd"]))
            if row["Noff"]:
                request.update(Noff=int(row["Noff"]), tau=float(row["tau"]))
            else:
                request.update(b=float(row["b"]), b_sd=float(row["b_sd"]))
            if mode == ["--expected"]:
                result = effect_limit.expected_limits_result(**request)
                band = int(row["band"]) + 2
                got, texts = [result.limit[band]], [row["limit"]]
                assert result.Nm[band] == int(row["Nm"])
            elif mode[1] == "upper":
                got, texts = [effect_limit.upper_limit(int(row["Nm"]), **request)], [row["limit"]]
            else:
                got = effect_limit.credible_interval(int(row["Nm"]), **request, interval=mode[1])
                texts = [row["lower"], row["upper"]]
            # The csv's numbers are the shortest texts that read back to the double.
            assert bits(got).tolist() == bits([float(text) for text in texts]).tolist(), \
                (mode, row)


# --- no uncertainty: today's limits ---------------------------------------------

# Counts up to the analysis limits' largest, 100000.
KNOWN_REQUESTS = [(0, 0.0), (1, 0.0), (5, 1.0), (3, 1.2), (10, 200.0), (100, 50.5), (0, 1e6),
                  (1000, 1000.0), (99999, 99500.25), (2, 1e-300)]
KNOWN_LEVELS = [1e-6, 0.5, 0.6827, 0.9, 0.9545, 0.999999]


def test_without_uncertainty_the_library_gives_the_known_background_limits():
    grid = [(n, b, cl) for n, b in KNOWN_REQUESTS for cl in KNOWN_LEVELS]
    Nm, b, cl = (np.array(column) for column in zip(*grid))
    known = effect_limit.upper_limit(Nm, b, cl)
    # Through the analysis entry point with sd 0 and efficiency 1, in each shape.
    for shape in (effect_limit._core.shape.gamma, effect_limit._core.shape.normal,
                  effect_limit._core.shape.lognormal):
        limits, failure = effect_limit._core.analysis_upper_limit_each(
            n=len(grid), Nm=Nm, b=b, b_sd=np.zeros(1), b_shape=shape, sideband=False,
            Noff=np.zeros(1, np.int64), tau=np.ones(1), eff=np.ones(1), eff_sd=np.zeros(1),
            eff_shape=effect_limit._core.shape.gamma, cl=cl, threads=1)
        assert failure is None
        assert bits(limits).tolist() == bits(known).tolist(), shape
    # The upper credible interval is [0, the limit].
    lower, upper = effect_limit.credible_interval(Nm, b, cl, interval="upper")
    assert (lower == 0).all() and bits(upper).tolist() == bits(known).tolist()


def test_a_vanishing_uncertainty_joins_the_known_background_limit():
    for n, b in [(5, 1.0), (10, 200.0), (100, 50.5)]:
        known = effect_limit.upper_limit(n, b, 0.9)
        for shape in effect_limit.background_priors:
            assert effect_limit.upper_limit(n, b, 0.9, b_sd=1e-6 * b, b_prior=shape) == \
                pytest.approx(known, rel=1e-9), shape
        assert effect_limit.upper_limit(n, b, 0.9, eff_sd=1e-6, eff_prior="lognormal") == \
            pytest.approx(known, rel=1e-9)


def test_a_vanishing_gamma_efficiency_uncertainty_joins_the_known_limit():
    for n, b in [(0, 0.0), (5, 1.0), (50, 40.0)]:
        known = effect_limit.upper_limit(n, b, 0.9)
        for eff_sd in (1e-5, 1e-6, 1e-8):
            assert effect_limit.upper_limit(n, b, 0.9, eff_sd=eff_sd) == \
                pytest.approx(known, rel=1e-9), eff_sd


def test_an_efficiency_scales_the_limit():
    # Poisson(eff s + b): the limit on s is the limit on eff s over eff.
    known = effect_limit.upper_limit([3, 50], [1.0, 40.0], 0.9)
    for eff in (0.25, 1.0, 40.0):
        assert effect_limit.upper_limit([3, 50], [1.0, 40.0], 0.9, eff=eff).tolist() == \
            pytest.approx((known / eff).tolist(), rel=1e-14)


def test_a_sideband_is_the_gamma_background_it_stands_for():
    # Gamma(Noff + 1, rate tau): mean (Noff + 1)/tau, sd sqrt(Noff + 1)/tau.
    for Noff, tau in [(0, 1.0), (20, 4.0), (400, 0.5)]:
        sideband = effect_limit.upper_limit([0, 7, 30], cl=0.9, Noff=Noff, tau=tau)
        gamma = effect_limit.upper_limit([0, 7, 30], (Noff + 1) / tau, 0.9,
                                         b_sd=math.sqrt(Noff + 1) / tau)
        assert sideband.tolist() == pytest.approx(gamma.tolist(), rel=1e-12)


# --- broadcasting -----------------------------------------------------------------

@pytest.mark.parametrize("arguments, shape", [
    (dict(Nm=[1, 2, 3], b=1.0, b_sd=0.5), (3,)),
    (dict(Nm=3, b=2.0, b_sd=[0.5, 1.0]), (2,)),
    (dict(Nm=3, b=2.0, eff=[[0.5], [1.0]], eff_sd=[0.0, 0.1, 0.2]), (2, 3)),
    (dict(Nm=np.arange(2).reshape(2, 1, 1), Noff=[3, 4], tau=np.ones((3, 1))), (2, 3, 2)),
    (dict(Nm=3, b=2.0, b_sd=0.5, cl=[0.6827, 0.9]), (2,)),
    (dict(Nm=[], b=2.0, b_sd=0.5), (0,)),
    (dict(Nm=np.zeros((0, 2), int), b=2.0, b_sd=[0.5, 1.0]), (0, 2)),
])
def test_arrays_broadcast_to_the_shape_numpy_gives(arguments, shape):
    def element(index):
        return {name: (np.broadcast_to(np.asarray(value), shape)[index].item()
                       if name in ("Nm", "b", "b_sd", "eff", "eff_sd", "Noff", "tau", "cl")
                       else value) for name, value in arguments.items()}

    limits = effect_limit.upper_limit(**arguments)
    lower, upper = effect_limit.credible_interval(**arguments)
    for values in (limits, lower, upper):
        assert isinstance(values, np.ndarray) and values.shape == shape
        assert values.dtype == np.float64
    for index in np.ndindex(shape):
        scalar = element(index)
        assert bits(limits[index]) == bits(effect_limit.upper_limit(**scalar))
        interval = effect_limit.credible_interval(**scalar)
        assert (bits(lower[index]), bits(upper[index])) == tuple(bits(interval))
    if "cl" not in arguments:
        levels = effect_limit.upper_limits(**arguments, cl=[0.5, 0.9])
        assert levels.shape == shape + (2,)
        for index in np.ndindex(shape):
            for k, cl in enumerate([0.5, 0.9]):
                assert bits(levels[index + (k,)]) == \
                    bits(effect_limit.upper_limit(**element(index), cl=cl))


def test_expected_limits_add_a_last_axis_of_five_bands():
    limits = effect_limit.expected_limits([[1.0], [4.0]], [0.6827, 0.9, 0.95], b_sd=0.5)
    assert limits.shape == (2, 3, 5)
    for i, b in enumerate([1.0, 4.0]):
        for j, cl in enumerate([0.6827, 0.9, 0.95]):
            assert bits(limits[i, j]).tolist() == \
                bits(effect_limit.expected_limits(b, cl, b_sd=0.5)).tolist()
    assert effect_limit.expected_limits([], 0.9).shape == (0, 5)
    result = effect_limit.expected_limits_result(Noff=[[3, 4]], tau=2.0)
    assert result.limit.shape == result.Nm.shape == (1, 2, 5)
    assert result.Nm.dtype == np.int64


def test_scalars_and_zero_dimensional_arrays_give_floats():
    for args in [(5, 3.0, 0.9), (np.int32(5), np.float32(3.0), 0.9),
                 (np.array(5), np.array(3.0), np.array(0.9))]:
        limit = effect_limit.upper_limit(*args, b_sd=np.array(1.0))
        assert type(limit) is float and limit == effect_limit.upper_limit(5, 3.0, 0.9, b_sd=1.0)
        interval = effect_limit.credible_interval(*args, b_sd=1.0)
        assert type(interval.lower) is float and type(interval.upper) is float
    assert effect_limit.expected_limits(3.0).shape == (5,)


def test_a_pandas_series_gives_series_and_frames_on_its_index():
    frame = pd.DataFrame({"Nm": [5, 3], "b": [3.0, 1.2], "b_sd": [1.0, 0.3]},
                         index=["run 7", "run 9"])
    limits = effect_limit.upper_limit(frame["Nm"], frame["b"], 0.9, b_sd=frame["b_sd"])
    assert isinstance(limits, pd.Series) and list(limits.index) == ["run 7", "run 9"]
    assert limits.name == "limit"
    assert limits.tolist() == effect_limit.upper_limit([5, 3], [3.0, 1.2], b_sd=[1.0, 0.3]).tolist()
    table = effect_limit.upper_limits(frame["Nm"], 3.0, [0.9, 0.95], b_sd=1.0)
    assert isinstance(table, pd.DataFrame) and list(table.columns) == ["90%", "95%"]
    interval = effect_limit.credible_interval(frame["Nm"], frame["b"], b_sd=frame["b_sd"])
    assert (interval.lower.name, interval.upper.name) == ("lower", "upper")
    assert list(interval.upper.index) == ["run 7", "run 9"]
    expected = effect_limit.expected_limits(frame["b"], b_sd=frame["b_sd"])
    assert isinstance(expected, pd.DataFrame)
    assert list(expected.columns) == [-2, -1, 0, 1, 2] and list(expected.index) == ["run 7", "run 9"]


# --- errors ---------------------------------------------------------------------------

GAMMA_EFFICIENCY_REFUSAL = (
    "a gamma efficiency prior with eff_sd >= eff (shape <= 1) has no proper posterior: its "
    "density does not vanish at eff = 0, so under the flat signal prior the posterior cannot be "
    "normalised; got eff = 1, eff_sd = 1.5; use eff_sd < eff or a lognormal efficiency prior")
NORMAL_EFFICIENCY_REFUSAL = (
    "a normal efficiency prior has no proper posterior: its density is positive at eff = 0, so "
    "under the flat signal prior the posterior falls as 1/s and cannot be normalised; use a gamma "
    "(eff_sd < eff) or lognormal efficiency prior")


@pytest.mark.parametrize("call, message", [
    (lambda: effect_limit.upper_limit(5), "b must be given, or a sideband's Noff and tau"),
    (lambda: effect_limit.upper_limit(5, Noff=3), "a sideband needs both Noff and tau"),
    (lambda: effect_limit.upper_limit(5, 1.0, Noff=3, tau=1.0),
     "give b or a sideband (Noff and tau), not both"),
    (lambda: effect_limit.upper_limit(5, 1.0, b_sd=[0.5, -1.0]),
     "b_sd must be finite and not negative, got -1.0 at index 1"),
    (lambda: effect_limit.upper_limit(5, 1.0, b_sd=float("nan")),
     "b_sd must be finite and not negative, got nan"),
    (lambda: effect_limit.upper_limit(5, Noff=3, tau=1.0, b_sd=0.5),
     "b_sd does not apply to a sideband, got 0.5"),
    (lambda: effect_limit.upper_limit(5, 1.0, eff=[[1.0, 0.0]]),
     "eff must be finite and positive, got 0.0 at index (0, 1)"),
    (lambda: effect_limit.upper_limit(5, 1.0, eff_sd=-0.1),
     "eff_sd must be finite and not negative, got -0.1"),
    (lambda: effect_limit.upper_limit(5, Noff=[3, -1], tau=1.0),
     "Noff must not be negative, got -1 at index 1"),
    (lambda: effect_limit.upper_limit(5, Noff=2.5, tau=1.0), "Noff must be a whole number, got 2.5"),
    (lambda: effect_limit.upper_limit(5, Noff=3, tau=[1.0, 0.0]),
     "tau must be finite and positive, got 0.0 at index 1"),
    (lambda: effect_limit.upper_limit(5, 1.0, b_prior="poisson"),
     "b_prior must be 'gamma', 'normal' or 'lognormal', got 'poisson'"),
    (lambda: effect_limit.upper_limit(5, 1.0, eff_prior="uniform"),
     "eff_prior must be 'gamma' or 'lognormal', got 'uniform'"),
    (lambda: effect_limit.credible_interval(5, 1.0, interval="narrowest"),
     "interval must be 'upper', 'central' or 'shortest', got 'narrowest'"),
    (lambda: effect_limit.upper_limit(5, 1.0, b_sd=0.5, arithmetic="legacy"),
     "arithmetic 'legacy' takes a known background and efficiency 1 only"),
    (lambda: effect_limit.expected_limits(3.0, 1.0), "cl must lie strictly between 0 and 1, got 1.0"),
    (lambda: effect_limit.upper_limits(5, 3.0, [[0.9]], b_sd=1.0),
     "cl must be a sequence of levels, got an array of shape (1, 1)"),
    (lambda: effect_limit.upper_limit([1, 2, 3], 3.0, b_sd=[1.0, 2.0]),
     "the arguments cannot be broadcast together: Nm (3,), b (), b_sd (2,), eff (), eff_sd (), "
     "cl ()"),
    # The library's refusals, with the index of the request.
    (lambda: effect_limit.upper_limit(5, 1.0, eff_sd=1.5), GAMMA_EFFICIENCY_REFUSAL),
    (lambda: effect_limit.upper_limit([[5, 6], [7, 8]], 1.0, eff_sd=[[0.5], [1.5]]),
     GAMMA_EFFICIENCY_REFUSAL + " (at index (1, 0))"),
    (lambda: effect_limit.credible_interval(5, 1.0, eff_prior="normal"), NORMAL_EFFICIENCY_REFUSAL),
    (lambda: effect_limit.expected_limits([1.0, 2.0], eff_sd=0.2, eff_prior="normal"),
     NORMAL_EFFICIENCY_REFUSAL + " (at index 0)"),
    (lambda: effect_limit.upper_limits(5, [1.0, 2.0], [0.5, 0.9], eff_sd=[0.5, 1.5]),
     GAMMA_EFFICIENCY_REFUSAL + " (at index (1, 0))"),
    (lambda: effect_limit.upper_limit(5, [1.0, 0.0], b_sd=0.5),
     "b must be positive when b_sd is positive with a gamma or lognormal prior, got 0 "
     "(at index 1)"),
])
def test_bad_arguments_raise_value_error_saying_which_and_why(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message


def test_the_compiled_core_takes_a_value_per_request_or_one_for_all():
    arguments = dict(n=3, Nm=np.array([1, 2, 3]), b=np.array([1.0, 2.0]), b_sd=np.zeros(1),
                     b_shape=effect_limit._core.shape.gamma, sideband=False,
                     Noff=np.zeros(1, np.int64), tau=np.ones(1), eff=np.ones(1),
                     eff_sd=np.zeros(1), eff_shape=effect_limit._core.shape.gamma,
                     cl=np.array([0.9]), threads=1)
    with pytest.raises(ValueError, match="^b must be one-dimensional, of length 3 or 1$"):
        effect_limit._core.analysis_upper_limit_each(**arguments)


# --- threads and the interpreter lock ------------------------------------------------

def random_requests(count, seed):
    rng = np.random.default_rng(seed)
    return dict(Nm=rng.integers(0, 60, count), b=rng.uniform(0.5, 40.0, count),
                b_sd=rng.uniform(0.0, 3.0, count), eff=rng.uniform(0.5, 2.0, count),
                eff_sd=rng.uniform(0.0, 0.2, count),
                cl=rng.choice([0.6827, 0.9, 0.9545], count))


@pytest.mark.parametrize("b_prior, eff_prior", [("gamma", "gamma"), ("lognormal", "gamma")])
def test_threads_give_the_same_bits_as_one_thread(b_prior, eff_prior):
    # The quadrature shapes take milliseconds a request: fewer of them.
    requests = random_requests(300 if b_prior == "gamma" else 24, 17)
    request = dict(requests, b_prior=b_prior, eff_prior=eff_prior)
    expected_request = dict(request)
    del expected_request["Nm"]
    one = (effect_limit.upper_limit(**request, threads=1),
           effect_limit.credible_interval(**request, interval="shortest", threads=1),
           effect_limit.expected_limits(**expected_request, threads=1))
    for threads in (2, 5, None):
        got = (effect_limit.upper_limit(**request, threads=threads),
               effect_limit.credible_interval(**request, interval="shortest", threads=threads),
               effect_limit.expected_limits(**expected_request, threads=threads))
        for a, b in zip(one, got):
            assert bits(a).tolist() == bits(b).tolist(), threads


def test_a_refusal_names_the_same_request_whatever_the_threads():
    requests = random_requests(400, 3)
    requests["eff_sd"][[123, 350]] = 5.0
    for threads in (1, 2, 8):
        with pytest.raises(ValueError, match=r"\(at index 123\)$"):
            effect_limit.upper_limit(**requests, threads=threads)


def test_the_interpreter_runs_on_while_intervals_are_computed():
    requests = random_requests(3000, 7)
    worker = threading.Thread(target=effect_limit.credible_interval, kwargs=dict(requests,
                                                                                 threads=1))
    steps = 0
    worker.start()
    while worker.is_alive():
        steps += 1
    worker.join()
    # Had the lock been held, this thread could not have run until the end.
    assert steps > 1000
