// Arbitrary-size natural numbers, just enough arithmetic for exact decimal
// and binary conversions: the fuzz references check the calculator's number
// conversions against these instead of against the C library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

/// A natural number in base 2^32, least significant word first, no high zero words.
class big_natural {
 public:
  /// Zero.
  big_natural() = default;
  /// The value `value`.
  explicit big_natural(std::uint64_t value);

  /// Multiplies by `factor` (at most 2^32 - 1).
  void multiply(std::uint32_t factor);
  /// Adds `addend` (at most 2^32 - 1).
  void add(std::uint32_t addend);
  /// Multiplies by 2^bits.
  void shift_left(unsigned bits);
  /// Multiplies by base^exponent.
  void multiply_power(std::uint32_t base, unsigned exponent);
  /// True when the number is zero.
  bool is_zero() const { return words_.empty(); }
  /// The decimal digits, without leading zeros ("0" for zero).
  std::string decimal() const;

  /// -1, 0 or 1 as `a` is less than, equal to or greater than `b`.
  friend int compare(const big_natural& a, const big_natural& b);

 private:
  void trim();
  std::vector<std::uint32_t> words_;
};

}  // namespace reference
