// Answers requests one at a time: computes the limits through the library,
// writes the answer at once, and reports on standard error what could not be
// answered and what was answered with a search that stopped early.  A
// request not answered keeps its place in the output, with its message.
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

  /// Writes what comes before the first answer (the header), once.
  void begin();

  /// The writer, to name the carried columns before begin().
  result_writer& writer() { return writer_; }

  /// Answers `r`, from `where` ("FILE:LINE", "argument N"): its rows, with a
  /// warning per level whose search stopped early; or, when the library
  /// refuses it or a limit is not finite, its error rows and a message.
  void answer(const std::string& where, const request& r, const carried_fields& carried = {});

  /// Reports that the request at `where`, of which `read` holds what could
  /// be read, cannot be answered: `message`, on standard error and in its rows.
  void reject(const std::string& where, const request_line& read, const std::string& message,
              const carried_fields& carried = {});

  /// Reports a fault that is no request (a read that failed): no row.
  void fail(const std::string& message);

  /// Writes "effect-limit: `message`" on standard error.
  void report(const std::string& message);

  /// Whether every request so far was answered.
  bool all_answered() const { return all_answered_; }

 private:
  void write(const std::string& text);

  result_writer writer_;
  effect_limit::arithmetic how_;
  std::FILE* out_;
  std::FILE* err_;
  limits_function limits_;
  std::vector<double> confidences_;
  std::string buffer_;
  bool begun_ = false;
  bool all_answered_ = true;
};

}  // namespace command_line
