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
    assert ax.get_xlabel() == "signal s (events)"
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
    assert legend.get_title().get_text() == "CL"
    assert (ax.get_xlabel(), ax.get_ylabel(), ax.get_title()) == \
        ("background b (events)", "upper limit on the signal s (events)", "Nm = 3")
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
    assert labels == ["Observed", "Expected", "\u00b11\u03c3", "\u00b12\u03c3"]
    assert (ax.get_xlabel(), ax.get_ylabel(), ax.get_title()) == \
        ("background b (events)", "90% CL upper limit on the signal s (events)", "")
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
    assert observed.get_label() == "Observed"
    assert ax.get_ylabel() == "95% CL upper limit on the signal s (events / eff)"
    plt.close(figure)


@pytest.mark.parametrize("call, message", [
    (lambda: effect_limit.plot.expected(3.0),
     "b_values must be a sequence of backgrounds, or give x"),
    (lambda: effect_limit.plot.expected([1.0, 2.0], [0.9, 0.95]), "cl must be a single level"),
    (lambda: effect_limit.plot.expected([1.0, 2.0], observed=[[1, 2]]),
     "observed must be a count or one count per point"),
    (lambda: effect_limit.plot.expected([1.0, 2.0], observed=[1, -2]),
     "observed must not be negative, got -2 at index 1"),
    (lambda: effect_limit.plot.expected([1.0, 2.0], b_sd=[[0.1], [0.2]]),
     "the model must broadcast to one value per point, 2, got (2, 2)"),
    (lambda: effect_limit.plot.expected(1.0, x=[1.0, 2.0, 3.0], b_sd=[0.1, 0.2]),
     "the model must broadcast to one value per point, 3, got (2,)"),
    (lambda: effect_limit.plot.posterior([1, 2], 1.0), "Nm, the model and cl must be single values"),
    (lambda: effect_limit.plot.posterior(1, 1.0, b_sd=[0.1, 0.2]),
     "Nm, the model and cl must be single values"),
    (lambda: effect_limit.plot.posterior(1, 1.0, interval="two-sided"),
     "interval must be 'upper', 'central' or 'shortest', got 'two-sided'"),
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


# --- every model -------------------------------------------------------------

# p(s | 5) for a gamma background of mean 3 and sd 1, from reference_density.py
# (mpmath, 30 digits).
GAMMA_BACKGROUND_DENSITY = [
    (0, 0.10623194387123400743),
    (0.5, 0.13383559182180155539),
    (2, 0.18070099578932419961),
    (6, 0.072661955119056750385),
    (12, 0.0026162169803737480464),
    (20, 8.0090753585101719549e-6),
]


def test_the_density_of_an_uncertain_background_is_mpmaths():
    s = [point for point, _ in GAMMA_BACKGROUND_DENSITY]
    got = effect_limit.posterior_density(s, 5, 3.0, b_sd=1.0)
    for value, (point, reference) in zip(got, GAMMA_BACKGROUND_DENSITY):
        # At 0, below the 1e-6 quantile, the density is extrapolated.
        assert value == pytest.approx(reference, rel=2e-7 if point == 0 else 1e-10), point
    assert effect_limit.posterior_density(-0.5, 5, 3.0, b_sd=1.0) == 0.0


MODELS = [
    dict(b=3.0),
    dict(b=3.0, b_sd=1.0),
    dict(b=3.0, b_sd=1.0, b_prior="normal"),
    dict(b=3.0, b_sd=1.0, b_prior="lognormal"),
    dict(Noff=20, tau=4.0),
    dict(b=3.0, eff=0.5),
    dict(b=3.0, eff=0.8, eff_sd=0.1),
    dict(Noff=20, tau=4.0, eff=0.8, eff_sd=0.08, eff_prior="lognormal"),
]


def simpson(x, y):
    """The integral of y over x, equally spaced, an even number of steps."""
    h = x[1] - x[0]
    return h / 3 * (y[0] + y[-1] + 4 * y[1:-1:2].sum() + 2 * y[2:-1:2].sum())


@pytest.mark.parametrize("model", MODELS, ids=lambda m: ",".join("%s=%s" % i for i in m.items()))
def test_the_density_integrates_to_the_level_and_is_equal_at_the_shortest_ends(model):
    # The library's limit bounds an integral of cl, the density's integral
    # taken here by Simpson's rule: two independent paths.
    limit = effect_limit.upper_limit(10, cl=0.9, **model)
    s = np.linspace(0.0, limit, 801)
    assert simpson(s, effect_limit.posterior_density(s, 10, **model)) == \
        pytest.approx(0.9, abs=2e-7)
    # The library's shortest interval has equal density at both ends.
    lower, upper = effect_limit.credible_interval(10, cl=0.6827, interval="shortest", **model)
    assert lower > 0.0
    ends = effect_limit.posterior_density([lower, upper], 10, **model)
    assert ends[0] == pytest.approx(ends[1], rel=1e-6)


@pytest.mark.parametrize("model", MODELS[1:], ids=lambda m: ",".join("%s=%s" % i for i in m.items()))
@pytest.mark.parametrize("kind", ["upper", "central", "shortest"])
def test_the_posterior_figure_shades_the_librarys_interval_for_every_model(model, kind):
    figure, ax = plt.subplots()
    effect_limit.plot.posterior(5, cl=0.9, interval=kind, ax=ax, **model)
    lower, upper = effect_limit.credible_interval(5, cl=0.9, interval=kind, **model)
    if kind == "upper":
        assert lower == 0.0
    (region,) = ax.collections
    vertices = region.get_paths()[0].vertices
    assert (vertices[:, 0].min(), vertices[:, 0].max()) == (lower, upper)
    line = ax.lines[0]
    s, density = line.get_xdata(), line.get_ydata()
    assert list(density) == list(effect_limit.posterior_density(s, 5, **model))
    # The shaded area is the level (the trapezoid rule on 400 points).
    top = vertices[vertices[:, 1] > 0]
    top = top[np.argsort(top[:, 0], kind="stable")]
    x, y = np.unique(top[:, 0], return_index=True)
    y = top[y, 1]
    assert np.sum(np.diff(x) * (y[1:] + y[:-1]) / 2) == pytest.approx(0.9, abs=2e-3)
    marks = [list(mark.get_xdata()) for mark in ax.lines[1:]]
    assert marks == ([[upper, upper]] if kind == "upper" else [[lower, lower], [upper, upper]])
    label = ax.get_legend().get_texts()[-1].get_text()
    if kind == "upper":
        assert label == "90%% upper limit: s = %.4g" % upper
    else:
        assert label == "90%% %s interval: %.4g \u2264 s \u2264 %.4g" % (kind, lower, upper)
    plt.close(figure)


def test_the_density_is_refused_where_the_quantiles_cannot_give_it():
    # A gamma background of shape 1/9 piles up at 0: the density near s = 0
    # varies on the scale of the 1e-6 quantile.
    lowest = effect_limit.upper_limit(3, 1e-3, 1e-6, b_sd=3e-3)
    with pytest.raises(ValueError, match="lies below the posterior's 1e-6 quantile"):
        effect_limit.posterior_density(0.0, 3, 1e-3, b_sd=3e-3)
    highest = effect_limit.upper_limit(3, 1e-3, 1 - 1e-9, b_sd=3e-3)
    with pytest.raises(ValueError, match="lies beyond the posterior's 1 - 1e-9 quantile"):
        effect_limit.posterior_density(1.01 * highest, 3, 1e-3, b_sd=3e-3)
    figure, ax = plt.subplots()
    effect_limit.plot.posterior(3, 1e-3, b_sd=3e-3, ax=ax)
    s = ax.lines[0].get_xdata()
    assert lowest < s[0] < 1.000001 * lowest
    plt.close(figure)


def test_the_posterior_figure_names_the_model_and_the_unit():
    figure, ax = plt.subplots()
    effect_limit.plot.posterior(12, cl=0.9, Noff=20, tau=4.0, eff=0.8, eff_sd=0.08,
                                eff_prior="lognormal", ax=ax)
    assert ax.get_title() == "Nm = 12, Noff = 20, \u03c4 = 4,\neff = 0.8 \u00b1 0.08 (lognormal)"
    assert ax.get_xlabel() == "signal s (events / eff)"
    ax.clear()
    effect_limit.plot.posterior(5, 3.0, b_sd=1.0, b_prior="normal", ax=ax)
    assert ax.get_title() == "Nm = 5, b = 3 \u00b1 1 (normal)"
    assert ax.get_xlabel() == "signal s (events)"
    plt.close(figure)


def test_the_limits_figure_takes_the_model():
    figure, ax = plt.subplots()
    backgrounds = np.array([0.5, 2.0, 6.0])
    effect_limit.plot.limits(5, backgrounds, cl=[0.9], b_sd=0.3 * backgrounds, eff=0.8,
                             eff_sd=0.1, ax=ax)
    (line,) = ax.lines
    assert list(line.get_xdata()) == list(backgrounds)
    expected = [effect_limit.upper_limit(5, b, 0.9, b_sd=0.3 * b, eff=0.8, eff_sd=0.1)
                for b in backgrounds]
    assert list(line.get_ydata()) == expected
    assert ax.get_ylabel() == "upper limit on the signal s (events / eff)"
    ax.clear()
    effect_limit.plot.limits(12, Noff=[0, 10, 20], tau=4.0, cl=[0.9], ax=ax)
    (line,) = ax.lines
    assert list(line.get_xdata()) == [0, 10, 20]
    assert list(line.get_ydata()) == [effect_limit.upper_limit(12, cl=0.9, Noff=n, tau=4.0)
                                      for n in (0, 10, 20)]
    assert ax.get_xlabel() == "sideband count Noff"
    plt.close(figure)


def test_the_expected_figure_against_a_mass_on_a_logarithmic_axis():
    figure, ax = plt.subplots()
    mass = np.array([100.0, 200.0, 400.0, 800.0])
    background = np.array([8.0, 3.0, 0.6, 0.05])
    effect_limit.plot.expected(background, cl=0.95, observed=[9, 2, 0, 0], x=mass,
                               xlabel="mass (GeV)", logy=True, b_sd=0.2 * background, ax=ax)
    bands = effect_limit.expected_limits(background, 0.95, b_sd=0.2 * background)
    two_sigma, one_sigma = ax.collections
    assert band_edges(two_sigma, mass) == [(row[0], row[4]) for row in bands]
    assert band_edges(one_sigma, mass) == [(row[1], row[3]) for row in bands]
    observed, median = ax.lines[1], ax.lines[0]
    assert list(median.get_xdata()) == list(mass)
    assert list(median.get_ydata()) == list(bands[:, 2])
    assert list(observed.get_ydata()) == list(
        effect_limit.upper_limit([9, 2, 0, 0], background, 0.95, b_sd=0.2 * background))
    assert ax.get_yscale() == "log"
    assert ax.get_xlabel() == "mass (GeV)"
    assert ax.get_ylabel() == "95% CL upper limit on the signal s (events)"
    # The legend in the papers' order, each entry drawn as its artist.
    legend = ax.get_legend()
    assert [t.get_text() for t in legend.get_texts()] == \
        ["Observed", "Expected", "\u00b11\u03c3", "\u00b12\u03c3"]
    handles = legend.legend_handles if hasattr(legend, "legend_handles") else legend.legendHandles
    assert handles[0].get_linestyle() == "-" and handles[1].get_linestyle() == "--"
    assert [matplotlib.colors.to_hex(h.get_facecolor()) for h in handles[2:]] == \
        ["#00cc00", "#ffcc00"]
    plt.close(figure)


def test_the_expected_figure_per_channel_draws_a_box_per_label():
    figure, ax = plt.subplots()
    backgrounds = [0.8, 2.5, 6.0]
    effect_limit.plot.expected(backgrounds, cl=0.9, observed=[0, 4, 5], x=["ee", "e\u03bc", "\u03bc\u03bc"],
                               xlabel="channel", ax=ax)
    bands = effect_limit.expected_limits(backgrounds, 0.9)
    assert [t.get_text() for t in ax.get_xticklabels()] == ["ee", "e\u03bc", "\u03bc\u03bc"]
    assert list(ax.get_xticks()) == [0.0, 1.0, 2.0]
    two_sigma, _ = ax.collections
    # Each channel's band spans its box, from i - 0.5 to i + 0.5.
    vertices = two_sigma.get_paths()[0].vertices
    for i, row in enumerate(bands):
        for edge in (i - 0.5, i + 0.5):
            ys = list(vertices[vertices[:, 0] == edge, 1])
            assert row[0] in ys and row[4] in ys
    median = ax.lines[0]
    x, y = median.get_xdata(), median.get_ydata()
    for i, row in enumerate(bands):
        assert list(x[3 * i:3 * i + 2]) == [i - 0.5, i + 0.5]
        assert list(y[3 * i:3 * i + 2]) == [row[2], row[2]]
    limits = effect_limit.upper_limit([0, 4, 5], backgrounds, 0.9)
    points = ax.lines[2]
    assert list(points.get_xdata()) == [0.0, 1.0, 2.0]
    assert list(points.get_ydata()) == list(limits)
    assert ax.get_yscale() == "linear" and ax.get_ylim()[0] == 0.0
    plt.close(figure)
