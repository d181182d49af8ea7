// Answers requests one at a time: computes the limits through the library,
// writes the answer at once, and reports on standard error what could not be
// answered and what was answered with a search that stopped early.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/request_line.hpp"
#include "command_line/result_writer.hpp"
#include "effect-limit/limit.hpp"

namespace command_line {

/// The program's name at the head of every message.
inline constexpr std::string_view program_name = "effect-limit";

/// How the limits are computed: effect_limit::upper_limits, or a stand-in in tests.
using limits_function = std::vector<effect_limit::limit_result> (*)(std::int64_t, double,
                                                                    const std::vector<double>&,
                                                                    effect_limit::arithmetic);

/// Answers requests into `out`, with messages on `err`.
class request_runner {
 public:
  /// `out` and `err` stay the caller's.
  request_runner(result_writer writer, effect_limit::arithmetic how, std::FILE* out, std::FILE* err,
                 limits_function limits = &effect_limit::upper_limits);

  /// Writes what comes before the first answer (the header).
  void begin();

  /// Answers `r`, from `where` ("FILE:LINE", "argument N"): its rows, with a
  /// warning per level whose search stopped early; or, when the library
  /// refuses it or a limit is not finite, a message and no row.
  void answer(const std::string& where, const request& r);

  /// Reports that the request at `where` cannot be answered: `message`.
  void reject(const std::string& where, const std::string& message);

  /// Writes "effect-limit: `message`" on standard error.
  void report(const std::string& message);

  /// Whether every request so far was answered.
  bool all_answered() const { return all_answered_; }

 private:
  result_writer writer_;
  effect_limit::arithmetic how_;
  std::FILE* out_;
  std::FILE* err_;
  limits_function limits_;
  bool all_answered_ = true;
};

}  // namespace command_line
