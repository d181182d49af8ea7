"""Bayesian upper limits on a signal over a known background, for notebooks.

For ``Nm`` measured events over an expected background ``b``, the upper limit
``s`` on the signal at confidence ``cl`` is the root of

    Q(Nm + 1, b + s) = (1 - cl) * Q(Nm + 1, b),

with Q the regularised upper incomplete gamma function: the posterior of the
signal under a flat prior for s >= 0 (O. Helene, Nucl. Instr. and Meth. 212
(1983) 319).  Equivalently P(N <= Nm | b + s) = (1 - cl) * P(N <= Nm | b).

Every function broadcasts its arguments like a numpy ufunc: scalars give a
float, arrays (lists, numpy arrays, pandas Series) give an array of the
broadcast shape, and a pandas Series gives a Series on its index.  The work
runs without the interpreter lock, split across ``threads`` threads
(``None``: every core this process may use); the values do not depend on the
number of threads.  Invalid arguments raise ValueError naming the argument
and, for an array, the index of the first invalid element.

>>> import effect_limit
>>> effect_limit.upper_limit(5, 1.0, 0.9)
8.275782200593754
>>> effect_limit.upper_limit([0, 5], [0.0, 1.0], 0.9)
array([2.30258509, 8.2757822 ])
"""
import collections
import os

import numpy as np

from . import _core
from .posterior import posterior_density

__all__ = [
    "upper_limit",
    "upper_limits",
    "upper_limit_result",
    "posterior_density",
    "LimitResult",
    "default_levels",
    "max_Nm",
    "search_ends",
]

__version__ = _core.__version__

#: The largest Nm accepted (2**31 - 1).
max_Nm = int(_core.max_Nm)

#: The command line's default levels: 68.27 %, 90 % and 95.45 %.
default_levels = (0.6827, 0.90, 0.9545)

#: How a search ended, by the code the core returns.  Only the legacy
#: arithmetic's bisection can stop early; its value is then the best reached.
search_ends = ("converged", "not_bracketed", "too_many_bisections")

#: The largest background the legacy (single-precision) arithmetic takes, exclusive.
_single_overflow = float.fromhex("0x1.ffffffp+127")

LimitResult = collections.namedtuple("LimitResult", ["limit", "end"])
LimitResult.__doc__ = """A limit with the way its search ended (one of search_ends)."""


def upper_limit(Nm, b, cl=0.9, *, arithmetic="exact", threads=None):
    """The upper limit on the signal for Nm events measured over a background b.

    The limit s at confidence cl solves

        Q(Nm + 1, b + s) = (1 - cl) * Q(Nm + 1, b),

    Q the regularised upper incomplete gamma function (a flat prior on s >= 0).

    Nm: whole numbers from 0 to max_Nm; b: finite, not negative; cl: strictly
    between 0 and 1.  They broadcast together like a ufunc's arguments.
    arithmetic: "exact" (double precision) or "legacy" (the calculator's
    single-precision arithmetic, digit for digit, widened to double; b must
    then lie in the single-precision range).  threads: how many threads share
    the work (None: every core).

    Returns a float for scalar arguments, else an ndarray of the broadcast
    shape (a pandas Series for a Series argument).

    >>> upper_limit(5, 1.0, 0.9)
    8.275782200593754
    >>> upper_limit(5, 1.0, [0.6827, 0.9])
    array([5.87383201, 8.2757822 ])
    >>> upper_limit(5, 1.0, 0.9, arithmetic="legacy")
    8.275782585144043
    """
    return _upper_limit_result(Nm, b, cl, arithmetic, threads, "limit")


def upper_limit_result(Nm, b, cl=0.9, *, arithmetic="exact", threads=None):
    """upper_limit, with the way each search ended: LimitResult(limit, end).

    ``end`` holds names from search_ends ("converged", "not_bracketed",
    "too_many_bisections"), a str for scalar arguments, else an ndarray.
    Exact searches always converge.

    >>> upper_limit_result(5, 1.0, 0.9, arithmetic="legacy")
    LimitResult(limit=8.275782585144043, end='converged')
    """
    return _upper_limit_result(Nm, b, cl, arithmetic, threads, "result")


def upper_limits(Nm, b, cl=default_levels, *, arithmetic="exact", threads=None):
    """The upper limits at several levels at once.

    Nm and b broadcast together; cl is a sequence of levels (default: 68.27 %,
    90 % and 95.45 %).  The result has the broadcast shape of Nm and b, with
    one more axis, last, of len(cl) limits (a pandas DataFrame with a column
    per level, headed by its percentage as the command line's table is, for
    a Series argument).  Each limit is the one upper_limit gives.

    >>> upper_limits(5, 1.0)
    array([5.87383201, 8.2757822 , 9.67542206])
    >>> upper_limits([3, 5], 1.0, [0.9, 0.95]).shape
    (2, 2)
    """
    how = _arithmetic(arithmetic)
    workers = _threads(threads)
    levels = _levels(cl)
    counts, background = _requests(Nm, b, how)
    shape = _broadcast_shape(("Nm", counts), ("b", background))
    counts, background = (np.broadcast_to(a, shape).ravel() for a in (counts, background))
    limits, _ = _core.upper_limits_each(counts, background, levels, how == "legacy", workers)
    limits = limits.reshape(shape + (levels.size,))
    series = _series_among(Nm, b)
    if series is not None and limits.ndim == 2:
        import pandas

        return pandas.DataFrame(limits, index=series.index, columns=[_percent(cl) for cl in levels])
    return limits


