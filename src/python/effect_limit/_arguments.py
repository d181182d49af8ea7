"""Checking and broadcasting the arguments of effect_limit's functions.

Each argument is checked on its own shape, so that the index named in a
message is the caller's; the library's own refusals come back with the index
of the request in the broadcast shape.
"""
import contextvars
import decimal
import os

import numpy as np

from . import _core

#: The largest Nm accepted (2**31 - 1).
max_Nm = int(_core.max_Nm)

#: The largest background the legacy (single-precision) arithmetic takes, exclusive.
_single_overflow = float.fromhex("0x1.ffffffp+127")

#: The prior shapes by name, for the background and for the efficiency.
background_priors = ("gamma", "normal", "lognormal")
efficiency_priors = ("gamma", "lognormal")


def _index_text(flat, shape):
    """' at index 3' or ' at index (1, 2)' for a flat index into `shape`; '' for a scalar."""
    if not shape:
        return ""
    index = tuple(int(i) for i in np.unravel_index(flat, shape))
    return " at index %d" % index[0] if len(index) == 1 else " at index %s" % (index,)


class _Invalid:
    """The invalid elements of a call's arguments with errors="nan", and the
    requests the library refused: each gives NaN in its place, with a reason."""

    def __init__(self):
        self.records = []  # (name, argument, bad elements, what is wrong)
        self.reasons = None

    def add(self, name, array, bad, what):
        self.records.append((name, array, np.asarray(bad, dtype=bool), what))

    def cleaned(self, name, array, placeholder):
        """`array` with its invalid elements replaced by a valid `placeholder`."""
        bad = [r[2] for r in self.records if r[0] == name and r[2].shape == array.shape]
        if not bad:
            return array
        return np.where(np.logical_or.reduce(bad), placeholder, array).astype(array.dtype)

    def settle(self, shape, refused, values, level_axis=False, per_request=()):
        """Writes NaN into `values` (arrays of `shape` + `per_request`) where a
        request is invalid or refused, and keeps the reasons (None where valid)."""
        reasons = np.full(shape, None, dtype=object)
        for name, array, bad, what in self.records:
            if level_axis:
                bad = bad if name == "cl" else bad[..., np.newaxis]
                array = array if name == "cl" else array[..., np.newaxis]
            where = np.broadcast_to(bad, shape) & np.equal(reasons, None)
            given = np.broadcast_to(array, shape)
            for flat in np.flatnonzero(where):
                index = np.unravel_index(flat, shape)
                reasons[index] = "%s %s, got %r" % (name, what, given[index].item())
        for flat, message in refused or ():
            index = np.unravel_index(flat, shape)
            if reasons[index] is None:
                reasons[index] = _library_message(message)
        invalid = np.not_equal(reasons, None)
        invalid = invalid.reshape(invalid.shape + (1,) * len(per_request))
        for value in values:
            value[np.broadcast_to(invalid, value.shape)] = np.nan
        self.reasons = reasons.item() if reasons.ndim == 0 else reasons


#: The collector of the call being checked with errors="nan"; None: raise.
_collector = contextvars.ContextVar("effect_limit_invalid", default=None)

#: The ways to meet an invalid element.
error_modes = ("raise", "nan")


def _with_errors(errors, reasons, compute):
    """compute() with errors="raise" or "nan"; with reasons, (result, reasons)."""
    mode = _choice("errors", errors, error_modes)
    if not isinstance(reasons, (bool, np.bool_)):
        raise ValueError("reasons must be True or False, got %r" % (reasons,))
    if mode == "raise":
        if reasons:
            raise ValueError("reasons=True goes with errors=\"nan\"")
        return compute()
    collector = _Invalid()
    token = _collector.set(collector)
    try:
        result = compute()
    finally:
        _collector.reset(token)
    return (result, collector.reasons) if reasons else result


def _collecting():
    """Whether the call under way gives NaN for invalid elements."""
    return _collector.get() is not None


def _cleaned(name, array, placeholder):
    collector = _collector.get()
    return array if collector is None else collector.cleaned(name, array, placeholder)


def _first_bad(name, array, bad, what):
    """Raises ValueError for the first True of `bad`, if any; with
    errors="nan", records every one."""
    if not bad.any():
        return
    collector = _collector.get()
    if collector is not None:
        collector.add(name, array, bad, what)
        return
    flat = int(np.flatnonzero(bad)[0])
    value = array.reshape(-1)[flat].item()
    raise ValueError("%s %s, got %r%s" % (name, what, value, _index_text(flat, array.shape)))


def _numbers(name, value):
    try:
        array = np.asarray(value)
        if array.dtype == object:
            array = _missing_as_nan(array).astype(np.float64)
    except (TypeError, ValueError):
        raise ValueError("%s must be numbers, got %r" % (name, value)) from None
    if array.dtype.kind not in "biuf":
        raise ValueError("%s must be real numbers, got an array of %s" % (name, array.dtype))
    return array


