/*
 * Builds every refusal the entry points throw. Each check compares with quiet comparisons and, on
 * failure, formats the bad value as its shortest round-trip text and throws std::invalid_argument
 * whose message starts with "effect_limit: ". is_level is the bare predicate behind
 * check_confidence, so a caller can test a level without throwing.
 */
#include "library/argument_checks.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace library {

std::string number_text(double value) {
  char text[32];
  // 32 characters hold any shortest double text, the longest being about 24 as in
  // "-1.7976931348623157e+308"; to_chars writes no terminator, so the string ends at end.ptr.
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

void refuse(const std::string& what) {
  throw std::invalid_argument("effect_limit: " + what);
}

void check_count(const char* name, std::int64_t value, std::int64_t most) {
  if (value < 0) refuse(std::string(name) + " must not be negative, got " + std::to_string(value));
  if (value > most) {
    refuse(std::string(name) + " must not exceed " + std::to_string(most) + ", got " +
           std::to_string(value));
  }
}

void check_not_negative(const char* name, double value) {
  // A NaN fails isfinite and is refused here, where isless alone would let it pass; -0 is not less
  // than 0, so it is accepted.
  if (!std::isfinite(value) || std::isless(value, 0.0)) {
    refuse(std::string(name) + " must be finite and not negative, got " + number_text(value));
  }
}

void check_positive(const char* name, double value) {
  // NaN makes isgreater false and the negation refuses it; both 0 and -0 are refused as not
  // greater than 0.
  if (!(std::isfinite(value) && std::isgreater(value, 0.0))) {
    refuse(std::string(name) + " must be finite and positive, got " + number_text(value));
  }
}

bool is_level(double confidence) {
  return std::isgreater(confidence, 0.0) && std::isless(confidence, 1.0);
}

void check_confidence(double confidence) {
  if (!is_level(confidence)) {
    refuse("confidence must lie strictly between 0 and 1, got " + number_text(confidence));
  }
}

}  // namespace library
