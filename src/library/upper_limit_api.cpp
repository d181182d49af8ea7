// The library's entry points: arguments checked and named in the messages,
// the caller's floating-point environment kept, no pause and no output.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "effect-limit/limit.hpp"
#include "exact/exact_limit.hpp"
#include "library/argument_checks.hpp"
#include "library/floating_point_hold.hpp"
#include "library/legacy_answer.hpp"
#include "limit/legacy_math.hpp"

namespace effect_limit {

namespace {

// The arguments of one request at one level; the callers hold the
// environment first (see argument_checks.hpp).
void check_arguments(std::int64_t Nm, double b, double confidence, arithmetic how) {
  // Nm is checked as a 64-bit value here, before compute narrows it to std::int32_t for the legacy
  // path.
  library::check_count("Nm", Nm, max_Nm);
  library::check_not_negative("b", b);
  // By this point b is known to be finite and not negative. The quiet !isless refuses any b at or
  // above single_overflow and raises no flag.
  if (how == arithmetic::legacy && !std::isless(b, limit::single_overflow)) {
    library::refuse("b must lie in the single-precision range in legacy arithmetic, got " +
                    library::number_text(b));
  }
  // The level is checked last, so a request bad in both Nm and level is refused for Nm.
  library::check_confidence(confidence);
}

void check_arithmetic(arithmetic how) {
  // Integer comparisons only, so this check needs no floating_point_hold; upper_limits_batch runs
  // it before the hold.
  if (how != arithmetic::exact && how != arithmetic::legacy) {
    library::refuse("how must be exact or legacy, got " + std::to_string(int(how)));
  }
}

// The search stops nowhere: the library never waits for anyone.
void no_pause(const char*, std::int32_t) {}

search_end end_of(limit::search_stop stop) {
  // Maps each legacy stop onto the public search_end.
  switch (stop) {
    case limit::search_stop::none:
      return search_end::converged;
    case limit::search_stop::not_bracketed:
      return search_end::not_bracketed;
    case limit::search_stop::too_many_bisections:
      return search_end::too_many_bisections;
  }
  // Reached only for a value outside the three named stops, which the switch leaves unmatched.
  return search_end::converged;
}

// Arguments already checked, environment already held.
limit_result compute(std::int64_t Nm, double b, double confidence, arithmetic how) {
  // The exact path always reports converged.
  if (how == arithmetic::exact)
    return {exact::exact_upper_limit(Nm, b, confidence), search_end::converged};
  const limit::search_result r =
      library::legacy_answer(std::int32_t(Nm), float(b), confidence, no_pause);
  return {double(r.value), end_of(r.stop)};
}

// log(1 - CL) of each level, once for every request; NaN for a level
// outside (0, 1), which its request's check refuses before it is used.
std::vector<double> log_alphas(const double* confidences, std::size_t count) {
  // NaN marks a level outside (0, 1); the check refuses such a level before its log is used.
  std::vector<double> logs(count, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t i = 0; i < count; ++i) {
    // The is_level guard keeps log_alpha from ever seeing a level outside (0, 1).
    if (library::is_level(confidences[i])) logs[i] = exact::log_alpha(confidences[i]);
  }
  return logs;
}

// The exact limits of one request at every level, the work at b shared
// (in chunks, so that nothing is allocated).
void exact_limits(std::int64_t Nm, double b, const double* confidences, const double* logs,
                  std::size_t count, limit_result* limits) {
  // Results go through a fixed stack buffer. For example, a count of 40 runs chunks of 16, 16 and
  // 8.
  constexpr std::size_t chunk = 16;
  double values[chunk];
  for (std::size_t first = 0; first < count; first += chunk) {
    const std::size_t n = std::min(chunk, count - first);
    exact::exact_upper_limits(Nm, b, confidences + first, logs + first, n, values);
    for (std::size_t i = 0; i < n; ++i) limits[first + i] = {values[i], search_end::converged};
  }
}

}  // namespace

limit_result upper_limit_result(std::int64_t Nm, double b, double confidence, arithmetic how) {
  // The hold is set up before the checks, as argument_checks.hpp requires, and stays in place
  // through compute.
  const floating_point_hold hold;
  check_arithmetic(how);
  check_arguments(Nm, b, confidence, how);
  return compute(Nm, b, confidence, how);
}

double upper_limit(std::int64_t Nm, double b, double confidence, arithmetic how) {
  return upper_limit_result(Nm, b, confidence, how).limit;
}

std::vector<limit_result> upper_limits(std::int64_t Nm, double b, const double* confidences,
                                       std::size_t count, arithmetic how) {
  // The null check comes before the hold and before any floating-point work, so it throws with the
  // caller's environment untouched.
  if (count > 0 && confidences == nullptr) {
    throw std::invalid_argument("effect_limit: confidences must not be null when count is " +
                                std::to_string(count));
  }
  const floating_point_hold hold;
  check_arithmetic(how);
  // Every level is checked before any is computed, so one bad level refuses the whole call with no
  // partial result.
  for (std::size_t i = 0; i < count; ++i) check_arguments(Nm, b, confidences[i], how);
  std::vector<limit_result> results(count);
  if (how == arithmetic::exact) {
    // The temporary vector from log_alphas lives until the end of the full expression, so its
    // data() pointer stays valid for the whole of exact_limits.
    exact_limits(Nm, b, confidences, log_alphas(confidences, count).data(), count, results.data());
    return results;
  }
  for (std::size_t i = 0; i < count; ++i) results[i] = compute(Nm, b, confidences[i], how);
  return results;
}

void upper_limits_batch(const limit_request* requests, std::size_t count, const double* confidences,
                        std::size_t level_count, limit_result* limits, std::exception_ptr* errors,
                        arithmetic how) {
  // Null pointers are refused only when count > 0. With count 0 the loop never touches them.
  if (count > 0 && (requests == nullptr || limits == nullptr || errors == nullptr)) {
    throw std::invalid_argument(
        "effect_limit: requests, limits and errors must not be null when count is " +
        std::to_string(count));
  }
  if (level_count > 0 && confidences == nullptr) {
    throw std::invalid_argument("effect_limit: confidences must not be null when level_count is " +
                                std::to_string(level_count));
  }
  check_arithmetic(how);
  const floating_point_hold hold;
  const std::vector<double> logs =
      how == arithmetic::exact ? log_alphas(confidences, level_count) : std::vector<double>();
  for (std::size_t i = 0; i < count; ++i) {
    const limit_request& r = requests[i];
    try {
      // Each request is checked against every level. A refused request leaves its slots in limits
      // unwritten and sets its errors entry.
      for (std::size_t j = 0; j < level_count; ++j) check_arguments(r.Nm, r.b, confidences[j], how);
      // Results are laid out row by row: request i's level j sits at i * level_count + j. With
      // level_count 2, request 1 starts at limits[2].
      limit_result* request_limits = limits + i * level_count;
      if (how == arithmetic::exact) {
        exact_limits(r.Nm, r.b, confidences, logs.data(), level_count, request_limits);
      } else {
        for (std::size_t j = 0; j < level_count; ++j) {
          request_limits[j] = compute(r.Nm, r.b, confidences[j], how);
        }
      }
      // A success clears errors[i], so nothing left in it from before the call survives.
      errors[i] = nullptr;
    } catch (...) {
      // Any exception, from the checks or from the computation, is stored for request i, and the
      // next request still runs.
      errors[i] = std::current_exception();
    }
  }
}

}  // namespace effect_limit
