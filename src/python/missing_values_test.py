"""errors="nan": an invalid or missing element, or a request the library
refuses, gives NaN in its place and the library's bits elsewhere, with the
reasons on request; and levels written as the command line reads them."""
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

import effect_limit

LIBRARY_BITS = os.environ["EFFECT_LIMIT_LIBRARY_BITS"]
ANALYSIS_LIBRARY_BITS = os.environ["EFFECT_LIMIT_ANALYSIS_LIBRARY_BITS"]


def bits(values):
    return ["%016x" % v for v in np.asarray(values, dtype=np.float64).reshape(-1).view(np.uint64)]


def known_library_bits(requests):
    text = "".join("%d %r %r exact\n" % request for request in requests)
    return subprocess.run([LIBRARY_BITS], input=text, capture_output=True, text=True,
                          check=True).stdout.split()


def analysis_library_bits(requests):
    """The library's upper limits of (Nm, b, b_sd, cl) with a gamma background."""
    text = "".join("upper %d %r %r gamma -1 1.0 1.0 0.0 gamma %r\n" % r for r in requests)
    return subprocess.run([ANALYSIS_LIBRARY_BITS], input=text, capture_output=True, text=True,
                          check=True).stdout.split()


def test_nan_negative_and_valid_backgrounds_give_nan_exactly_where_invalid():
    b = [1.0, np.nan, -2.0, 3.5, np.inf, 0.0]
    limits, reasons = effect_limit.upper_limit(5, b, 0.9, errors="nan", reasons=True)
    invalid = [False, True, True, False, True, False]
    assert list(np.isnan(limits)) == invalid
    valid = [(5, v, 0.9) for v, bad in zip(b, invalid) if not bad]
    assert bits(limits[~np.isnan(limits)]) == known_library_bits(valid)
    assert list(reasons) == [None, "b must be finite and not negative, got nan",
                             "b must be finite and not negative, got -2.0", None,
                             "b must be finite and not negative, got inf", None]


def test_every_argument_of_an_uncertain_model_and_the_librarys_refusal():
    Nm = [5, -1, 5, 5, 5, 7.5]
    b_sd = [1.0, 1.0, np.nan, 1.0, 1.0, 1.0]
    cl = [0.9, 0.9, 0.9, "95%", 1.0, 0.9]
    limits, reasons = effect_limit.upper_limit(Nm, 3.0, cl, b_sd=b_sd, errors="nan",
                                               reasons=True)
    assert list(np.isnan(limits)) == [False, True, True, False, True, True]
    assert bits(limits[[0, 3]]) == analysis_library_bits([(5, 3.0, 1.0, 0.9), (5, 3.0, 1.0, 0.95)])
    assert list(reasons) == [None, "Nm must not be negative, got -1.0",
                             "b_sd must be finite and not negative, got nan", None,
                             "cl must lie strictly between 0 and 1, got 1.0",
                             "Nm must be a whole number, got 7.5"]
    # A model the library refuses: NaN with the library's own words.
    limits, reasons = effect_limit.upper_limit([5, 5], 3.0, 0.9, eff=[0.5, 0.5],
                                               eff_sd=[0.1, 0.5], errors="nan", reasons=True)
    assert not np.isnan(limits[0]) and np.isnan(limits[1])
    assert reasons[0] is None
    assert reasons[1].startswith("a gamma efficiency prior with eff_sd >= eff (shape <= 1) has no "
                                 "proper posterior")
    with pytest.raises(ValueError, match="has no proper posterior"):
        effect_limit.upper_limit([5, 5], 3.0, 0.9, eff=[0.5, 0.5], eff_sd=[0.1, 0.5])


def test_pandas_missing_values_give_nan_and_keep_the_index():
    counts = pd.Series([5, None, 3], dtype="Int64", index=["a", "b", "c"])
    limits, reasons = effect_limit.upper_limit(counts, 1.0, errors="nan", reasons=True)
    assert list(limits.index) == ["a", "b", "c"]
    assert np.isnan(limits["b"])
    assert bits(limits[["a", "c"]].to_numpy()) == known_library_bits([(5, 1.0, 0.9),
                                                                       (3, 1.0, 0.9)])
    assert list(reasons) == [None, "Nm must be a whole number, got nan", None]
    # The default raises, naming the element.
    with pytest.raises(ValueError, match="Nm must be a whole number, got nan at index 1"):
        effect_limit.upper_limit(counts, 1.0)


def test_the_other_functions_take_errors_too():
    levels = effect_limit.upper_limits([5, -1], 1.0, [0.9, 1.5], errors="nan")
    assert list(np.isnan(levels).reshape(-1)) == [False, True, True, True]
    assert bits(levels[0, 0]) == known_library_bits([(5, 1.0, 0.9)])
    (lower, upper), reasons = effect_limit.credible_interval([5, 5], [1.0, np.nan], 0.9,
                                                              errors="nan", reasons=True)
    assert np.isnan(lower[1]) and np.isnan(upper[1]) and not np.isnan(upper[0])
    assert list(reasons) == [None, "b must be finite and not negative, got nan"]
    bands, reasons = effect_limit.expected_limits([3.0, -1.0], 0.9, errors="nan", reasons=True)
    assert np.isnan(bands[1]).all() and not np.isnan(bands[0]).any()
    assert list(bands[0]) == list(effect_limit.expected_limits(3.0, 0.9))
    assert reasons[1] == "b must be finite and not negative, got -1.0"
    assert effect_limit.upper_limit(5, np.nan, errors="nan", reasons=True)[1] == \
        "b must be finite and not negative, got nan"


@pytest.mark.parametrize("call, message", [
    (lambda: effect_limit.upper_limit(5, 1.0, errors="ignore"),
     "errors must be 'raise' or 'nan', got 'ignore'"),
    (lambda: effect_limit.upper_limit(5, 1.0, reasons=True),
     "reasons=True goes with errors=\"nan\""),
    (lambda: effect_limit.upper_limit(5, 1.0, "ninety"),
     "cl must be a fraction (0.9) or a percentage written as a string (\"90%\"), got 'ninety'"),
])
def test_the_keywords_are_checked(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message


@pytest.mark.parametrize("text, level", [
    ("90%", 0.9), ("68.27%", 0.6827), ("95.45%", 0.9545), ("0.9", 0.9), (" 99.9% ", 0.999),
    ("1e1%", 0.1)])
def test_levels_written_as_the_command_line_reads_them(text, level):
    assert bits(effect_limit.upper_limit(5, 1.0, text)) == known_library_bits([(5, 1.0, level)])


def test_levels_as_strings_in_arrays():
    limits = effect_limit.upper_limits(5, 1.0, ["68.27%", "90%", "95.45%"])
    assert bits(limits) == bits(effect_limit.upper_limits(5, 1.0))
    with pytest.raises(ValueError, match="cl must lie strictly between 0 and 1, got 90.0"):
        effect_limit.upper_limit(5, 1.0, "90")
