// effect-limit as a library: Bayesian upper limits on a signal over a known
// background for counting experiments, by the O.Helene procedure.
//
// For Nm measured events over an expected background b, the upper limit s at
// confidence CL is the root of
//     Q(Nm + 1, b + s) = (1 - CL) * Q(Nm + 1, b),
// where Q is the regularised upper incomplete gamma function: the posterior of
// the signal under a flat prior for s >= 0 (O.Helene, Nucl. Instr. and Meth.
// 212 (1983) 319).
//
//   double s90 = effect_limit::upper_limit(5, 1.0, 0.90);   // 8.2757...
//
// Every function is a pure function of its arguments: it never ends, pauses
// or writes to the calling process, and it is safe to call from several
// threads at once, whatever the caller's rounding mode, traps, flush-to-zero
// or denormals-are-zero mode (each is kept and restored).  Invalid arguments
// throw std::invalid_argument with a message naming the argument; a NaN or
// infinite argument raises no flag and no trap on the way.  A computation
// that fails inside throws std::range_error (a value beyond the double range,
// a search that did not converge) or std::domain_error (a function needed
// outside its domain) with a message that says what failed and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <vector>

namespace effect_limit {

/// How the limit is computed.
enum class arithmetic {
  exact,   ///< double precision, accurate to 5e-15 relative (see the manual)
  legacy,  ///< the calculator's single-precision arithmetic, digit for digit
};

/// How the search for a limit ended.  Only the legacy arithmetic's
/// bisection can stop early; its value is then the best it reached.
enum class search_end {
  converged,            ///< the tolerance was reached
  not_bracketed,        ///< "Root must be bracketed for bisection."
  too_many_bisections,  ///< "too many bisections": 40 halvings ran out
};

/// A limit with the way its search ended.
struct limit_result {
  double limit = 0.0;
  search_end end = search_end::converged;
};

/// The largest Nm accepted: the legacy arithmetic counts in 32 bits, and the
/// exact one's accuracy is measured up to here.
inline constexpr std::int64_t max_Nm = 2147483647;

/// The upper limit on the signal for `Nm` measured events (Nm >= 0) over the
/// expected background `b` (finite, b >= 0) at `confidence` (0 < confidence
/// < 1), Nm at most max_Nm.  In legacy arithmetic b must lie in the
/// single-precision range, and the value is the calculator's
/// single-precision one, widened to double.
double upper_limit(std::int64_t Nm, double b, double confidence,
                   arithmetic how = arithmetic::exact);

/// upper_limit, with the way its search ended.
limit_result upper_limit_result(std::int64_t Nm, double b, double confidence,
                                arithmetic how = arithmetic::exact);

/// The limits at each of the `count` levels at `confidences`, in order; all
/// arguments are checked before any limit is computed.
std::vector<limit_result> upper_limits(std::int64_t Nm, double b, const double* confidences,
                                       std::size_t count, arithmetic how = arithmetic::exact);

/// upper_limits at each of `confidences`.
inline std::vector<limit_result> upper_limits(std::int64_t Nm, double b,
                                              const std::vector<double>& confidences,
                                              arithmetic how = arithmetic::exact) {
  return upper_limits(Nm, b, confidences.data(), confidences.size(), how);
}

/// upper_limits at each of `confidences`: upper_limits(5, 1.0, {0.9, 0.95}).
inline std::vector<limit_result> upper_limits(std::int64_t Nm, double b,
                                              std::initializer_list<double> confidences,
                                              arithmetic how = arithmetic::exact) {
  return upper_limits(Nm, b, confidences.begin(), confidences.size(), how);
}

/// upper_limits at each level of the array `confidences`.
template <std::size_t N>
std::vector<limit_result> upper_limits(std::int64_t Nm, double b, const double (&confidences)[N],
                                       arithmetic how = arithmetic::exact) {
  return upper_limits(Nm, b, confidences, N, how);
}

/// One request of a batch: `Nm` measured events over the expected background `b`.
struct limit_request {
  std::int64_t Nm = 0;
  double b = 0.0;
};

/// upper_limits for each of the `count` requests at `requests`, at the
/// `level_count` levels at `confidences`, into the caller's storage, with
/// the floating-point environment put aside once for the whole batch:
/// limits[i * level_count + j] is request i's limit at level j, and
/// errors[i] is null, or holds what upper_limits would have thrown for
/// request i, whose limits are then left as they were.  Nothing is
/// allocated for a request that is answered.
void upper_limits_batch(const limit_request* requests, std::size_t count, const double* confidences,
                        std::size_t level_count, limit_result* limits, std::exception_ptr* errors,
                        arithmetic how = arithmetic::exact);

}  // namespace effect_limit
