"""effect_limit's limits: broadcasting, the values against the C++ library and
the command line, argument errors, threads, and the interpreter lock."""
import ast
import inspect
import os
import pydoc
import subprocess
import threading

import mpmath
import numpy as np
import pandas as pd
import pytest

import effect_limit

BINARY = os.environ["EFFECT_LIMIT_BINARY"]
LIBRARY_BITS = os.environ["EFFECT_LIMIT_LIBRARY_BITS"]


def bits(values):
    return np.asarray(values, dtype=np.float64).view(np.uint64)


# --- broadcasting -----------------------------------------------------------

@pytest.mark.parametrize(
    "Nm, b, cl, shape",
    [
        ([1, 2, 3], 1.0, 0.9, (3,)),
        (3, [0.0, 1.0], 0.9, (2,)),
        (3, 1.0, [0.5, 0.9, 0.95, 0.99], (4,)),
        (np.arange(3).reshape(3, 1), [0.0, 1.0, 2.0, 3.0], 0.9, (3, 4)),
        (np.arange(6).reshape(2, 3), 1.0, np.array([[0.6], [0.9]]), (2, 3)),
        (np.zeros((2, 1, 3), dtype=int), np.ones((4, 1)), 0.9, (2, 4, 3)),
        ([], 1.0, 0.9, (0,)),
        (np.zeros((0, 3), dtype=int), [1.0, 2.0, 3.0], 0.9, (0, 3)),
    ],
)
def test_arrays_broadcast_to_the_shape_numpy_gives(Nm, b, cl, shape):
    limits = effect_limit.upper_limit(Nm, b, cl)
    assert isinstance(limits, np.ndarray)
    assert limits.shape == shape
    assert limits.dtype == np.float64
    # Each element is the limit of its own scalar request.
    for index in np.ndindex(shape):
        n, bb, c = (np.broadcast_to(np.asarray(a), shape)[index] for a in (Nm, b, cl))
        assert bits(limits[index]) == bits(effect_limit.upper_limit(int(n), float(bb), float(c)))


def test_scalars_and_zero_dimensional_arrays_give_a_float():
    for args in [(5, 1.0, 0.9), (np.int32(5), np.float32(1.0), 0.9),
                 (np.array(5), np.array(1.0), np.array(0.9))]:
        limit = effect_limit.upper_limit(*args)
        assert type(limit) is float
        assert limit == 8.275782200593753  # effect-limit -f csv -c 90% 5 1
    result = effect_limit.upper_limit_result(np.array(5), 1, 0.9, arithmetic="legacy")
    assert result == (8.275782585144043, "converged")  # 8.275783 as the float it is


def test_every_numeric_type_and_container_is_taken():
    expected = effect_limit.upper_limit(np.array([0, 3, 5], dtype=np.int64),
                                        np.array([0.0, 1.5, 1.0]), 0.9)
    for Nm in ([0, 3, 5], (0, 3, 5), np.array([0, 3, 5], dtype=np.uint8),
               np.array([0, 3, 5], dtype=np.int32), np.array([0.0, 3.0, 5.0], dtype=np.float32),
               np.array([0, 3, 5], dtype=object), pd.Series([0, 3, 5])):
        for b in ([0, 1.5, 1], np.array([0, 1.5, 1], dtype=np.float32),
                  pd.Series([0.0, 1.5, 1.0])):
            got = np.asarray(effect_limit.upper_limit(Nm, b, 0.9))
            assert got.tolist() == expected.tolist(), (Nm, b)
    # A boolean is the count 0 or 1.
    assert effect_limit.upper_limit(True, 0.0) == effect_limit.upper_limit(1, 0.0)


