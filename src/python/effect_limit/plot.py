"""Figures of the limits on matplotlib: each draws on ``ax`` (default: the
current Axes) and returns the Axes it drew on.  Every figure takes the
model's keywords of upper_limit (b_sd, b_prior, eff, eff_sd, eff_prior, Noff,
tau).

    >>> import numpy as np
    >>> import effect_limit.plot
    >>> ax = effect_limit.plot.posterior(5, 1.0, cl=0.9)
    >>> ax = effect_limit.plot.posterior(5, 3.0, cl=0.9, b_sd=1.0, interval="central")
    >>> ax = effect_limit.plot.limits(5, np.linspace(0, 10, 101))
    >>> ax = effect_limit.plot.expected(np.linspace(0, 10, 101), cl=0.9, observed=4)
    >>> ax = effect_limit.plot.expected(2.5, observed=[3, 1, 4], x=["ee", "e\u03bc", "\u03bc\u03bc"],
    ...                                 xlabel="channel", logy=True)
"""
import numpy as np

from . import credible_interval, default_levels, expected_limits, posterior_density, upper_limit
from ._arguments import _Priors, _counts, _level_array, _levels, _percent, _requests
from .analysis import intervals

__all__ = ["posterior", "limits", "expected"]

#: The colours of the expected limit's bands, as the field draws them.
band_colours = {1: "#00cc00", 2: "#ffcc00"}

#: The expected figure's legend, in the order papers give it.
expected_legend = ("Observed", "Expected", "\u00b11\u03c3", "\u00b12\u03c3")


def _axes(ax):
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt

    return plt.gca()


def _model(b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau):
    return dict(b_sd=b_sd, b_prior=b_prior, eff=eff, eff_sd=eff_sd, eff_prior=eff_prior, Noff=Noff,
                tau=tau)


def _signal_unit(eff, eff_sd):
    """The signal's unit: events, or events per unit of a given efficiency."""
    plain = np.all(np.asarray(eff) == 1) and np.all(np.asarray(eff_sd) == 0)
    return "events" if plain else "events / eff"


def _plus_minus(mean, sd, shape):
    return "%g" % mean if sd == 0 else "%g \u00b1 %g (%s)" % (mean, sd, shape)


def _model_title(n, priors, b_prior, eff_prior):
    """'Nm = 5, b = 3 +- 1 (gamma), eff = 0.8 +- 0.1 (lognormal)'."""
    if priors.sideband:
        text = "Nm = %d, Noff = %d, \u03c4 = %g" % (n, int(priors.Noff), float(priors.tau))
    else:
        text = "Nm = %d, b = %s" % (n, _plus_minus(float(priors.b), float(priors.b_sd), b_prior))
    if float(priors.eff) != 1.0 or float(priors.eff_sd) != 0.0:
        text += ",\neff = %s" % _plus_minus(float(priors.eff), float(priors.eff_sd), eff_prior)
    return text


def _first_drawable(n, b, model):
    """0, or for a model whose density near 0 cannot be had from the
    library's quantiles (posterior_density refuses it), its 1e-6 quantile."""
    try:
        posterior_density(0.0, n, b, **model)
        return 0.0
    except ValueError:
        return upper_limit(n, b, 1e-6, **model) * (1.0 + 1e-12)


