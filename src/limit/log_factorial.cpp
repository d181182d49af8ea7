#include "limit/log_factorial.hpp"

#include <cmath>

#include "limit/legacy_math.hpp"
#include "limit/limit_state.hpp"

namespace limit {

namespace {

// The single-precision value nearest 2*pi; its logarithm is taken at run
// time, as the series has always been evaluated.
constexpr float stirling_two_pi = 6.2831854820251465f;

constexpr std::int64_t largest_n = INT32_MAX;

}  // namespace

float log_factorial(std::int32_t n) {
  if (n == 0 || n == 1) return 0.0f;
  // t = n + 1 is formed in double: n may be 2147483647.
  const double t = double(n) + 1.0;
  const float z = float(t);
  const double zd = double(z);
  // Evaluated strictly left to right in double precision; the powers come
  // from the power function, not from repeated multiplication.
  const double value =
      checked_log(t) * (zd - 0.5) - zd + 0.5 * checked_log(double(stirling_two_pi)) +
      1.0 / (12.0 * zd) - 1.0 / (checked_pow(zd, 3.0) * 360.0) +
      1.0 / (checked_pow(zd, 5.0) * 1260.0) - 1.0 / (checked_pow(zd, 7.0) * 1680.0);
  return float(value);
}

double log_factorial_error_bound(std::int64_t k) {
  // log_factorial(k) falls short of ln k! by at most, with t = k + 1: the
  // rounding of the series value to single precision, 2^-24 |v| with
  // |v| < t ln t; the single copy z of t from 2^24 on, which moves
  // ln(t)(z - 0.5) - z by |z - t| (ln t - 1) <= 2^-24 t ln t; the cut of the
  // series (below 1/(1188 t^9) < 1e-7 for t >= 3) and ln C against ln 2pi
  // (1.4e-8).  Together below 2^-23 (t ln t + t) + 1e-6.  (0 = ln 1!.)
  const double t = double(k) + 1.0;
  return 0x1p-23 * (t * std::log(t) + t) + 1e-6;
}

const float* log_factorial_block(std::int64_t k) {
  log_factorial_table& blocks = thread_state.log_factorials;
  const std::int64_t index = k / log_factorial_block_size;
  const auto found = blocks.find(index);
  if (found != blocks.end()) return found->second->values;
  // The windows of one request lie close together and need far fewer blocks
  // than the limit; starting afresh only costs recomputation.
  if (blocks.size() >= log_factorial_max_blocks) blocks.clear();
  auto block = std::make_unique<log_factorial_values>();
  const std::int64_t first = index * log_factorial_block_size;
  for (std::int64_t i = 0; i < log_factorial_block_size; ++i) {
    const std::int64_t n = first + i;
    block->values[i] = n <= largest_n ? log_factorial(std::int32_t(n)) : 0.0f;
  }
  const float* values = block->values;
  blocks.emplace(index, std::move(block));
  return values;
}

}  // namespace limit