def test_a_pandas_series_gives_a_series_on_its_index():
    frame = pd.DataFrame({"Nm": [5, 3], "b": [1.0, 1.2]}, index=["run 7", "run 9"])
    limits = effect_limit.upper_limit(frame["Nm"], frame["b"], 0.9)
    assert isinstance(limits, pd.Series)
    assert list(limits.index) == ["run 7", "run 9"]
    # mpmath at 40 digits, from the double inputs.
    assert limits.tolist() == pytest.approx([8.275782200593753485, 5.535761142234237031], rel=5e-16)
    table = effect_limit.upper_limits(frame["Nm"], frame["b"], [0.9, 0.95])
    assert isinstance(table, pd.DataFrame)
    assert list(table.index) == ["run 7", "run 9"] and list(table.columns) == ["90%", "95%"]
    assert table.loc["run 9"].tolist() == pytest.approx(
        [5.535761142234237031, 6.605099934671916704], rel=5e-16
    )


def test_several_levels_add_a_last_axis():
    limits = effect_limit.upper_limits([[3], [5]], [1.0, 1.2])
    assert limits.shape == (2, 2, 3)
    for i, n in enumerate([3, 5]):
        for j, b in enumerate([1.0, 1.2]):
            for k, cl in enumerate(effect_limit.default_levels):
                assert bits(limits[i, j, k]) == bits(effect_limit.upper_limit(n, b, cl))
    assert effect_limit.upper_limits(5, 1.0, []).shape == (0,)
    assert effect_limit.upper_limits([], 1.0).shape == (0, 3)
    assert effect_limit.upper_limits(5, 1.0, 0.9).shape == (1,)


# --- the same bits as the library and the command line -----------------------

REQUESTS = [(0, 0.0), (1, 0.0), (5, 1.0), (3, 1.2), (10, 3.0), (10, 200.0), (100, 50.5),
            (0, 1e6), (7, 1e3), (1000, 1000.0), (123456, 123000.25), (2147483647, 2147483646.0),
            (2, 1e-300), (40, 5e-3)]
LEVELS = [1e-6, 0.25, 0.5, 0.6827, 0.9, 0.9545, 0.999999]


@pytest.mark.parametrize("arithmetic", ["exact", "legacy"])
def test_limits_are_the_librarys_bits(arithmetic):
    if arithmetic == "legacy":  # the single-precision sums take long for huge counts
        requests = [r for r in REQUESTS if r[0] <= 1000]
    else:
        requests = REQUESTS
    grid = [(n, b, cl) for n, b in requests for cl in LEVELS]
    text = "".join("%d %r %r %s\n" % (n, b, cl, arithmetic) for n, b, cl in grid)
    library = subprocess.run([LIBRARY_BITS], input=text, capture_output=True, text=True,
                             check=True).stdout.split()
    assert len(library) == len(grid)
    Nm, b, cl = (np.array(column) for column in zip(*grid))
    module = effect_limit.upper_limit(Nm, b, cl, arithmetic=arithmetic)
    assert ["%016x" % v for v in bits(module)] == library


@pytest.mark.parametrize("arithmetic", ["exact", "legacy"])
def test_limits_are_the_command_lines_csv(arithmetic):
    requests = [r for r in REQUESTS if arithmetic == "exact" or r[0] <= 1000]
    levels = [0.6827, 0.9, 0.9545, 0.5]
    command = [BINARY, "-f", "csv", "-c", "68.27%,90%,95.45%,0.5"]
    command += ["--legacy"] if arithmetic == "legacy" else []
    command += [str(v) for request in requests for v in (request[0], repr(request[1]))]
    lines = subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines()
    assert lines[0] == "Nm,b,cl,limit,error"
    assert all(line.endswith(",") for line in lines[1:])  # no request failed
    # The csv's numbers are the shortest texts that read back to the same
    # value: a double, or in legacy arithmetic a float.
    texts = [line.split(",")[3] for line in lines[1:]]
    limits = effect_limit.upper_limits([r[0] for r in requests], [r[1] for r in requests], levels,
                                       arithmetic=arithmetic).ravel()
    if arithmetic == "exact":
        assert bits(limits).tolist() == bits([float(t) for t in texts]).tolist()
    else:
        singles = limits.astype(np.float32)
        assert (singles.astype(np.float64) == limits).all()  # widened floats, exactly
        assert singles.view(np.uint32).tolist() == \
            np.array([np.float32(t) for t in texts]).view(np.uint32).tolist()


