// The single-precision upper limit of the calculator, or the finding that
// its arithmetic cannot give a sound one for this request.
#pragma once

#include <cstdint>

#include "limit/upper_limit.hpp"

namespace limit {

/// A single-precision limit, when its computation was sound.
struct legacy_limit_outcome {
  bool sound = false;    ///< false: `result` means nothing, answer another way
  search_result result;  ///< the limit and how its search ended
};

/// The upper limit for `Nm` (>= 0) measured events over background `b` (a
/// finite b >= 0, -0 included) at `confidence`, in single precision, bit for
/// bit the term-by-term computation.  Not sound when the level is not
/// strictly between 0 and 1, when the sums compared leave the normal range
/// (see check_sums_comparable), or when any step would overflow; `pause` has
/// then perhaps been called, but nothing else is visible.  Uses the calling
/// thread's caches (limit_state) only.
legacy_limit_outcome legacy_upper_limit(std::int32_t Nm, float b, float confidence,
                                        const pause_function& pause);

/// True when the search's first evaluation for `Nm` and `b` surely fails, a
/// term near the top of its signal or background sum, or their partial sum,
/// overflowing single precision (the single copy of k + 1 in the
/// log-factorial moves a term's exponent by up to ulp/2 (ln k - 1), 68 and
/// more from k = 2^26 on): the request is then not sound, whatever the
/// level.  Found from a few dozen terms (a few hundred below 2^26), before
/// any search; false says nothing.
bool legacy_limit_surely_unsound(std::int32_t Nm, float b);

}  // namespace limit
