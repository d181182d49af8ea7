// The exact double-precision upper limit: the signal s >= 0 with
//   Q(n, b + s) = (1 - confidence) Q(n, b),  n = Nm + 1,
// Q the regularised upper incomplete gamma function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exact {

/// The limit s for Nm measured events over background b at the given confidence.
/// Domain: 0 <= Nm <= 2^31 - 1, b finite and >= 0, 0 < confidence < 1; outside
/// it throws std::domain_error.  Computes in the caller's floating-point
/// environment, which should round to nearest with subnormals kept (the
/// library's entry points see to that).  Throws std::range_error should a
/// search fail to settle inside its proven bracket.  Pure and thread-safe.
double exact_upper_limit(std::int64_t Nm, double b, double confidence);

/// log(1 - confidence), as the solver takes a level: computed once, it serves
/// every request at that level.
double log_alpha(double confidence);

/// The limits at `count` levels for one request, in `limits`: each the bits
/// exact_upper_limit gives it alone, the work at b shared between them.
/// log_alphas[i] must be log_alpha(confidences[i]).  Throws as
/// exact_upper_limit for any level, before any work.
void exact_upper_limits(std::int64_t Nm, double b, const double* confidences,
                        const double* log_alphas, std::size_t count, double* limits);

}  // namespace exact
