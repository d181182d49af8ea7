// The Poisson convolution H(x) = poisson_sum(law, reach, x) as the exp of a
// piecewise Chebyshev series in x: a log-normal efficiency's quadratures
// evaluate H at thousands of x for one posterior, a series at a fraction of
// the cost of a sum.
#pragma once

#include <cstddef>
#include <vector>

namespace analysis {

/// H on [ends.front(), ends.back()] as exp of a Chebyshev series of
/// series_terms terms on each piece [ends[i], ends[i + 1]]; no pieces where
/// the interpolation failed.
struct log_series {
  static constexpr std::size_t series_terms = 33;  // chebyshev_points_max + 1
  std::vector<double> ends;
  std::vector<double> c;             // series_terms per piece
  std::vector<std::size_t> lengths;  // of each piece's series, its last terms negligible
  bool empty() const { return c.empty(); }
  /// H(x) for x within the ends (clamped to them within a piece).
  double operator()(double x) const;
};

/// log H interpolated on [lo, hi], 0 < lo < hi, within a relative 2e-13 of H
/// plus the rounding noise of the sums and of x itself, on at most 64
/// pieces; empty where that fails (H lost to underflow, or too many pieces).
/// `near_one_matters`: H is the tail's sum near 1, whose complement decides
/// the limits: pieces where |log H| < 1 are held within that relative to
/// their least |log H|.
log_series interpolated(const std::vector<double>& law, std::size_t reach, double lo, double hi,
                        bool near_one_matters);

}  // namespace analysis
