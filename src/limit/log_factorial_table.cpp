#include "limit/log_factorial_table.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "limit/limit_equation.hpp"

namespace limit {

namespace {

struct log_factorial_values {
  float values[log_factorial_block_size];
};

std::unordered_map<std::int64_t, std::unique_ptr<log_factorial_values>> blocks;

constexpr std::int64_t largest_n = INT32_MAX;

}  // namespace

const float* log_factorial_block(std::int64_t k) {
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

void clear_log_factorial_table() {
  blocks.clear();
}

}  // namespace limit
