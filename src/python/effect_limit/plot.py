"""Figures of the limits on matplotlib: each draws on ``ax`` (default: the
current Axes) and returns the Axes it drew on.

    >>> import numpy as np
    >>> import effect_limit.plot
    >>> ax = effect_limit.plot.posterior(5, 1.0, cl=0.9)
    >>> ax = effect_limit.plot.limits(5, np.linspace(0, 10, 101))
    >>> ax = effect_limit.plot.expected(np.linspace(0, 10, 101), cl=0.9, observed=4)
"""
import numpy as np

from . import default_levels, expected_limits, posterior_density, upper_limit
from ._arguments import _counts, _level_array, _levels, _percent, _requests

__all__ = ["posterior", "limits", "expected"]

#: The colours of the expected limit's bands, as the field draws them.
band_colours = {1: "#00cc00", 2: "#ffcc00"}


def _axes(ax):
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt

    return plt.gca()


def posterior(Nm, b, cl=0.9, *, ax=None, arithmetic="exact", points=400):
    """The posterior density of the signal, its credible region and upper limit.

    Draws p(s | Nm, b) = Poisson(Nm | b + s) / P(N <= Nm | b) for s from 0 to
    past the limit, shades the credible region 0 <= s <= limit (its area is
    cl), and marks the limit with a vertical line labelled with its value.
    Returns the Axes.
    """
    counts, background = _requests(Nm, b, arithmetic)
    level = _level_array(cl)
    if counts.ndim or background.ndim or level.ndim:
        raise ValueError("Nm, b and cl must be single values")
    n, b, cl = int(counts), float(background), float(level)
    limit = upper_limit(n, b, cl, arithmetic=arithmetic)
    # Far enough right to show the tail: the 99.9 % limit, or 1.5 times this one.
    right = max(upper_limit(n, b, max(cl, 0.999)), 1.5 * limit)
    s = np.linspace(0.0, right, int(points))
    density = posterior_density(s, n, b)
    inside = np.linspace(0.0, limit, int(points))
    ax = _axes(ax)
    (line,) = ax.plot(s, density, color="C0", label="posterior density")
    ax.fill_between(inside, posterior_density(inside, n, b), color="C0", alpha=0.3,
                    label="%s credible region" % _percent(cl))
    ax.axvline(limit, color="C3", linestyle="--",
               label="%s upper limit: s = %.4g" % (_percent(cl), limit))
    ax.set_xlim(0.0, right)
    ax.set_ylim(bottom=0.0)
    ax.set_xlabel("signal s")
    ax.set_ylabel("p(s | Nm, b)")
    ax.set_title("Nm = %d, b = %g" % (n, b))
    ax.legend()
    return ax


def limits(Nm, b_values, cl=default_levels, *, ax=None, arithmetic="exact"):
    """The upper limit against the background, one line per level of ``cl``.

    Returns the Axes.
    """
    counts, backgrounds = _requests(Nm, b_values, arithmetic)
    if counts.ndim:
        raise ValueError("Nm must be a single value")
    if backgrounds.ndim != 1:
        raise ValueError("b_values must be a sequence of backgrounds")
    levels = _levels(cl)
    ax = _axes(ax)
    for level in levels:
        ax.plot(backgrounds, upper_limit(int(counts), backgrounds, level, arithmetic=arithmetic),
                label=_percent(level))
    ax.set_xlabel("background b")
    ax.set_ylabel("upper limit on the signal s")
    ax.set_title("Nm = %d" % int(counts))
    ax.legend(title="level")
    return ax


def expected(b_values, cl=0.9, observed=None, *, ax=None, b_sd=0.0, b_prior="gamma", eff=1.0,
             eff_sd=0.0, eff_prior="gamma"):
    """The expected upper limit against the background: its median, dashed,
    over its +-1 sigma (green) and +-2 sigma (yellow) bands, the limits
    expected_limits gives; with ``observed``, the counts seen (one for all
    backgrounds, or one per background), their upper limits as a solid line.

    b_sd, b_prior, eff, eff_sd and eff_prior are expected_limits' and
    upper_limit's, and broadcast with b_values (a relative uncertainty is
    b_sd=0.2 * b_values).  Returns the Axes.
    """
    backgrounds = _requests(0, b_values, "exact")[1]
    if backgrounds.ndim != 1:
        raise ValueError("b_values must be a sequence of backgrounds")
    level = _level_array(cl)
    if level.ndim:
        raise ValueError("cl must be a single level")
    uncertainty = dict(b_sd=b_sd, b_prior=b_prior, eff=eff, eff_sd=eff_sd, eff_prior=eff_prior)
    bands = expected_limits(backgrounds, float(level), **uncertainty)
    if bands.shape != backgrounds.shape + (5,):
        raise ValueError("the uncertainties must broadcast to one value per background")
    ax = _axes(ax)
    percent = _percent(float(level))
    ax.fill_between(backgrounds, bands[:, 0], bands[:, 4], color=band_colours[2], linewidth=0,
                    label="expected \u00b12\u03c3")
    ax.fill_between(backgrounds, bands[:, 1], bands[:, 3], color=band_colours[1], linewidth=0,
                    label="expected \u00b11\u03c3")
    ax.plot(backgrounds, bands[:, 2], color="black", linestyle="--", label="expected median")
    if observed is not None:
        counts = _counts(observed, "observed")
        if counts.ndim > 1:
            raise ValueError("observed must be a count or one count per background")
        limits = upper_limit(counts, backgrounds, float(level), **uncertainty)
        single = counts.ndim == 0 or counts.size == 1
        label = "observed, Nm = %d" % int(counts.reshape(-1)[0]) if single else "observed"
        ax.plot(backgrounds, limits, color="black", linestyle="-", label=label)
    ax.set_xlabel("background b")
    ax.set_ylabel("%s upper limit on the signal s" % percent)
    ax.set_title("expected %s upper limit" % percent)
    ax.set_xlim(backgrounds.min(initial=0.0), backgrounds.max(initial=0.0) or 1.0)
    ax.set_ylim(bottom=0.0)
    ax.legend(loc="upper left")
    return ax
