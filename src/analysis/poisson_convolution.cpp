#include "analysis/poisson_convolution.hpp"

#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstddef>
#include <vector>

#include "analysis/convolved_sum.hpp"
#include "analysis/count_terms.hpp"
#include "exact/math_policy.hpp"

namespace analysis {

double poisson_sum(const std::vector<double>& law, std::size_t reach, double x) {
  const std::size_t K = law.size() - 1;
  if (x == 0.0) return law[K];
  auto up = [x](std::size_t j) { return x / double(j + 1); };
  // Where e^-x is a normal double, the terms may start from j = 0: they rise
  // to the mode and fall after it, so none is lost to underflow before it
  // could matter, and the start costs one exponential.
  if (x < min_exp_start) return convolved(law, reach, 0, std::exp(-x), up, true);
  const std::size_t j0 = mode_within(x, reach);
  return convolved(law, reach, j0,
                   boost::math::gamma_p_derivative(double(j0) + 1.0, x, exact::math_policy()), up,
                   true);
}

}  // namespace analysis