# --- where the closed form overflows ----------------------------------------

def reference_limit(n, b, cl):
    """The root of Q(n + 1, b + s) = (1 - cl) Q(n + 1, b), by mpmath at 40 digits."""
    with mpmath.workdps(40):
        q = lambda x: mpmath.gammainc(n + 1, x, mpmath.inf, regularized=True)
        target = (1 - mpmath.mpf(cl)) * q(mpmath.mpf(b))
        root = mpmath.findroot(lambda s: q(b + s) / target - 1, (mpmath.mpf(0), mpmath.mpf(40)),
                               solver="illinois", verify=False)
        assert abs(q(b + root) / target - 1) < mpmath.mpf(10) ** -30
        return float(root)


@pytest.mark.parametrize("n, b", [(0, 1e4), (3, 2000.0), (10, 5e3), (50, 1e5)])
def test_limits_are_right_where_background_dwarfs_the_count(n, b):
    # Q(n + 1, b) underflows double precision here, which sends the closed
    # form gammainccinv(n + 1, (1 - cl) gammaincc(n + 1, b)) - b to inf.
    for cl in (0.6827, 0.9, 0.9545):
        assert effect_limit.upper_limit(n, b, cl) == pytest.approx(reference_limit(n, b, cl),
                                                                   rel=1e-12)


# --- errors -------------------------------------------------------------------

