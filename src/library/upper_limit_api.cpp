// PROVISIONAL: the public entry points, to be replaced by the validated
// legacy path and the exact solver.
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <stdexcept>

#include "effect-limit/limit.hpp"
#include "library/console_pause.hpp"
#include "limit/upper_limit.hpp"

namespace effect_limit {

limit_result upper_limit_result(std::int64_t Nm, double b, double confidence, arithmetic how) {
  if (Nm < 0) throw std::invalid_argument("Nm must not be negative");
  if (!(b >= 0.0) || !std::isfinite(b)) throw std::invalid_argument("b must be finite and >= 0");
  if (!(confidence > 0.0 && confidence < 1.0))
    throw std::invalid_argument("confidence must lie in (0, 1)");
  if (how == arithmetic::legacy) {
    return {double(limit::upper_limit(std::int32_t(Nm), float(b), float(confidence))),
            search_end::converged};
  }
  const double n = double(Nm) + 1.0;
  const double target = (1.0 - confidence) * boost::math::gamma_q(n, b);
  auto f = [&](double s) { return boost::math::gamma_q(n, b + s) - target; };
  double hi = 1.0;
  while (f(hi) > 0.0) hi *= 2.0;
  boost::uintmax_t iterations = 200;
  auto r = boost::math::tools::toms748_solve(f, 0.0, hi, boost::math::tools::eps_tolerance<double>(50),
                                             iterations);
  return {(r.first + r.second) / 2.0, search_end::converged};
}

double upper_limit(std::int64_t Nm, double b, double confidence, arithmetic how) {
  return upper_limit_result(Nm, b, confidence, how).limit;
}

std::vector<limit_result> upper_limits(std::int64_t Nm, double b,
                                       std::span<const double> confidences, arithmetic how) {
  std::vector<limit_result> results;
  for (double c : confidences) results.push_back(upper_limit_result(Nm, b, c, how));
  return results;
}

}  // namespace effect_limit
