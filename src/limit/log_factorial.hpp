// ln(n!) as the single-precision computation has always evaluated it (the
// Stirling series cut after the z^-7 term, stored in single precision), how
// far that may lie from the true value, and the table that keeps the values
// once computed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace limit {

/// ln(n!) by the Stirling series for ln Gamma(n + 1), cut after the z^-7
/// term; exactly 0 for n of 0 and 1.
float log_factorial(std::int32_t n);

/// How far log_factorial(k) may lie from ln k! (for 1 <= k <= 2^31 - 1).
double log_factorial_error_bound(std::int64_t k);

/// Number of consecutive k whose values are computed and kept together.
inline constexpr std::int64_t log_factorial_block_size = 256;

/// Most blocks kept at once (64 MiB of values); past it the table starts afresh.
inline constexpr std::size_t log_factorial_max_blocks = 65536;

/// The values of log_factorial for one block of consecutive n.
struct log_factorial_values {
  float values[log_factorial_block_size];
};

/// Kept values of log_factorial, by block index (n / log_factorial_block_size).
using log_factorial_table = std::unordered_map<std::int64_t, std::unique_ptr<log_factorial_values>>;

/// The values log_factorial(n) for the block of n that holds k (0 <= k <=
/// 2^31 - 1), indexed by n % log_factorial_block_size, from the calling
/// thread's table.  Valid until the next call.
const float* log_factorial_block(std::int64_t k);

}  // namespace limit
