// Answers requests for a real analysis, as request_runner answers today's:
// computes the limits, intervals or expected limits through
// <effect-limit/analysis.hpp>, and reports what could not be answered (a
// value out of its domain, a model without a proper posterior: the
// library's message), the request keeping its place in the output.
// Requests are gathered in blocks; a block is answered over the threads
// (each request by one thread), then written in input order, so the output
// and the messages are byte for byte those of one request at a time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/analysis_model.hpp"
#include "command_line/analysis_options.hpp"
#include "command_line/analysis_writer.hpp"
#include "command_line/progress_line.hpp"
#include "command_line/request_batch.hpp"
#include "command_line/request_line.hpp"

namespace command_line {

/// Answers requests for a real analysis into `out`, with messages on `err`.
class analysis_runner {
 public:
  /// The requests of a full block.
  static constexpr std::size_t capacity = 256;

  /// `out` and `err` stay the caller's; `threads` (at least 1) answer a block.
  analysis_runner(analysis_writer writer, const analysis_options& options, std::FILE* out,
                  std::FILE* err, unsigned threads = 1);

  /// Writes what comes before the first answer (the header), once.
  void begin();

  /// Counts the requests answered on `progress`, and holds its line while
  /// writing; null: none.
  void show_progress(progress_line* progress) { progress_ = progress; }

  /// The writer, to set its columns before begin().
  analysis_writer& writer() { return writer_; }
  const analysis_writer& writer() const { return writer_; }

  /// Answers the request read as `r`, from `where` (whose input name must
  /// outlive the next flush()), with the options' defaults where it gives
  /// no value.
  void answer(const request_place& where, const request_line& r,
              const carried_fields& carried = {});

  /// Reports that the request at `where`, of which `read` holds what could
  /// be read, cannot be answered: `message`, on standard error and in its rows.
  void reject(const request_place& where, const request_line& read, std::string_view message,
              const carried_fields& carried = {});

  /// Reports a fault that is no request (a read that failed): no row.
  void fail(const std::string& message);

  /// Writes "effect-limit: `message`" on standard error, after every answer so far.
  void report(const std::string& message);

  /// Answers and writes every request so far and flushes the output: before
  /// the input is waited for.
  void flush();

  /// Whether every request so far was answered (after every answer so far is written).
  bool all_answered();

  /// Whether a write to the output has failed: then nothing more is worth
  /// answering, and the caller stops reading.
  bool output_failed() const { return output_error_ != 0; }
  /// The errno of the first failed write, or 0.
  int output_error() const { return output_error_; }

 private:
  /// A request of the block: as read, and once answered its values and
  /// answer, or why it has none.
  struct entry {
    request_place where;
    request_line read;
    std::vector<std::string> carried;
    bool refused = false;  ///< refused as read: `message` says why
    std::string message;
    analysis_request values;
    analysis_answer answer;
  };

  entry& add(const request_place& where, const carried_fields& carried);
  void answer_one(entry& e) const;
  void settle();
  void write_entry(const entry& e);
  void check_output();
  std::unique_lock<std::mutex> hold_progress();

  analysis_writer writer_;
  analysis_options options_;
  std::FILE* out_;
  std::FILE* err_;
  unsigned threads_;
  std::vector<entry> block_;
  std::size_t used_ = 0;  // the entries of block_ in use; the rest keep their storage
  std::string buffer_;
  std::vector<std::string_view> carried_texts_;
  bool begun_ = false;
  bool all_answered_ = true;
  int output_error_ = 0;
  progress_line* progress_ = nullptr;
};

}  // namespace command_line