def posterior(Nm, b=None, cl=0.9, *, interval="upper", ax=None, arithmetic="exact", points=400,
              b_sd=0.0, b_prior="gamma", eff=1.0, eff_sd=0.0, eff_prior="gamma", Noff=None,
              tau=None):
    """The posterior density of the signal with its credible interval.

    Draws posterior_density for s from 0 to past the interval, shades the
    credible interval of kind ``interval`` ("upper": [0, upper limit], the
    default; "central"; "shortest"; its area is cl, its ends
    credible_interval's) and marks its ends with vertical lines, the legend
    giving their values.  Where posterior_density refuses s near 0 (an
    uncertain model whose density varies on the scale of its 1e-6 quantile)
    the curve starts at that quantile.  The model is upper_limit's keywords; arithmetic
    "legacy" (a known background) marks the legacy limit.  Returns the Axes.
    """
    from ._arguments import _arithmetic

    how = _arithmetic(arithmetic)
    kind = interval if isinstance(interval, str) and interval in intervals else None
    if kind is None:
        raise ValueError("interval must be 'upper', 'central' or 'shortest', got %r" % (interval,))
    model = _model(b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau)
    priors = _Priors(b, **model)
    n = _counts(Nm)
    level = _level_array(cl)
    if n.ndim or level.ndim or any(a.ndim for _, a in priors.named()):
        raise ValueError("Nm, the model and cl must be single values")
    n, cl = int(n), float(level)
    if how == "legacy":
        if priors.uncertain():
            raise ValueError("arithmetic 'legacy' takes a known background and efficiency 1 only")
        _requests(n, priors.b, how)
        lower, upper = 0.0, upper_limit(n, float(priors.b), cl, arithmetic=how)
        if kind != "upper":
            raise ValueError("arithmetic 'legacy' gives the upper limit only: interval='upper'")
    else:
        lower, upper = credible_interval(n, b, cl, interval=kind, **model)
    # Far enough right to show the tail: the 99.9 % limit, or 1.5 times the end.
    right = max(upper_limit(n, b, max(cl, 0.999), **model), 1.5 * upper)
    left = _first_drawable(n, b, model)
    s = np.linspace(left, right, int(points))
    density = posterior_density(s, n, b, **model)
    lower = max(lower, left)
    within = (s > lower) & (s < upper)
    region = np.concatenate(([lower], s[within], [upper]))
    region_density = np.concatenate((posterior_density([lower], n, b, **model), density[within],
                                     posterior_density([upper], n, b, **model)))
    percent = _percent(cl)
    ax = _axes(ax)
    ax.plot(s, density, color="C0", label="posterior density")
    ax.fill_between(region, region_density, color="C0", alpha=0.3,
                    label="%s credible interval" % percent if kind != "upper" else
                    "%s credible region" % percent)
    if kind == "upper":
        ax.axvline(upper, color="C3", linestyle="--",
                   label="%s upper limit: s = %.4g" % (percent, upper))
    else:
        ax.axvline(lower, color="C3", linestyle="--",
                   label="%s %s interval: %.4g \u2264 s \u2264 %.4g" % (percent, kind, lower, upper))
        ax.axvline(upper, color="C3", linestyle="--")
    unit = _signal_unit(eff, eff_sd)
    ax.set_xlim(0.0, right)
    # Room above the curve for the legend.
    ax.set_ylim(0.0, 1.4 * float(np.max(density)))
    ax.set_xlabel("signal s (%s)" % unit)
    ax.set_ylabel("posterior density p(s | Nm)")
    ax.set_title(_model_title(n, priors, b_prior, eff_prior))
    ax.legend(loc="upper right", fontsize="small")
    return ax


def limits(Nm, b_values=None, cl=default_levels, *, ax=None, arithmetic="exact", b_sd=0.0,
           b_prior="gamma", eff=1.0, eff_sd=0.0, eff_prior="gamma", Noff=None, tau=None):
    """The upper limit against the background, one line per level of ``cl``.

    The model is upper_limit's keywords, which broadcast with b_values (a
    relative uncertainty is b_sd=0.2 * b_values).  With a sideband and no
    b_values, the x axis is the sideband count Noff (a sequence).  Returns
    the Axes.
    """
    model = _model(b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau)
    counts = _counts(Nm)
    if counts.ndim:
        raise ValueError("Nm must be a single value")
    if b_values is None and Noff is not None:
        x = _counts(Noff, "Noff", np.iinfo(np.int64).max)
        xlabel = "sideband count Noff"
        if x.ndim != 1:
            raise ValueError("Noff must be a sequence of counts when b_values is not given")
    else:
        x = _requests(0, b_values, arithmetic)[1]
        xlabel = "background b (events)"
        if x.ndim != 1:
            raise ValueError("b_values must be a sequence of backgrounds")
    levels = _levels(cl)
    ax = _axes(ax)
    for level in levels:
        ax.plot(x, upper_limit(int(counts), b_values, level, arithmetic=arithmetic, **model),
                label=_percent(level))
    ax.set_xlabel(xlabel)
    ax.set_ylabel("upper limit on the signal s (%s)" % _signal_unit(eff, eff_sd))
    ax.set_title("Nm = %d" % int(counts))
    ax.legend(title="CL")
    return ax


