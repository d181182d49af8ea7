// Answers the requests read, in blocks (see request_batch) over the threads
// of ordered_batches: the output and the messages come out in input order,
// as they would one request at a time.  Reports on standard error what could
// not be answered and what was answered with a search that stopped early.
// A request not answered keeps its place in the output, with its message.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/ordered_batches.hpp"
#include "command_line/progress_line.hpp"
#include "command_line/request_batch.hpp"
#include "command_line/request_line.hpp"
#include "command_line/result_writer.hpp"
#include "effect-limit/limit.hpp"

namespace command_line {

/// Answers requests into `out`, with messages on `err`.
class request_runner {
 public:
  /// `out` and `err` stay the caller's; `threads` answer the blocks.
  request_runner(result_writer writer, effect_limit::arithmetic how, std::FILE* out, std::FILE* err,
                 unsigned threads = 1,
                 batch_limits_function limits = &effect_limit::upper_limits_batch);

  /// Writes what comes before the first answer (the header), once.
  void begin();

  /// Counts the requests answered on `progress`, and holds its line while
  /// writing; null: none.
  void show_progress(progress_line* progress) { progress_ = progress; }

  /// Names the carried columns (csv and json), before begin().
  void carry(std::vector<std::string> names);

  /// The column names the output has itself.
  std::vector<std::string> own_columns() const { return writer_.own_columns(); }

  /// Answers `r`, from `where`: its rows, with a warning per level whose
  /// search stopped early; or, when the library refuses it or a limit is not
  /// finite, its error rows and a message.
  void answer(const request_place& where, const request& r, const carried_fields& carried = {});

  /// Reports that the request at `where`, of which `read` holds what could
  /// be read, cannot be answered: `message`, on standard error and in its rows.
  void reject(const request_place& where, const request_line& read, std::string_view message,
              const carried_fields& carried = {});

  /// Reports a fault that is no request (a read that failed): no row.
  void fail(const std::string& message);

  /// Writes "effect-limit: `message`" on standard error, after every answer so far.
  void report(const std::string& message);

  /// Writes every answer so far and flushes the output: before the input is
  /// waited for.
  void flush();

  /// Whether every request so far was answered (after every answer so far is written).
  bool all_answered();

  /// Whether a write to the output has failed: then nothing more is worth
  /// answering, and the caller stops reading.
  bool output_failed() const { return output_error_ != 0; }
  /// The errno of the first failed write, or 0.
  int output_error() const { return output_error_; }

 private:
  void check_output();
  std::unique_lock<std::mutex> hold_progress();

  result_writer writer_;
  effect_limit::arithmetic how_;
  std::FILE* out_;
  std::FILE* err_;
  batch_limits_function limits_;
  std::vector<double> confidences_;
  bool begun_ = false;
  bool all_answered_ = true;
  int output_error_ = 0;
  progress_line* progress_ = nullptr;
  ordered_batches batches_;
};

}  // namespace command_line
