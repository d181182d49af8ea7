// effect-limit for a real analysis: Bayesian limits on a Poisson signal when
// the background and the signal efficiency are themselves uncertain, two-sided
// credible intervals, and the expected limit with its bands.
//
// The model.  A flat prior on the signal s >= 0; the count n ~ Poisson(eps s
// + b); the background b and the efficiency eps independent, each with its
// prior (a known value is a prior with sd 0).  The posterior is
//     p(s | n)  proportional to  E[ Poisson(n | eps s + b) ]
// over the priors, and for fixed (b, eps) its integral over s is a
// difference of regularised upper incomplete gamma functions Q, so the
// posterior distribution function is
//     C(S) = E[ (Q(n+1, b) - Q(n+1, b + eps S)) / eps ] / E[ Q(n+1, b) / eps ].
// The upper limit at confidence CL solves C(S) = CL.  With a known background
// and a known efficiency of 1 this is the limit of <effect-limit/limit.hpp>,
// bit for bit (the same code computes it).
//
// Priors, moment-matched to the mean m and the standard deviation sd:
//   gamma      shape k = (m/sd)^2, rate k/m (the default);
//   normal     N(m, sd) truncated at 0 and renormalised (background only);
//   lognormal  sigma^2 = ln(1 + sd^2/m^2), mu = ln m - sigma^2/2.
// A background from a sideband of Noff counts in a region tau times the signal
// region's exposure is b ~ Gamma(Noff + 1, rate tau): the posterior of a flat
// prior on b.
//
// Where the model has no answer the functions say so (std::domain_error):
// with a flat signal prior the posterior's tail falls as the efficiency
// prior's density near 0 allows, and it cannot be normalised when that
// density is positive at eps = 0 (a normal efficiency: refused for every sd)
// or grows there (a gamma efficiency with sd >= mean, shape <= 1).
//
//   using namespace effect_limit;
//   measurement m{5, uncertain{3.0, 1.0}};                 // Nm = 5, b = 3 +- 1
//   double s90 = upper_limit(m, 0.90);
//   measurement x{12, sideband{20, 4.0}, uncertain{0.8, 0.08, shape::lognormal}};
//   credible_range r = credible_interval(x, 0.6827, interval::shortest);
//   std::array<expected_limit, 5> e = expected_limits(uncertain{3.0, 1.0}, 0.90);
//
// Every function is a pure function of its arguments, safe to call from
// several threads at once, and keeps the caller's floating-point environment
// (a NaN or infinite argument raises no flag and no trap).  An invalid
// argument throws std::invalid_argument with a message naming the argument;
// a model without a proper posterior throws std::domain_error with a message
// that says why.  A computation that fails inside throws std::range_error (a
// value beyond the double range, a series or search that did not converge)
// or std::domain_error (a function needed outside its domain), with a
// message that says what failed and why.
#pragma once

#include <array>
#include <cstdint>

namespace effect_limit {

/// The form of an uncertain quantity's prior.
enum class shape {
  gamma,      ///< moment-matched gamma (the default)
  normal,     ///< normal truncated at 0 and renormalised; background only
  lognormal,  ///< moment-matched log-normal
};

/// A quantity known as a mean with a standard deviation and a prior shape;
/// sd = 0 is a known value.  Reads `uncertain{3.0, 1.0}` or
/// `uncertain{0.8, 0.1, shape::lognormal}`.
struct uncertain {
  double mean = 0.0;
  double sd = 0.0;
  enum shape shape = shape::gamma;
};

/// A background measured in a signal-free sideband: `Noff` counts (>= 0) in a
/// region whose exposure is `tau` (> 0, finite) times the signal region's.
struct sideband {
  std::int64_t Noff = 0;
  double tau = 1.0;
};

/// The expected background in the signal region: known (a plain number),
/// uncertain, or from a sideband.  Converts implicitly from each.
struct background {
  /// Where the background comes from.
  enum class source {
    estimate,  ///< `estimate`: a known value (sd 0) or an uncertain one
    sideband,  ///< `counts`: a sideband count
  };

  /// A known background b.
  background(double known = 0.0) : from(source::estimate), estimate{known, 0.0, shape::gamma} {}
  /// An uncertain background.
  background(const uncertain& b) : from(source::estimate), estimate(b) {}
  /// A background from a sideband.
  background(const sideband& s) : from(source::sideband), counts(s) {}

  source from;
  uncertain estimate;  ///< used when from == source::estimate
  sideband counts;     ///< used when from == source::sideband
};

/// The efficiency of a known value 1: every signal event is seen.
inline constexpr uncertain full_efficiency{1.0, 0.0, shape::gamma};

/// The largest count (Nm, Noff, and the expected limits' counts) of an
/// analysis limit: the posterior is summed over every count up to Nm, and up
/// to 1e5 every request (any level, prior shape and interval) takes at most
/// some 50 ms, within the accuracy checked against the reference table.  A
/// larger count is refused (std::invalid_argument) before any work.
inline constexpr std::int64_t max_analysis_Nm = 100000;

/// One counting measurement: Nm events seen (0 <= Nm <= max_analysis_Nm) over background `b`, the
/// signal seen with efficiency `eff` (mean > 0, in any unit: a luminosity times an efficiency gives
/// a limit on a cross section; shape gamma or lognormal).
struct measurement {
  std::int64_t Nm = 0;
  background b = 0.0;
  uncertain eff = full_efficiency;
};

/// Which credible interval.
enum class interval {
  upper,     ///< [0, upper limit]
  central,   ///< equal tails, (1 - CL)/2 of the posterior on each side
  shortest,  ///< highest posterior density; [0, upper limit] whenever p(0) >= p(upper limit)
};

/// A credible interval on the signal, lower <= upper.
struct credible_range {
  double lower = 0.0;
  double upper = 0.0;
};

/// One expected limit: the upper limit's quantile over counts drawn from the
/// background alone.
struct expected_limit {
  int band = 0;           ///< -2, -1, 0, 1, 2: the quantile's sigma band
  double quantile = 0.0;  ///< Phi(band): 0.0227501..., 0.158655..., 0.5, 0.841345..., 0.977250...
  std::int64_t Nm = 0;    ///< the count at that quantile
  double limit = 0.0;     ///< the upper limit for that count
};

/// The upper limit on the signal for `m` at `confidence` (0 < confidence < 1).
double upper_limit(const measurement& m, double confidence);

/// The credible interval of `kind` for `m` holding `confidence` of the
/// posterior (0 < confidence < 1).  interval::upper gives {0, upper_limit}.
credible_range credible_interval(const measurement& m, double confidence,
                                 interval kind = interval::central);

/// The expected upper limits at `confidence` before the count is seen: the
/// quantiles at the standard normal's Phi(-2), Phi(-1), 1/2, Phi(1), Phi(2)
/// (0.0227501319..., 0.158655254..., 0.5, 0.841344746..., 0.977249868...,
/// each the nearest double; bands -2 .. 2, in that order) of the upper limit
/// when the count is drawn from the prior predictive of the background alone:
/// Poisson(b) for a known b, the Poisson's mixture over the prior otherwise.
/// The limit rises with the count, so each is the limit at the count's
/// quantile (the smallest n whose predictive distribution function reaches
/// the level): exact, no pseudo-experiments.  When the +2 sigma count would
/// exceed max_analysis_Nm it throws std::domain_error, from a bound on the
/// background's prior alone far outside (at once, whatever b), from the
/// count's own search near the edge.
std::array<expected_limit, 5> expected_limits(const background& b, double confidence,
                                              const uncertain& eff = full_efficiency);

}  // namespace effect_limit
