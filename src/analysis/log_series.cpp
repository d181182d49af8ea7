#include "analysis/log_series.hpp"

#include <algorithm>
#include <boost/math/special_functions/chebyshev.hpp>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "analysis/chebyshev_points.hpp"
#include "analysis/poisson_convolution.hpp"

namespace analysis {

namespace {

// log H is interpolated piecewise within this, a relative error of H a few
// times that of the sums themselves (each term's ratio rounds: some 1e-14
// over hundreds of terms), on at most max_pieces pieces.  Where the tail's
// sum T is near 1, its complement 1 - T decides the lower ends: a piece
// reaching |log T| < 1 is held within max(series_tolerance * least |log T|,
// noise), the noise being 4 ulps times the square root of the number of terms
// in a sum there (about 2 * 12 sd of J's law): 7e-15 for 60 terms, 1e-13 for
// 7000, 7e-11 and 1e-9 of a complement of 1e-4.
constexpr double series_tolerance = 2e-13;
constexpr std::size_t max_pieces = 64;

}  // namespace

double log_series::operator()(double x) const {
  const std::size_t piece =
      std::size_t(std::upper_bound(ends.begin() + 1, ends.end() - 1, x) - ends.begin()) - 1;
  const double lo = ends[piece];
  const double half = (ends[piece + 1] - lo) / 2.0;
  const double t = std::clamp((x - lo - half) / half, -1.0, 1.0);
  return std::exp(boost::math::chebyshev_clenshaw_recurrence(c.data() + piece * series_terms,
                                                             lengths[piece], t));
}

// Each piece is interpolated at the 33 points cos(pi j / 32); the series
// through the even ones must meet the odd ones within series_tolerance, else
// the piece is halved.
log_series interpolated(const std::vector<double>& law, std::size_t reach, double lo, double hi,
                        bool near_one_matters) {
  constexpr std::size_t N = log_series::series_terms - 1;
  static_assert(N == chebyshev_points_max);
  log_series series{{lo}, {}, {}};
  std::vector<double> pending{hi};  // ends of the pieces still to do, last first
  std::vector<double> f(N + 1);
  std::vector<double> c(N / 2 + 1);
  while (!pending.empty()) {
    const double a = series.ends.back();
    const double b = pending.back();
    const double half = (b - a) / 2.0;
    for (std::size_t j = 0; j <= N; ++j) {
      f[j] = std::log(
          poisson_sum(law, reach, std::clamp(a + half + half * chebyshev_cosine(j), a, b)));
    }
    chebyshev_coefficients(f.data(), N / 2, 2, c.data());
    double least = 1.0;
    for (const double v : f) least = std::min(least, std::fabs(v));
    // x itself rounds by an ulp, which moves log H by x (log H)': as much
    // again is allowed, the steepest slope between neighbouring points times
    // the largest x, 2 ulps of each.
    double slope = 0.0;
    for (std::size_t j = 0; j < N; ++j) {
      slope =
          std::max(slope, std::fabs(f[j + 1] - f[j]) /
                              (half * std::fabs(chebyshev_cosine(j) - chebyshev_cosine(j + 1))));
    }
    const double terms =
        std::min(double(reach) + 1.0, (b < min_exp_start ? b : 0.0) + 24.0 * std::sqrt(b) + 24.0);
    const double noise = 4.0 * std::numeric_limits<double>::epsilon() * std::sqrt(terms);
    const double tolerance =
        (near_one_matters ? std::max(series_tolerance * least, noise) : series_tolerance) +
        2.0 * std::numeric_limits<double>::epsilon() * slope * b;
    bool met = true;
    for (std::size_t j = 1; j < N; j += 2) {
      const double error = std::fabs(
          boost::math::chebyshev_clenshaw_recurrence(c.data(), c.size(), chebyshev_cosine(j)) -
          f[j]);
      // Non-finite values (a sum lost to underflow) fail the test too.
      met = met && error <= tolerance;
    }
    if (met) {
      std::vector<double> fine(N + 1);
      chebyshev_coefficients(f.data(), N, 1, fine.data());
      // The last terms, left out, move the series by at most their sum.
      std::size_t length = fine.size();
      for (double dropped = 0.0; length > 2; --length) {
        dropped += std::fabs(fine[length - 1]);
        if (dropped > tolerance / 4.0) break;
      }
      series.lengths.push_back(length);
      series.c.insert(series.c.end(), fine.begin(), fine.end());
      series.ends.push_back(b);
      pending.pop_back();
    } else if (series.ends.size() + pending.size() < max_pieces) {
      pending.push_back(a + half);
    } else {
      return {};
    }
  }
  return series;
}

}  // namespace analysis