def expected(b_values=None, cl=0.9, observed=None, *, x=None, xlabel=None, logy=False, ax=None,
             b_sd=0.0, b_prior="gamma", eff=1.0, eff_sd=0.0, eff_prior="gamma", Noff=None,
             tau=None):
    """The "Brazil" figure: the expected upper limit, its median dashed over
    its +-1 sigma (green) and +-2 sigma (yellow) bands, the limits
    expected_limits gives; with ``observed``, the counts seen (one for all
    points, or one per point), their upper limits as a solid line.

    x: the points on the x axis (numbers, a mass say, or labels, channels
    say: each label a box one unit wide); by default the backgrounds
    b_values.  xlabel names it.  The model (b_values and upper_limit's
    keywords) broadcasts over the points.  logy: a logarithmic y axis.  The
    legend reads Observed, Expected, +-1 sigma, +-2 sigma; the y axis names
    the level.  Returns the Axes.
    """
    model = _model(b_sd, b_prior, eff, eff_sd, eff_prior, Noff, tau)
    level = _level_array(cl)
    if level.ndim:
        raise ValueError("cl must be a single level")
    cl = float(level)
    bands = np.asarray(expected_limits(b_values, cl, **model))
    labels = None
    if x is None:
        if b_values is None:
            raise ValueError("give x, the points on the x axis, with a sideband")
        positions = _requests(0, b_values, "exact")[1]
        if positions.ndim != 1:
            raise ValueError("b_values must be a sequence of backgrounds, or give x")
        xlabel = "background b (events)" if xlabel is None else xlabel
    else:
        given = np.asarray(x)
        if given.ndim != 1:
            raise ValueError("x must be a sequence of points")
        if given.dtype.kind in "US" or given.dtype == object:
            labels = [str(v) for v in given]
            positions = np.arange(len(labels), dtype=np.float64)
        else:
            positions = given.astype(np.float64)
    if bands.ndim == 1:
        bands = np.broadcast_to(bands, positions.shape + bands.shape)
    if bands.shape != positions.shape + (5,):
        raise ValueError("the model must broadcast to one value per point, %d, got %s"
                         % (positions.size, bands.shape[:-1]))
    limits = None
    if observed is not None:
        counts = _counts(observed, "observed")
        if counts.ndim > 1 or (counts.ndim == 1 and counts.size not in (1, positions.size)):
            raise ValueError("observed must be a count or one count per point")
        limits = np.broadcast_to(upper_limit(counts, b_values, cl, **model), positions.shape)

    def drawn(values):
        """A value per point, as filled: a box per label, else the point."""
        return np.repeat(values, 2) if labels is not None else values

    def segments(values):
        """A value per point, as a line: a bar across each label's box, else the point."""
        if labels is None:
            return xs, values
        return (np.column_stack((positions - 0.5, positions + 0.5, positions)).reshape(-1),
                np.column_stack((values, values, np.full(values.shape, np.nan))).reshape(-1))

    xs = positions if labels is None else \
        np.column_stack((positions - 0.5, positions + 0.5)).reshape(-1)
    ax = _axes(ax)
    two = ax.fill_between(xs, drawn(bands[:, 0]), drawn(bands[:, 4]), color=band_colours[2],
                          linewidth=0, label=expected_legend[3])
    one = ax.fill_between(xs, drawn(bands[:, 1]), drawn(bands[:, 3]), color=band_colours[1],
                          linewidth=0, label=expected_legend[2])
    (median,) = ax.plot(*segments(bands[:, 2]), color="black", linestyle="--",
                        label=expected_legend[1])
    handles = [median, one, two]
    if limits is not None:
        (seen,) = ax.plot(*segments(limits), color="black", linestyle="-",
                          marker="o" if labels is None and positions.size <= 30 else None,
                          markersize=3, label=expected_legend[0])
        if labels is not None:
            ax.plot(positions, limits, color="black", linestyle="none", marker="o", markersize=4)
        handles.insert(0, seen)
    percent = _percent(cl)
    ax.set_xlabel(xlabel if xlabel is not None else "")
    ax.set_ylabel("%s CL upper limit on the signal s (%s)" % (percent, _signal_unit(eff, eff_sd)))
    if labels is not None:
        ax.set_xticks(positions)
        ax.set_xticklabels(labels)
        ax.set_xlim(-0.5, positions.size - 0.5)
    elif positions.size:
        ax.set_xlim(positions.min(), positions.max() if positions.max() > positions.min() else
                    positions.min() + 1.0)
    if logy:
        from matplotlib import ticker

        ax.set_yscale("log")
        # Plain numbers (2, 5, 10, 20) on the short spans limits cover.
        ax.yaxis.set_major_formatter(ticker.FormatStrFormatter("%g"))
        ax.yaxis.set_minor_formatter(ticker.FormatStrFormatter("%g"))
    else:
        highest = np.nanmax(bands[:, 4]) if bands.size else 1.0
        if limits is not None and limits.size:
            highest = max(highest, np.nanmax(limits))
        # Room above the bands for the legend.
        ax.set_ylim(0.0, 1.5 * float(highest))
    ax.legend(handles=handles, labels=[h.get_label() for h in handles], loc="best")
    return ax
