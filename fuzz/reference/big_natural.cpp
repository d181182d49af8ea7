/*
 * Natural numbers as base-2^32 words, least significant first, changed in place by word-sized
 * multiplies, adds and shifts. decimal() divides a copy by 10^9 again and again, and compare()
 * ranks two numbers by word count, then from the top word down.
 */
#include "reference/big_natural.hpp"

#include <algorithm>

namespace reference {

big_natural::big_natural(std::uint64_t value) {
  while (value != 0) {
    words_.push_back(std::uint32_t(value & 0xffffffffu));
    value >>= 32;
  }
}

// Drops high zero words, which compare() needs because it ranks by word count first.
void big_natural::trim() {
  while (!words_.empty() && words_.back() == 0) words_.pop_back();
}

void big_natural::multiply(std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& word : words_) {
    // (2^32-1)^2 + (2^32-1) is below 2^64, so this never overflows; a factor of 0 leaves only zero
    // words for trim to empty.
    const std::uint64_t product = std::uint64_t(word) * factor + carry;
    word = std::uint32_t(product & 0xffffffffu);
    carry = product >> 32;
  }
  if (carry != 0) words_.push_back(std::uint32_t(carry));
  trim();
}

void big_natural::add(std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::size_t i = 0; carry != 0; ++i) {
    if (i == words_.size()) words_.push_back(0);
    const std::uint64_t sum = std::uint64_t(words_[i]) + carry;
    words_[i] = std::uint32_t(sum & 0xffffffffu);
    carry = sum >> 32;
  }
}

void big_natural::shift_left(unsigned bits) {
  if (is_zero()) return;
  // 40 bits inserts one low zero word and leaves rest = 8; zero returns early so that it stays
  // empty.
  words_.insert(words_.begin(), bits / 32, 0u);
  const unsigned rest = bits % 32;
  // This return also avoids a shift by 32, which is undefined for a 32-bit word.
  if (rest == 0) return;
  std::uint32_t carry = 0;
  for (std::uint32_t& word : words_) {
    const std::uint32_t next = word >> (32 - rest);
    word = (word << rest) | carry;
    carry = next;
  }
  if (carry != 0) words_.push_back(carry);
}

void big_natural::multiply_power(std::uint32_t base, unsigned exponent) {
  // Multiply by the largest power of `base` that fits a word at a time.
  std::uint32_t chunk = base;
  unsigned chunk_exponent = 1;
  // Base 10, exponent 20: chunk becomes 10^9 with chunk_exponent 9, so there are two chunk
  // multiplies, then two multiply(10).
  while (std::uint64_t(chunk) * base <= 0xffffffffu && chunk_exponent < exponent) {
    chunk *= base;
    ++chunk_exponent;
  }
  for (; exponent >= chunk_exponent; exponent -= chunk_exponent) multiply(chunk);
  for (; exponent > 0; --exponent) multiply(base);
}

std::string big_natural::decimal() const {
  if (is_zero()) return "0";
  std::vector<std::uint32_t> rest = words_;
  std::string reversed;
  while (!rest.empty()) {
    // Divide by 10^9 and keep the nine digits of the remainder.
    std::uint64_t remainder = 0;
    // current is below 10^9 x 2^32, so each quotient fits a word.
    for (std::size_t i = rest.size(); i-- > 0;) {
      const std::uint64_t current = (remainder << 32) | rest[i];
      rest[i] = std::uint32_t(current / 1000000000u);
      remainder = current % 1000000000u;
    }
    while (!rest.empty() && rest.back() == 0) rest.pop_back();
    // Nine digits per pass, lowest first, so a middle chunk of 7 keeps its zeros as 000000007; the
    // top chunk's padding is stripped after the loop.
    for (int digit = 0; digit < 9; ++digit) {
      reversed.push_back(char('0' + remainder % 10));
      remainder /= 10;
    }
  }
  while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
  std::reverse(reversed.begin(), reversed.end());
  return reversed;
}

int compare(const big_natural& a, const big_natural& b) {
  if (a.words_.size() != b.words_.size()) return a.words_.size() < b.words_.size() ? -1 : 1;
  for (std::size_t i = a.words_.size(); i-- > 0;) {
    if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace reference
