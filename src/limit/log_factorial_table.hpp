// log_factorial(k) kept once computed: the value is a pure function of k, so
// every evaluation of the limit equation can read it instead of recomputing
// the series.  Memory stays bounded whatever the range of k.
#pragma once

#include <cstddef>
#include <cstdint>

namespace limit {

/// Number of consecutive k whose values are computed and kept together.
inline constexpr std::int64_t log_factorial_block_size = 256;

/// Most blocks kept at once (64 MiB of values); past it the table starts afresh.
inline constexpr std::size_t log_factorial_max_blocks = 65536;

/// The values log_factorial(n) for the block of n that holds k (0 <= k <=
/// 2^31 - 1), indexed by n % log_factorial_block_size.  Valid until the next call.
const float* log_factorial_block(std::int64_t k);

/// Drops every kept value (for measurements that must start cold).
void clear_log_factorial_table();

}  // namespace limit
