"""The posterior density against mpmath, and the data effect_limit.plot draws
(lines, shaded vertices, labels) under the Agg backend."""
import math
import os
import subprocess

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import mpmath  # noqa: E402
import numpy as np  # noqa: E402
import pytest  # noqa: E402

import effect_limit  # noqa: E402
import effect_limit.plot  # noqa: E402

BINARY = os.environ["EFFECT_LIMIT_BINARY"]


def command_line_limits(Nm, backgrounds, levels):
    """The command line's limits, one row per background, one column per level."""
    command = [BINARY, "-f", "csv", "-c", ",".join(repr(cl) for cl in levels)]
    command += [str(v) for b in backgrounds for v in (Nm, repr(float(b)))]
    lines = subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines()
    return np.array([float(line.split(",")[3]) for line in lines[1:]]).reshape(len(backgrounds),
                                                                               len(levels))


def reference_density(s, n, b):
    """Poisson(n | b + s) / P(N <= n | b) at 40 digits."""
    with mpmath.workdps(40):
        x = mpmath.mpf(b) + mpmath.mpf(s)
        numerator = mpmath.exp(n * mpmath.log(x) - x - mpmath.loggamma(n + 1)) if x > 0 else \
            mpmath.mpf(1 if n == 0 else 0)
        return float(numerator / mpmath.gammainc(n + 1, mpmath.mpf(b), mpmath.inf, regularized=True))


@pytest.mark.parametrize("n, b, tolerance", [
    (0, 0.0, 1e-15), (1, 0.0, 1e-14), (5, 1.0, 2e-14), (10, 200.0, 2e-14), (100, 50.5, 2e-14),
    (1000, 1000.0, 2e-14), (123456, 123000.25, 2e-14), (10**6, 10**6 + 3.5, 2e-13),
    (10**7, 10**7 + 0.5, 3e-12), (2147483647, 2147483646.0, 3e-12), (3, 1e6, 2e-14),
    (1000, 1e9, 2e-14)])
def test_the_posterior_density_is_mpmaths(n, b, tolerance):
    limit = effect_limit.upper_limit(n, b, 0.99)
    for s in (0.0, 0.3 * limit, limit, 2.0 * limit):
        got = effect_limit.posterior_density(s, n, b)
        assert got == pytest.approx(reference_density(s, n, b), rel=tolerance, abs=1e-300), s
    assert effect_limit.posterior_density(-1.0, n, b) == 0.0


def test_the_posterior_figure_draws_the_density_region_and_limit():
    figure, ax = plt.subplots()
    returned = effect_limit.plot.posterior(5, 1.0, cl=0.9, ax=ax)
    assert returned is ax
    limit = command_line_limits(5, [1.0], [0.9])[0, 0]  # 8.275782200593753

    density_line = ax.lines[0]
    s, density = density_line.get_xdata(), density_line.get_ydata()
    assert s[0] == 0.0 and s[-1] > limit
    for i in (0, 57, 199, 399):
        assert density[i] == pytest.approx(reference_density(s[i], 5, 1.0), rel=1e-13)

    # The region under the curve from 0 to the limit, whose area is the level.
    (region,) = ax.collections
    vertices = region.get_paths()[0].vertices
    assert vertices[:, 0].min() == 0.0
    assert vertices[:, 0].max() == limit
    inside = (s <= limit)
    x = np.append(s[inside], limit)
    y = np.append(density[inside], reference_density(limit, 5, 1.0))
    assert np.sum((x[1:] - x[:-1]) * (y[1:] + y[:-1]) / 2) == pytest.approx(0.9, abs=1e-4)

    # The limit, marked and labelled.
    marker = ax.lines[1]
    assert list(marker.get_xdata()) == [limit, limit]
    labels = [text.get_text() for text in ax.get_legend().get_texts()]
    assert labels == ["posterior density", "90% credible region", "90% upper limit: s = 8.276"]
    assert ax.get_title() == "Nm = 5, b = 1"
    assert ax.get_xlabel() == "signal s"
    plt.close(figure)


def test_the_limits_figure_draws_a_line_per_level():
    figure, ax = plt.subplots()
    backgrounds = np.linspace(0.0, 12.0, 25)
    returned = effect_limit.plot.limits(3, backgrounds, ax=ax)
    assert returned is ax
    expected = command_line_limits(3, backgrounds, effect_limit.default_levels)
    assert len(ax.lines) == 3
    for column, line in enumerate(ax.lines):
        assert list(line.get_xdata()) == list(backgrounds)
        assert list(line.get_ydata()) == list(expected[:, column])
    legend = ax.get_legend()
    assert [text.get_text() for text in legend.get_texts()] == ["68.27%", "90%", "95.45%"]
    assert legend.get_title().get_text() == "level"
    assert (ax.get_xlabel(), ax.get_ylabel(), ax.get_title()) == \
        ("background b", "upper limit on the signal s", "Nm = 3")
    plt.close(figure)


def test_figures_draw_on_the_current_axes_by_default():
    figure = plt.figure()
    ax = effect_limit.plot.limits(0, [0.0, 1.0], cl=[0.95])
    assert ax is plt.gca()
    assert ax.lines[0].get_ydata()[0] == pytest.approx(-math.log(0.05), rel=1e-15)
    plt.close(figure)


