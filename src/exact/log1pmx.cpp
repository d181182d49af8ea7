#include "exact/log1pmx.hpp"

#include <array>
#include <cmath>
#include <cstddef>

namespace exact {

// With u = y / (2 + y): log(1 + y) = 2 atanh(u) = 2 sum u^(2k+1) / (2k+1),
// and y - 2u = y u, so log(1 + y) - y = u (2 sum_(k>=1) u^(2k) / (2k+1) - y).
// For y in [-1/2, 1], |u| <= 1/3: the terms fall by 9 each, and the two parts
// cancel by at most a sixth.
// 1 / (2k + 3) for k = 0, 1, ...: a product where a division would be the
// slowest step of each term.  17 terms reach 2^-54 from |u| = 1/3 on.
namespace {

constexpr std::array<double, 24> odd_reciprocals() {
  std::array<double, 24> inverse{};
  for (std::size_t k = 0; k < inverse.size(); ++k) inverse[k] = 1.0 / double(2 * k + 3);
  return inverse;
}
constexpr std::array<double, 24> inverse_odd = odd_reciprocals();

}  // namespace

double log1pmx(double y) {
  if (!(y >= -0.5 && y <= 1.0)) return std::log1p(y) - y;
  const double u = y / (2.0 + y);
  const double t = u * u;
  double power = t;
  double sum = 0.0;
  for (const double inverse : inverse_odd) {
    const double term = power * inverse;
    sum += term;
    if (term <= 0x1p-54 * sum) break;
    power *= t;
  }
  return u * (2.0 * sum - y);
}

}  // namespace exact
