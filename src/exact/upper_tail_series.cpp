#include "exact/upper_tail_series.hpp"

#include <cmath>
#include <cstddef>

#include "exact/log1pmx.hpp"

namespace exact {

upper_tail_series::upper_tail_series(double a, double d0, double x0, double hazard)
    : a_minus_1_(a - 1.0), d0_plus_1_(d0 + 1.0), x0_(x0), slope_at_x0_(d0_plus_1_ / x0), ratios_{} {
  // Multiplications by reciprocals: a coefficient's last bits do not matter
  // beside the first term's, and the divisions would cost more than the rest.
  constexpr std::array<double, terms + 1> reciprocals = {1.0,       1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0,
                                                         1.0 / 5.0, 1.0 / 6.0, 1.0 / 7.0};
  const double inverse_x0 = 1.0 / x0;
  ratios_[0] = 1.0;
  ratios_[1] = d0_plus_1_ * inverse_x0 - hazard;
  ratios_[2] = ((d0_plus_1_ - 1.0) * ratios_[1] + (1.0 - hazard)) * inverse_x0 * reciprocals[1];
  for (std::size_t k = 2; k + 1 < ratios_.size(); ++k) {
    ratios_[k + 1] =
        ((d0_plus_1_ - double(k)) * ratios_[k] + ratios_[k - 1]) * inverse_x0 * reciprocals[k];
  }
}

upper_tail_series::step upper_tail_series::at(double u) const {
  // P(u) = sum over k = 1 .. terms of r_k u^k = u S(u), with S and S' by Horner.
  double s = 0.0;
  double s_slope = 0.0;
  for (std::size_t k = terms; k >= 1; --k) {
    s_slope = s_slope * u + s;
    s = s * u + ratios_[k];
  }
  const double p = u * s;
  const double p_slope = s + u * s_slope;
  const double y = u / x0_;
  const double value = a_minus_1_ * log1pmx(y) - u * slope_at_x0_ + std::log1p(p);
  // d/du of (a - 1) log1pmx(u / x0) is -(a - 1) u / (x0 (x0 + u)).
  const double slope = -a_minus_1_ * y / (x0_ + u) - slope_at_x0_ + p_slope / (1.0 + p);
  const double u2 = u * u;
  const double left_out = 2.0 * std::fabs(ratios_[terms + 1] * (u2 * u2) * (u2 * u));
  return {value, slope, left_out};
}

}  // namespace exact