def command_line_pair_limits(pairs, cl):
    """The command line's limits of (Nm, b) pairs at one level."""
    command = [BINARY, "-f", "csv", "-c", repr(cl)]
    command += [str(v) for n, b in pairs for v in (n, repr(float(b)))]
    lines = subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines()
    return [float(line.split(",")[3]) for line in lines[1:]]


def poisson_quantile(b, q):
    """The smallest n with P(N <= n | b) >= q, at 30 digits."""
    with mpmath.workdps(30):
        n, cdf, term = 0, mpmath.exp(-mpmath.mpf(b)), mpmath.exp(-mpmath.mpf(b))
        while cdf < mpmath.mpf(q):
            n += 1
            term *= mpmath.mpf(b) / n
            cdf += term
        return n


def band_edges(collection, x):
    """(lowest, highest) y of a fill's outline at each x."""
    vertices = collection.get_paths()[0].vertices
    return [(vertices[vertices[:, 0] == v, 1].min(), vertices[vertices[:, 0] == v, 1].max())
            for v in x]


def test_the_expected_figure_draws_the_median_its_bands_and_the_observed_limits():
    figure, ax = plt.subplots()
    backgrounds = np.linspace(0.0, 6.0, 13)
    returned = effect_limit.plot.expected(backgrounds, cl=0.9, observed=4, ax=ax)
    assert returned is ax
    # Each band is the limit at the count's quantile of Poisson(b).
    with mpmath.workdps(40):
        quantiles = tuple(float(mpmath.ncdf(z)) for z in (-2, -1, 0, 1, 2))
    counts = [(poisson_quantile(b, q), b) for b in backgrounds for q in quantiles]
    expected = np.array(command_line_pair_limits(counts, 0.9)).reshape(len(backgrounds), 5)

    two_sigma, one_sigma = ax.collections
    assert band_edges(two_sigma, backgrounds) == [(row[0], row[4]) for row in expected]
    assert band_edges(one_sigma, backgrounds) == [(row[1], row[3]) for row in expected]
    assert matplotlib.colors.to_hex(two_sigma.get_facecolor()[0]) == "#ffcc00"
    assert matplotlib.colors.to_hex(one_sigma.get_facecolor()[0]) == "#00cc00"
    median, observed = ax.lines
    assert list(median.get_xdata()) == list(backgrounds)
    assert list(median.get_ydata()) == list(expected[:, 2])
    assert median.get_linestyle() == "--"
    assert list(observed.get_ydata()) == list(command_line_limits(4, backgrounds, [0.9])[:, 0])
    labels = [text.get_text() for text in ax.get_legend().get_texts()]
    assert labels == ["expected \u00b12\u03c3", "expected \u00b11\u03c3", "expected median",
                      "observed, Nm = 4"]
    assert (ax.get_xlabel(), ax.get_ylabel(), ax.get_title()) == \
        ("background b", "90% upper limit on the signal s", "expected 90% upper limit")
    plt.close(figure)


def test_the_expected_figure_takes_the_uncertainties_and_a_count_per_background():
    figure, ax = plt.subplots()
    backgrounds = np.array([0.5, 1.0, 2.0, 4.0])
    effect_limit.plot.expected(backgrounds, 0.95, observed=[0, 1, 3, 2], ax=ax,
                               b_sd=0.3 * backgrounds, eff=0.8, eff_sd=0.1, eff_prior="lognormal")
    uncertainty = dict(b_sd=0.3 * backgrounds, eff=0.8, eff_sd=0.1, eff_prior="lognormal")
    bands = effect_limit.expected_limits(backgrounds, 0.95, **uncertainty)
    two_sigma, one_sigma = ax.collections
    assert band_edges(two_sigma, backgrounds) == [(row[0], row[4]) for row in bands]
    median, observed = ax.lines
    assert list(median.get_ydata()) == list(bands[:, 2])
    assert list(observed.get_ydata()) == \
        list(effect_limit.upper_limit([0, 1, 3, 2], backgrounds, 0.95, **uncertainty))
    assert observed.get_label() == "observed"
    plt.close(figure)


@pytest.mark.parametrize("call, message", [
    (lambda: effect_limit.plot.expected(3.0), "b_values must be a sequence of backgrounds"),
    (lambda: effect_limit.plot.expected([1.0, 2.0], [0.9, 0.95]), "cl must be a single level"),
    (lambda: effect_limit.plot.expected([1.0, 2.0], observed=[[1, 2]]),
     "observed must be a count or one count per background"),
    (lambda: effect_limit.plot.expected([1.0, 2.0], observed=[1, -2]),
     "observed must not be negative, got -2 at index 1"),
    (lambda: effect_limit.plot.expected([1.0, 2.0], b_sd=[[0.1], [0.2]]),
     "the uncertainties must broadcast to one value per background"),
    (lambda: effect_limit.plot.posterior([1, 2], 1.0), "Nm, b and cl must be single values"),
    (lambda: effect_limit.plot.posterior(1, 1.0, cl=1.5),
     "cl must lie strictly between 0 and 1, got 1.5"),
    (lambda: effect_limit.plot.limits(3, 5.0), "b_values must be a sequence of backgrounds"),
    (lambda: effect_limit.plot.limits(3, [1.0, -1.0]),
     "b must be finite and not negative, got -1.0 at index 1"),
])
def test_figure_arguments_are_checked(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message
