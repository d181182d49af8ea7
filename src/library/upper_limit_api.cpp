// The library's entry points: arguments checked and named in the messages,
// the caller's floating-point environment kept, no pause and no output.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "effect-limit/limit.hpp"
#include "exact/exact_limit.hpp"
#include "library/floating_point_hold.hpp"
#include "library/legacy_answer.hpp"
#include "limit/legacy_math.hpp"

namespace effect_limit {

namespace {

// The shortest text that reads back to `value`.
std::string number_text(double value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

// Quiet comparisons only (std::isless and the like): a NaN argument raises
// no flag, nor the trap a caller may have enabled for it.  The callers hold
// the environment first all the same, so that a caller's denormals-are-zero
// mode cannot read a subnormal level as 0.
void check_arguments(std::int64_t Nm, double b, double confidence, arithmetic how) {
  if (Nm < 0) {
    throw std::invalid_argument("effect_limit: Nm must not be negative, got " + std::to_string(Nm));
  }
  if (Nm > max_Nm) {
    throw std::invalid_argument("effect_limit: Nm must not exceed 2147483647, got " +
                                std::to_string(Nm));
  }
  if (!std::isfinite(b) || std::isless(b, 0.0)) {
    throw std::invalid_argument("effect_limit: b must be finite and not negative, got " +
                                number_text(b));
  }
  if (how == arithmetic::legacy && !std::isless(b, limit::single_overflow)) {
    throw std::invalid_argument(
        "effect_limit: b must lie in the single-precision range in legacy arithmetic, got " +
        number_text(b));
  }
  if (!(std::isgreater(confidence, 0.0) && std::isless(confidence, 1.0))) {
    throw std::invalid_argument("effect_limit: confidence must lie strictly between 0 and 1, got " +
                                number_text(confidence));
  }
}

// The search stops nowhere: the library never waits for anyone.
void no_pause(const char*, std::int32_t) {}

search_end end_of(limit::search_stop stop) {
  switch (stop) {
    case limit::search_stop::none:
      return search_end::converged;
    case limit::search_stop::not_bracketed:
      return search_end::not_bracketed;
    case limit::search_stop::too_many_bisections:
      return search_end::too_many_bisections;
  }
  return search_end::converged;
}

// Arguments already checked, environment already held.
limit_result compute(std::int64_t Nm, double b, double confidence, arithmetic how) {
  if (how == arithmetic::exact)
    return {exact::exact_upper_limit(Nm, b, confidence), search_end::converged};
  const limit::search_result r =
      library::legacy_answer(std::int32_t(Nm), float(b), confidence, no_pause);
  return {double(r.value), end_of(r.stop)};
}

// log(1 - CL) of each level, once for every request; NaN for a level
// outside (0, 1), which its request's check refuses before it is used.
std::vector<double> log_alphas(const double* confidences, std::size_t count) {
  std::vector<double> logs(count, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t i = 0; i < count; ++i) {
    if (std::isgreater(confidences[i], 0.0) && std::isless(confidences[i], 1.0)) {
      logs[i] = exact::log_alpha(confidences[i]);
    }
  }
  return logs;
}

// The exact limits of one request at every level, the work at b shared
// (in chunks, so that nothing is allocated).
void exact_limits(std::int64_t Nm, double b, const double* confidences, const double* logs,
                  std::size_t count, limit_result* limits) {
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
  const floating_point_hold hold;
  check_arguments(Nm, b, confidence, how);
  return compute(Nm, b, confidence, how);
}

double upper_limit(std::int64_t Nm, double b, double confidence, arithmetic how) {
  return upper_limit_result(Nm, b, confidence, how).limit;
}

std::vector<limit_result> upper_limits(std::int64_t Nm, double b, const double* confidences,
                                       std::size_t count, arithmetic how) {
  if (count > 0 && confidences == nullptr) {
    throw std::invalid_argument("effect_limit: confidences must not be null when count is " +
                                std::to_string(count));
  }
  const floating_point_hold hold;
  for (std::size_t i = 0; i < count; ++i) check_arguments(Nm, b, confidences[i], how);
  std::vector<limit_result> results(count);
  if (how == arithmetic::exact) {
    exact_limits(Nm, b, confidences, log_alphas(confidences, count).data(), count, results.data());
    return results;
  }
  for (std::size_t i = 0; i < count; ++i) results[i] = compute(Nm, b, confidences[i], how);
  return results;
}

void upper_limits_batch(const limit_request* requests, std::size_t count, const double* confidences,
                        std::size_t level_count, limit_result* limits, std::exception_ptr* errors,
                        arithmetic how) {
  if (count > 0 && (requests == nullptr || limits == nullptr || errors == nullptr)) {
    throw std::invalid_argument(
        "effect_limit: requests, limits and errors must not be null when count is " +
        std::to_string(count));
  }
  if (level_count > 0 && confidences == nullptr) {
    throw std::invalid_argument("effect_limit: confidences must not be null when level_count is " +
                                std::to_string(level_count));
  }
  const floating_point_hold hold;
  const std::vector<double> logs =
      how == arithmetic::exact ? log_alphas(confidences, level_count) : std::vector<double>();
  for (std::size_t i = 0; i < count; ++i) {
    const limit_request& r = requests[i];
    try {
      for (std::size_t j = 0; j < level_count; ++j) check_arguments(r.Nm, r.b, confidences[j], how);
      limit_result* request_limits = limits + i * level_count;
      if (how == arithmetic::exact) {
        exact_limits(r.Nm, r.b, confidences, logs.data(), level_count, request_limits);
      } else {
        for (std::size_t j = 0; j < level_count; ++j) {
          request_limits[j] = compute(r.Nm, r.b, confidences[j], how);
        }
      }
      errors[i] = nullptr;
    } catch (...) {
      errors[i] = std::current_exception();
    }
  }
}

}  // namespace effect_limit
