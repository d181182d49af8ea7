// PROVISIONAL (replaced by the exact solver).
#include "exact/exact_limit.hpp"

#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/roots.hpp>

namespace exact {

double exact_upper_limit(std::int64_t Nm, double b, double confidence) {
  const double n = double(Nm) + 1.0;
  const double target = (1.0 - confidence) * boost::math::gamma_q(n, b);
  auto f = [&](double s) { return boost::math::gamma_q(n, b + s) - target; };
  double hi = 1.0;
  while (f(hi) > 0.0) hi *= 2.0;
  boost::uintmax_t iterations = 200;
  const auto r = boost::math::tools::toms748_solve(
      f, 0.0, hi, boost::math::tools::eps_tolerance<double>(50), iterations);
  return (r.first + r.second) / 2.0;
}

}  // namespace exact