@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: effect_limit.upper_limit(-1, 0.0), "Nm must not be negative, got -1"),
        (lambda: effect_limit.upper_limit([0, 5, -2, -3], 0.0),
         "Nm must not be negative, got -2 at index 2"),
        (lambda: effect_limit.upper_limit([[1, 2], [3, 2.5]], 0.0),
         "Nm must be a whole number, got 2.5 at index (1, 1)"),
        (lambda: effect_limit.upper_limit(2147483648, 0.0),
         "Nm must not exceed 2147483647, got 2147483648"),
        (lambda: effect_limit.upper_limit(np.array([1, 2**63], dtype=np.uint64), 0.0),
         "Nm must not exceed 2147483647, got 9223372036854775808 at index 1"),
        (lambda: effect_limit.upper_limit(float("nan"), 0.0), "Nm must be a whole number, got nan"),
        (lambda: effect_limit.upper_limit(3, [1.0, float("inf")]),
         "b must be finite and not negative, got inf at index 1"),
        (lambda: effect_limit.upper_limit(3, -0.5), "b must be finite and not negative, got -0.5"),
        (lambda: effect_limit.upper_limit(3, 1e39, arithmetic="legacy"),
         "b must lie in the single-precision range in legacy arithmetic, got 1e+39"),
        (lambda: effect_limit.upper_limit(3, 1.0, [0.9, 1.0]),
         "cl must lie strictly between 0 and 1, got 1.0 at index 1"),
        (lambda: effect_limit.upper_limit(3, 1.0, 90), "cl must lie strictly between 0 and 1, got 90.0"),
        (lambda: effect_limit.upper_limits(3, 1.0, [0.5, float("nan")]),
         "cl must lie strictly between 0 and 1, got nan at index 1"),
        (lambda: effect_limit.upper_limits(3, 1.0, [[0.5]]),
         "cl must be a sequence of levels, got an array of shape (1, 1)"),
        (lambda: effect_limit.upper_limit(3, 1.0, arithmetic="fast"),
         "arithmetic must be 'exact' or 'legacy', got 'fast'"),
        (lambda: effect_limit.upper_limit(3, 1.0, threads=0),
         "threads must be a whole number from 1 on, or None, got 0"),
        (lambda: effect_limit.upper_limit(3, 1.0, threads=2.0),
         "threads must be a whole number from 1 on, or None, got 2.0"),
        (lambda: effect_limit.upper_limit("five", 1.0),
         "Nm must be real numbers, got an array of <U4"),
        (lambda: effect_limit.upper_limit([1, "x"], 1.0), "Nm must be real numbers, got an array of <U21"),
        (lambda: effect_limit.upper_limit([1, None], 1.0),
         "Nm must be a whole number, got nan at index 1"),
        (lambda: effect_limit.upper_limit([1, [2]], 1.0), "Nm must be numbers, got [1, [2]]"),
        (lambda: effect_limit.upper_limit([1, 2, 3], [1.0, 2.0]),
         "the arguments cannot be broadcast together: Nm (3,), b (2,), cl ()"),
        (lambda: effect_limit.posterior_density(float("nan"), 5, 1.0), "s must be a number, got nan"),
        (lambda: effect_limit.posterior_density([0.0, 1.0, float("nan")], 5, 1.0),
         "s must be a number, got nan at index 2"),
    ],
)
def test_bad_arguments_raise_value_error_naming_them(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message


def test_the_compiled_core_refuses_what_the_library_refuses():
    # Past the package's checks, the library's own message names the element.
    with pytest.raises(ValueError, match=r"Nm must not be negative, got -1 \(element 1\)"):
        effect_limit._core.upper_limit_each(np.array([1, -1]), np.array([0.0, 0.0]),
                                            np.array([0.9, 0.9]), False, 1)
    with pytest.raises(ValueError, match="must have the same length"):
        effect_limit._core.upper_limit_each(np.array([1]), np.array([0.0, 0.0]),
                                            np.array([0.9, 0.9]), False, 1)
    # Given n, an array of length 1 is one value for all; any other length is refused.
    limits, _ = effect_limit._core.upper_limit_each(np.array([5]), np.array([1.0, 1.0]),
                                                    np.array([0.9]), False, 1, n=2)
    assert limits.tolist() == [effect_limit.upper_limit(5, 1.0, 0.9)] * 2
    with pytest.raises(ValueError, match="must have length n or 1"):
        effect_limit._core.upper_limits_each(np.array([5, 6, 7]), np.array([1.0]),
                                             np.array([0.9]), False, 1, n=2)


# --- threads and the interpreter lock ----------------------------------------

def random_requests(count, seed):
    rng = np.random.default_rng(seed)
    Nm = rng.integers(0, 200, count)
    b = rng.uniform(0.0, 300.0, count)
    cl = rng.choice([0.5, 0.6827, 0.9, 0.9545, 0.99], count)
    return Nm, b, cl


def test_threads_give_the_same_bits_as_one_thread():
    Nm, b, cl = random_requests(5000, 18)
    one = effect_limit.upper_limit(Nm, b, cl, threads=1)
    for threads in (2, 3, 7, 64, None):
        assert bits(effect_limit.upper_limit(Nm, b, cl, threads=threads)).tolist() == \
            bits(one).tolist(), threads
    legacy = effect_limit.upper_limits(Nm[:600], b[:600], arithmetic="legacy", threads=1)
    assert bits(effect_limit.upper_limits(Nm[:600], b[:600], arithmetic="legacy",
                                          threads=5)).tolist() == bits(legacy).tolist()


def test_an_error_names_the_same_element_whatever_the_threads():
    Nm, b, cl = random_requests(4000, 5)
    b[1234] = 1e39
    b[3000] = 2e39
    for threads in (1, 2, 8):
        with pytest.raises(ValueError, match=r"\(element 1234\)"):
            effect_limit._core.upper_limit_each(Nm, b, cl, True, threads)
        # Several levels a request: answered in blocks, the element still named.
        with pytest.raises(ValueError, match=r"got 1e\+39 \(element 1234\)"):
            effect_limit._core.upper_limits_each(Nm, b, np.array([0.9, 0.6827]), True, threads)


def test_the_interpreter_runs_on_while_limits_are_computed():
    Nm, b, cl = random_requests(100000, 7)
    worker = threading.Thread(target=effect_limit.upper_limit, args=(Nm, b, cl),
                              kwargs={"threads": 1})
    steps = 0
    worker.start()
    while worker.is_alive():
        steps += 1
    worker.join()
    # Had the lock been held, this thread could not have run until the end.
    assert steps > 1000


# --- documentation --------------------------------------------------------------

SIGNATURES = {
    "upper_limit": "(Nm, b=None, cl=0.9, *, arithmetic='exact', b_sd=0.0, b_prior='gamma', "
                   "eff=1.0, eff_sd=0.0, eff_prior='gamma', Noff=None, tau=None, threads=None, "
                   "errors='raise', reasons=False)",
    "credible_interval": "(Nm, b=None, cl=0.9, *, interval='central', b_sd=0.0, b_prior='gamma', "
                         "eff=1.0, eff_sd=0.0, eff_prior='gamma', Noff=None, tau=None, "
                         "threads=None, errors='raise', reasons=False)",
    "expected_limits": "(b=None, cl=0.9, *, b_sd=0.0, b_prior='gamma', eff=1.0, eff_sd=0.0, "
                       "eff_prior='gamma', Noff=None, tau=None, threads=None, errors='raise', "
                       "reasons=False)",
}
FORMULAS = {
    "upper_limit": ["Q(Nm + 1, b + s) = (1 - cl) * Q(Nm + 1, b)",
                    "E[(Q(Nm + 1, b) - Q(Nm + 1, b + eff * S)) / eff] = cl * E[Q(Nm + 1, b) / eff]",
                    ">>> upper_limit(5, 1.0, 0.9)"],
    "credible_interval": [
        "C(S) = E[(Q(Nm + 1, b) - Q(Nm + 1, b + eff * S)) / eff] / E[Q(Nm + 1, b) / eff]",
        ">>> lower, upper = credible_interval(10, 2.0, 0.9)"],
    "expected_limits": ["P(N <= n) >= q", ">>> expected_limits(3.0, 0.9)"],
}


@pytest.mark.parametrize("name", sorted(SIGNATURES))
def test_help_shows_the_signature_and_the_formula(name):
    function = getattr(effect_limit, name)
    assert str(inspect.signature(function)) == SIGNATURES[name]
    page = pydoc.render_doc(function, renderer=pydoc.plaintext)
    assert name + SIGNATURES[name] in page
    for text in FORMULAS[name]:
        assert text in page


def test_the_stubs_declare_the_functions_as_they_are():
    declared = {}
    for stub_name in ("__init__.pyi", "analysis.pyi"):
        stub_path = os.path.join(os.path.dirname(effect_limit.__file__), stub_name)
        with open(stub_path) as stub:
            tree = ast.parse(stub.read())
        for node in tree.body:
            if isinstance(node, ast.FunctionDef):
                arguments = node.args
                declared[node.name] = ([a.arg for a in arguments.args],
                                       [a.arg for a in arguments.kwonlyargs])
    for name in ("upper_limit", "upper_limit_result", "upper_limits", "credible_interval",
                 "expected_limits", "expected_limits_result"):
        parameters = inspect.signature(getattr(effect_limit, name)).parameters.values()
        assert declared[name] == (
            [p.name for p in parameters if p.kind == p.POSITIONAL_OR_KEYWORD],
            [p.name for p in parameters if p.kind == p.KEYWORD_ONLY]), name


def test_the_version_is_the_command_lines():
    version = subprocess.run([BINARY, "--version"], capture_output=True, text=True).stdout
    assert version == "effect-limit %s\n" % effect_limit.__version__
