// The checks of the library's arguments, one set for the entry points of
// both public headers, so that a rule and its message are written once.
// Every comparison is a quiet one (std::isless, std::isgreater, ...): a NaN
// argument raises no FE_INVALID flag, nor the trap a caller may have
// enabled for it.  The entry points run the checks with their
// floating_point_hold in place all the same, so that a caller's
// denormals-are-zero mode cannot read a subnormal argument as 0, and so
// that whatever a check raises is undone before the caller sees it.
#pragma once

#include <cstdint>
#include <string>

namespace library {

/// The shortest text that reads back to `value` ("nan", "-inf", "1e+39").
std::string number_text(double value);

/// Throws std::invalid_argument("effect_limit: " + what).
[[noreturn]] void refuse(const std::string& what);

/// A count: 0 <= value <= most, else refused naming `name`.
void check_count(const char* name, std::int64_t value, std::int64_t most);

/// A finite value >= 0 (-0 included), else refused naming `name`.
void check_not_negative(const char* name, double value);

/// A finite value > 0, else refused naming `name`.
void check_positive(const char* name, double value);

/// Whether 0 < confidence < 1, by quiet comparisons (false for NaN).
bool is_level(double confidence);

/// A level 0 < confidence < 1, else refused.
void check_confidence(double confidence);

}  // namespace library
