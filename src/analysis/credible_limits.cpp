// Every end solves a decreasing function of the signal with TOMS 748, on a
// bracket widened by doubling from the posterior's scale.
#include "analysis/credible_limits.hpp"

#include <algorithm>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "analysis/posterior.hpp"
#include "exact/exact_limit.hpp"
#include "exact/math_policy.hpp"

namespace analysis {

namespace {

constexpr std::uintmax_t max_root_iterations = 200;
constexpr int max_doublings = 2100;

bool known_values(const model& m) {
  return !m.b.from_sideband && m.b.estimate.sd == 0.0 && m.eff.sd == 0.0;
}

// The root of f, decreasing, with f(lo) > 0, searched from hi upwards.
template <class F>
double decreasing_root(F f, double lo, double f_lo, double hi, int bits = 52) {
  double f_hi = f(hi);
  for (int step = 0; f_hi > 0.0 && step < max_doublings; ++step) {
    lo = hi;
    f_lo = f_hi;
    hi = 2.0 * hi;
    f_hi = f(hi);
  }
  if (f_hi == 0.0) return hi;
  std::uintmax_t iterations = max_root_iterations;
  const auto ends = boost::math::tools::toms748_solve(
      f, lo, hi, f_lo, f_hi, boost::math::tools::eps_tolerance<double>(bits), iterations,
      exact::math_policy());
  return ends.first + (ends.second - ends.first) / 2.0;
}

// The S > 0 with tail(S) = level (0 < level < 1), at most `hi` if given, to
// `bits` bits.  The search starts from the scale even then: a bracket [0, hi]
// spanning hundreds of decades (a tail falling as a small power of S) would
// outlast the solver's iterations.
double tail_point(const posterior& p, double level, double hi = 0.0, int bits = 52) {
  auto f = [&](double S) { return p.tail(S) - level; };
  return decreasing_root(f, 0.0, 1.0 - level, hi > 0.0 ? std::min(hi, p.scale()) : p.scale(), bits);
}

}  // namespace

double upper_limit(const model& m, double confidence) {
  if (known_values(m)) {
    return exact::exact_upper_limit(m.Nm, m.b.estimate.mean, confidence) / m.eff.mean;
  }
  return tail_point(posterior(m), 1.0 - confidence);
}

double upper_limit(const model& m, double confidence, count_law& counts) {
  posterior p(m, std::move(counts));
  const double limit = tail_point(p, 1.0 - confidence);
  counts = std::move(p).take_counts();
  return limit;
}

signal_range central_interval(const model& m, double confidence) {
  const posterior p(m);
  const double alpha = 1.0 - confidence;
  const double upper = tail_point(p, alpha / 2.0);
  return {tail_point(p, 1.0 - alpha / 2.0, upper), upper};
}

namespace {

// The shortest interval by Newton's method on its two conditions,
//   log D(l) - log D(u) = 0,   T(l) - T(u) - confidence = 0,
// from the central interval.  dT/dS = -D is exact; the slopes of log D come
// from forward differences, off by about 1e-5 relative: each step still cuts
// the error by some 1e-5, and the last one's size bounds what is left.  Nothing (a failed step, an
// end leaving 0 < l < u, no convergence) when the search below must decide.
std::optional<signal_range> shortest_by_newton(const posterior& p, double confidence,
                                               signal_range start) {
  constexpr int max_steps = 12;
  constexpr double settled = 1e-13;  // relative step of each end
  constexpr double difference = 1e-7;
  auto slope = [&](double S, double log_density) {
    const double h = difference * S;
    return (std::log(p.density(S + h)) - log_density) / h;
  };
  double l = start.lower, u = start.upper;
  for (int step = 0; step < max_steps; ++step) {
    const double d_l = p.density(l), d_u = p.density(u);
    const double log_l = std::log(d_l), log_u = std::log(d_u);
    const double f1 = log_l - log_u;
    const double f2 = p.tail(l) - p.tail(u) - confidence;
    const double a = slope(l, log_l), b = -slope(u, log_u), c = -d_l, d = d_u;
    const double det = a * d - b * c;
    if (!std::isfinite(det) || det == 0.0 || !std::isfinite(f1) || !std::isfinite(f2)) break;
    const double dl = -(d * f1 - b * f2) / det;
    const double du = -(a * f2 - c * f1) / det;
    if (!(l + dl > 0.0 && u + du > l + dl)) break;
    l += dl;
    u += du;
    if (std::fabs(dl) <= settled * l && std::fabs(du) <= settled * u) return signal_range{l, u};
  }
  return std::nullopt;
}

}  // namespace

signal_range shortest_interval(const model& m, double confidence) {
  const posterior p(m);
  // One posterior for the limit and the interval: built once.
  const double limit =
      known_values(m) ? upper_limit(m, confidence) : tail_point(p, 1.0 - confidence);
  const double density_at_limit = p.density(limit);
  if (p.density(0.0) >= density_at_limit) return {0.0, limit};
  if (!known_values(m)) {
    // The mode lies inside: start from the central interval, to a few digits.
    constexpr int start_bits = 16;
    const double alpha = 1.0 - confidence;
    const double upper = tail_point(p, alpha / 2.0, 0.0, start_bits);
    const signal_range central{tail_point(p, 1.0 - alpha / 2.0, upper, start_bits), upper};
    if (const auto found = shortest_by_newton(p, confidence, central)) return *found;
  }
  // The mode lies in (0, limit): the density rises from 0 past its value at
  // the limit.  Its place needs no more than a bracket's accuracy.
  const double mode =
      boost::math::tools::brent_find_minima([&](double S) { return -p.density(S); }, 0.0, limit, 40)
          .first;
  const double density_at_mode = p.density(mode);
  // The point above the mode where the density falls to `level`.
  auto upper_end = [&](double level) {
    auto f = [&](double S) { return p.density(S) - level; };
    return decreasing_root(f, mode, density_at_mode - level, limit + (limit - mode));
  };
  // The mass between a lower end in [0, mode] and its upper end of equal
  // density falls from above confidence (at 0 the upper end lies past the
  // limit) to 0 (at the mode).
  auto excess = [&](double lower) {
    const double level = p.density(lower);
    if (lower >= mode || level >= density_at_mode) return -confidence;
    return p.tail(lower) - p.tail(upper_end(level)) - confidence;
  };
  const double lower = decreasing_root(excess, 0.0, excess(0.0), mode);
  return {lower, upper_end(p.density(lower))};
}

}  // namespace analysis
