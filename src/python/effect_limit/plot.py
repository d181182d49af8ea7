"""Figures of the limits on matplotlib: each draws on ``ax`` (default: the
current Axes) and returns the Axes it drew on.

    >>> import effect_limit.plot
    >>> ax = effect_limit.plot.posterior(5, 1.0, cl=0.9)
    >>> ax = effect_limit.plot.limits(5, np.linspace(0, 10, 101))

The expected-limit figure (median with its 1 and 2 sigma bands) waits for the
library's expected-limit entry point.
"""
import numpy as np

from . import (_level_array, _levels, _percent, _requests, default_levels, posterior_density,
               upper_limit)

__all__ = ["posterior", "limits"]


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