def _missing_as_nan(array):
    """An object array with None and pandas' missing values (pd.NA, NaT) as NaN."""
    def plain(v):
        return np.nan if v is None or type(v).__name__ in ("NAType", "NaTType") else v

    return np.frompyfunc(plain, 1, 1)(array) if array.size else array


def _counts(Nm, name="Nm", maximum=max_Nm):
    array = _numbers(name, Nm)
    if array.dtype.kind == "f":
        _first_bad(name, array, np.isnan(array), "must be a whole number")
        _first_bad(name, array, array < 0, "must not be negative")
        _first_bad(name, array, array > maximum, "must not exceed %d" % maximum)
        _first_bad(name, array, np.floor(array) != array, "must be a whole number")
    elif array.dtype.kind in "iu":
        if array.dtype.kind == "i":
            _first_bad(name, array, array < 0, "must not be negative")
        _first_bad(name, array, array > maximum, "must not exceed %d" % maximum)
    array = _cleaned(name, array, 0)
    # No copy of what is int64 already: an array of 10**8 counts would take
    # seconds, and no interrupt is seen inside a numpy operation.
    return array.astype(np.int64, copy=False)


def _reals(name, value, bad, what, placeholder=0.0):
    """`value` as float64, refusing the elements where bad(array) holds (with
    errors="nan": replacing them by `placeholder`)."""
    array = _numbers(name, value).astype(np.float64, copy=False)
    _first_bad(name, array, bad(array), what)
    return _cleaned(name, array, placeholder)


def _background(b):
    return _reals("b", b, lambda a: ~(np.isfinite(a) & (a >= 0)), "must be finite and not negative")


def _requests(Nm, b, how):
    counts = _counts(Nm)
    background = _background(b)
    if how == "legacy":
        _first_bad("b", background, background >= _single_overflow,
                   "must lie in the single-precision range in legacy arithmetic")
        background = _cleaned("b", background, 0.0)
    return counts, background


def _level_text(text):
    """A level written as the command line takes it: "90%" is 0.9 (the
    nearest double to the decimal 0.90), "0.9" is 0.9."""
    stripped = text.strip()
    percent = stripped.endswith("%")
    try:
        number = decimal.Decimal(stripped[:-1] if percent else stripped)
    except decimal.InvalidOperation:
        number = None
    if number is None or not number.is_finite():
        raise ValueError("cl must be a fraction (0.9) or a percentage written as a string "
                         "(\"90%%\"), got %r" % (text,))
    return float(number.scaleb(-2) if percent else number)


def _level_values(cl):
    """cl with its strings ("90%", "0.9") read as levels."""
    if isinstance(cl, str):
        return _level_text(cl)
    try:
        array = np.asarray(cl)
    except (TypeError, ValueError):
        return cl
    if array.dtype.kind in "US" or (array.dtype == object and any(
            isinstance(v, str) for v in array.reshape(-1))):
        read = np.frompyfunc(lambda v: _level_text(v) if isinstance(v, str) else v, 1, 1)
        return read(array.astype(object)).astype(np.float64)
    return cl


def _level_array(cl):
    return _reals("cl", _level_values(cl), lambda a: ~((a > 0) & (a < 1)),
                  "must lie strictly between 0 and 1", 0.5)


def _levels(cl):
    level = _level_array(cl)
    if level.ndim > 1:
        raise ValueError("cl must be a sequence of levels, got an array of shape %s" % (level.shape,))
    return np.ascontiguousarray(level.reshape(-1))


def _percent(cl):
    """0.9 -> '90%', 0.6827 -> '68.27%': the command line's table headings."""
    return "%.10g%%" % (cl * 100)


def _choice(name, value, choices):
    if not isinstance(value, str) or value not in choices:
        names = ["%r" % c for c in choices]
        listed = " or ".join(names) if len(names) == 2 else \
            ", ".join(names[:-1]) + " or " + names[-1]
        raise ValueError("%s must be %s, got %r" % (name, listed, value))
    return value


def _arithmetic(arithmetic):
    return _choice("arithmetic", arithmetic, ("exact", "legacy"))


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


def _plainly_known(b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau):
    """Whether the keywords, as given, leave a known background seen with
    efficiency 1: the common call, answered without checking arrays."""
    def plain(value, default):
        return type(value) in (int, float) and value == default

    if Noff is not None or tau is not None or not (
            plain(b_sd, 0) and plain(eff, 1) and plain(eff_sd, 0)):
        return False
    _choice("b_prior", b_prior, background_priors)
    return eff_prior in efficiency_priors


