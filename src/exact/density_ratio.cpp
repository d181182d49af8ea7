#include "exact/density_ratio.hpp"

#include <boost/math/quadrature/gauss.hpp>
#include <cmath>

#include "exact/log1pmx.hpp"
#include "exact/math_policy.hpp"

namespace exact {

namespace {

// The solver integrates only where the ratio stays within [1/2, 9] (see
// exact_limit.cpp), and the integrand is entire in u (Nm is an integer),
// nearly exp(-k u) with |k s| <= log 9.  Gauss-Legendre's error with n
// nodes on [0, s] is then about (k s / 2)^(2n) (n!)^4 / ((2n)!)^3, below
// 1e-28 for n = 10: far below one ulp of the integral.
constexpr unsigned quadrature_nodes = 10;

}  // namespace

double log_density_ratio(double Nm, double b, double u) {
  const double y = u / b;
  return -u * ((b - Nm) / b) + Nm * log1pmx(y);
}

double density_ratio_integral(double Nm, double b, double s) {
  const auto ratio = [Nm, b](double u) { return std::exp(log_density_ratio(Nm, b, u)); };
  return boost::math::quadrature::gauss<double, quadrature_nodes, math_policy>::integrate(ratio,
                                                                                          0.0, s);
}

}  // namespace exact