def _percent(cl):
    """0.9 -> '90%', 0.6827 -> '68.27%': the command line's table headings."""
    return "%.10g%%" % (cl * 100)


def _upper_limit_result(Nm, b, cl, arithmetic, threads, want):
    how = _arithmetic(arithmetic)
    workers = _threads(threads)
    counts, background = _requests(Nm, b, how)
    level = _level_array(cl)
    shape = _broadcast_shape(("Nm", counts), ("b", background), ("cl", level))
    flat = [np.broadcast_to(a, shape).ravel() for a in (counts, background, level)]
    limits, ends = _core.upper_limit_each(*flat, how == "legacy", workers)
    limits = limits.reshape(shape)
    series = _series_among(Nm, b, cl)
    if want == "limit":
        if limits.ndim == 0:
            return float(limits)
        if series is not None and limits.ndim == 1:
            import pandas

            return pandas.Series(limits, index=series.index, name="limit")
        return limits
    names = np.array(search_ends)[ends].reshape(shape)
    if limits.ndim == 0:
        return LimitResult(float(limits), str(names))
    return LimitResult(limits, names)


# Checking the arguments: each on its own shape, so that the index named in
# a message is the caller's.


def _first_bad(name, array, bad, what):
    """Raises ValueError for the first True of `bad`, if any."""
    if not bad.any():
        return
    flat = int(np.flatnonzero(bad)[0])
    value = array.reshape(-1)[flat].item()
    where = ""
    if array.ndim > 0:
        index = tuple(int(i) for i in np.unravel_index(flat, array.shape))
        where = " at index %d" % index[0] if len(index) == 1 else " at index %s" % (index,)
    raise ValueError("%s %s, got %r%s" % (name, what, value, where))


def _numbers(name, value):
    try:
        array = np.asarray(value)
        if array.dtype == object:
            array = array.astype(np.float64)
    except (TypeError, ValueError):
        raise ValueError("%s must be numbers, got %r" % (name, value)) from None
    if array.dtype.kind not in "biuf":
        raise ValueError("%s must be real numbers, got an array of %s" % (name, array.dtype))
    return array


def _counts(Nm):
    array = _numbers("Nm", Nm)
    if array.dtype.kind == "f":
        _first_bad("Nm", array, np.isnan(array), "must be a whole number")
        _first_bad("Nm", array, array < 0, "must not be negative")
        _first_bad("Nm", array, array > max_Nm, "must not exceed %d" % max_Nm)
        _first_bad("Nm", array, np.floor(array) != array, "must be a whole number")
    elif array.dtype.kind in "iu":
        if array.dtype.kind == "i":
            _first_bad("Nm", array, array < 0, "must not be negative")
        _first_bad("Nm", array, array > max_Nm, "must not exceed %d" % max_Nm)
    return array.astype(np.int64)


def _requests(Nm, b, how):
    counts = _counts(Nm)
    background = _numbers("b", b).astype(np.float64)
    _first_bad("b", background, ~(np.isfinite(background) & (background >= 0)),
               "must be finite and not negative")
    if how == "legacy":
        _first_bad("b", background, background >= _single_overflow,
                   "must lie in the single-precision range in legacy arithmetic")
    return counts, background


def _level_array(cl):
    level = _numbers("cl", cl).astype(np.float64)
    _first_bad("cl", level, ~((level > 0) & (level < 1)), "must lie strictly between 0 and 1")
    return level


def _levels(cl):
    level = _level_array(cl)
    if level.ndim > 1:
        raise ValueError("cl must be a sequence of levels, got an array of shape %s" % (level.shape,))
    return np.ascontiguousarray(level.reshape(-1))


def _arithmetic(arithmetic):
    if arithmetic not in ("exact", "legacy"):
        raise ValueError("arithmetic must be 'exact' or 'legacy', got %r" % (arithmetic,))
    return arithmetic


def _threads(threads):
    if threads is None:
        try:
            return len(os.sched_getaffinity(0))
        except AttributeError:
            return os.cpu_count() or 1
    if isinstance(threads, (bool, np.bool_)) or not isinstance(threads, (int, np.integer)) \
            or threads < 1:
        raise ValueError("threads must be a whole number from 1 on, or None, got %r" % (threads,))
    return int(threads)


def _broadcast_shape(*named):
    try:
        return np.broadcast_shapes(*(a.shape for _, a in named))
    except ValueError:
        shapes = ", ".join("%s %s" % (name, a.shape) for name, a in named)
        raise ValueError("the arguments cannot be broadcast together: %s" % shapes) from None


def _series_among(*values):
    """The first pandas Series among `values`, if any (pandas is not imported for it)."""
    for value in values:
        if type(value).__module__.startswith("pandas") and type(value).__name__ == "Series":
            return value
    return None