class _Priors:
    """The background and efficiency of a request, checked: a known or
    uncertain background b (b_sd, b_prior) or a sideband (Noff, tau), and the
    efficiency eff (eff_sd, eff_prior)."""

    def __init__(self, b, b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau):
        self.sideband = Noff is not None or tau is not None
        if self.sideband:
            if Noff is None or tau is None:
                raise ValueError("a sideband needs both Noff and tau")
            if b is not None:
                raise ValueError("give b or a sideband (Noff and tau), not both")
        elif b is None:
            raise ValueError("b must be given, or a sideband's Noff and tau")
        self.b_shape = getattr(_core.shape, _choice("b_prior", b_prior, background_priors))
        # A normal efficiency goes to the library, which says why it refuses it.
        if not (isinstance(eff_prior, str) and eff_prior == "normal"):
            _choice("eff_prior", eff_prior, efficiency_priors)
        self.eff_shape = getattr(_core.shape, eff_prior)
        zero = np.zeros(())
        self.b = zero if self.sideband else _background(b)
        self.b_sd = _reals("b_sd", b_sd, lambda a: ~(np.isfinite(a) & (a >= 0)),
                           "must be finite and not negative")
        if self.sideband:
            _first_bad("b_sd", self.b_sd, self.b_sd != 0, "does not apply to a sideband")
            self.b_sd = _cleaned("b_sd", self.b_sd, 0.0)
        self.eff = _reals("eff", eff, lambda a: ~(np.isfinite(a) & (a > 0)),
                          "must be finite and positive", 1.0)
        self.eff_sd = _reals("eff_sd", eff_sd, lambda a: ~(np.isfinite(a) & (a >= 0)),
                             "must be finite and not negative")
        if self.sideband:
            self.Noff = _counts(Noff, "Noff", np.iinfo(np.int64).max)
            self.tau = _reals("tau", tau, lambda a: ~(np.isfinite(a) & (a > 0)),
                              "must be finite and positive", 1.0)
        else:
            self.Noff, self.tau = np.zeros((), np.int64), np.ones(())
        self.raw = (b, b_sd, eff, eff_sd, Noff, tau)

    def uncertain(self):
        """Whether anything differs from a known background seen with efficiency 1."""
        # A normal efficiency has no proper posterior even when known; the
        # library says so.
        return self.sideband or self.eff_shape == _core.shape.normal or bool(
            (self.b_sd != 0).any() or (self.eff != 1).any() or (self.eff_sd != 0).any())

    def named(self):
        """The (name, array) pairs that take part in broadcasting."""
        pairs = [("b_sd", self.b_sd), ("eff", self.eff), ("eff_sd", self.eff_sd)]
        if self.sideband:
            return [("Noff", self.Noff), ("tau", self.tau)] + pairs
        return [("b", self.b)] + pairs

    def core_arguments(self, shape, level_axis=False):
        """The keyword arguments of the core's *_each functions, flat; with
        level_axis, the requests' shape is `shape` less its last axis."""
        def flat(array):
            return _flat(array[..., np.newaxis] if level_axis else array, shape)

        return dict(b=flat(self.b), b_sd=flat(self.b_sd), b_shape=self.b_shape,
                    sideband=self.sideband, Noff=flat(self.Noff), tau=flat(self.tau),
                    eff=flat(self.eff), eff_sd=flat(self.eff_sd), eff_shape=self.eff_shape)


def _analysis_requests(Nm, cl, priors, level_axis=False):
    """(shape, core keyword arguments) of the requests Nm (None: no count),
    cl and priors broadcast together; with level_axis, cl is a sequence of
    levels on a last axis of its own."""
    named = priors.named()
    if Nm is not None:
        counts = _counts(Nm)
        named = [("Nm", counts)] + named
    if level_axis:
        level = _levels(cl)
        shape = _broadcast_shape(*named) + level.shape
    else:
        level = _level_array(cl)
        shape = _broadcast_shape(*named, ("cl", level))
    arguments = priors.core_arguments(shape, level_axis)
    arguments["n"] = _size(shape)
    arguments["cl"] = _flat(level, shape)
    if Nm is not None:
        arguments["Nm"] = _flat(counts[..., np.newaxis] if level_axis else counts, shape)
    return shape, arguments


def _size(shape):
    """The number of elements of an array of `shape`."""
    return int(np.prod(shape, dtype=np.int64))


def _flat(array, shape):
    """`array` broadcast to `shape` and flattened; one value stays one value."""
    if array.size == 1:
        return np.ascontiguousarray(array.reshape(1))
    return np.ascontiguousarray(np.broadcast_to(array, shape)).reshape(-1)


def _library_message(message):
    prefix = "effect_limit: "
    return message[len(prefix):] if message.startswith(prefix) else message


def _settle(failure, shape, values, level_axis=False, per_request=()):
    """Raises the library's refusal of a request as ValueError, with its
    index; with errors="nan", writes NaN into `values` where a request is
    invalid or refused."""
    collector = _collector.get()
    if collector is None:
        _raise_failure(failure, shape)
    else:
        collector.settle(shape, failure, values, level_axis, per_request)


def _raise_failure(failure, shape):
    """Raises the library's refusal of a request as ValueError, with its index."""
    if failure is None:
        return
    flat, message = failure
    message = _library_message(message)
    where = _index_text(flat, shape)
    raise ValueError(message + (" (%s)" % where.strip() if where else ""))
