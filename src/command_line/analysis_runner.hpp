// Answers requests for a real analysis one at a time: computes the limits,
// intervals or expected limits through <effect-limit/analysis.hpp>, writes
// the answer at once, and reports what could not be answered (a value out of
// its domain, a model without a proper posterior: the library's message)
// keeping its place in the output.  Unlike request_runner it does not answer
// in blocks over threads: it answers on the reading thread, in input order,
// whatever -j says, so its output and messages are those of -j 1.  (Its
// requests take microseconds to milliseconds each, against a block's
// bookkeeping made for today's requests of a known background.)
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "command_line/analysis_model.hpp"
#include "command_line/analysis_options.hpp"
#include "command_line/analysis_writer.hpp"
#include "command_line/request_batch.hpp"
#include "command_line/request_line.hpp"

namespace command_line {

/// Answers requests for a real analysis into `out`, with messages on `err`.
class analysis_runner {
 public:
  /// `out` and `err` stay the caller's.
  analysis_runner(analysis_writer writer, const analysis_options& options, std::FILE* out,
                  std::FILE* err);

  /// Writes what comes before the first answer (the header), once.
  void begin();

  /// The writer, to set its columns before begin().
  analysis_writer& writer() { return writer_; }

  /// Answers the request read as `r`, from `where`, with the options'
  /// defaults where it gives no value.
  void answer(const request_place& where, const request_line& r,
              const carried_fields& carried = {});

  /// Reports that the request at `where`, of which `read` holds what could
  /// be read, cannot be answered: `message`, on standard error and in its rows.
  void reject(const request_place& where, const request_line& read, std::string_view message,
              const carried_fields& carried = {});

  /// Reports a fault that is no request (a read that failed): no row.
  void fail(const std::string& message);

  /// Writes "effect-limit: `message`" on standard error.
  void report(const std::string& message);

  /// Flushes the output: before the input is waited for.
  void flush();

  /// Whether every request so far was answered.
  bool all_answered() const { return all_answered_; }

 private:
  void reject_values(const request_place& where, const analysis_request& values,
                     std::string_view message, const carried_fields& carried);
  void write(const std::string& text);

  analysis_writer writer_;
  analysis_options options_;
  std::FILE* out_;
  std::FILE* err_;
  std::string buffer_;
  bool begun_ = false;
  bool all_answered_ = true;
};

}  // namespace command_line
