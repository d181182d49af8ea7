#include "exact/density_ratio.hpp"

#include <boost/math/quadrature/gauss.hpp>
#include <cmath>

namespace exact {

namespace {

// The solver integrates only where the ratio stays within about [1/2, 9] (see
// exact_limit.cpp) and the integrand is entire in u ((a - 1) is an integer):
// 20 Gauss-Legendre nodes then reach full double precision.
constexpr unsigned quadrature_nodes = 20;

}  // namespace

double log_density_ratio(double a, double b, double u) {
  return -u + (a - 1.0) * std::log1p(u / b);
}

double density_ratio_integral(double a, double b, double s) {
  const auto ratio = [a, b](double u) { return std::exp(log_density_ratio(a, b, u)); };
  return boost::math::quadrature::gauss<double, quadrature_nodes>::integrate(ratio, 0.0, s);
}

}  // namespace exact
