// A block of requests, the command line's unit of work: requests are read
// into a block in input order, the block is answered as a whole (one library
// call, the floating-point environment set once), and its output and
// messages are written as one, in the order a request at a time would have
// written them.  A block keeps its storage from one use to the next, so that
// after the first blocks nothing is allocated per request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/request_line.hpp"
#include "command_line/result_writer.hpp"
#include "effect-limit/limit.hpp"

namespace command_line {

/// The program's name at the head of every message.
inline constexpr std::string_view program_name = "effect-limit";

/// Where a request was read, for its messages: "NAME:LINE", or "argument N".
struct request_place {
  const std::string* input =
      nullptr;              ///< the input's name as messages show it; null for an argument
  std::int64_t number = 0;  ///< the line, or the argument's position
};

/// Appends `where` as messages show it.
void append_place(std::string& out, const request_place& where);

/// How the limits of a block are computed: effect_limit::upper_limits_batch,
/// or a stand-in in tests.
using batch_limits_function = void (*)(const effect_limit::limit_request*, std::size_t,
                                       const double*, std::size_t, effect_limit::limit_result*,
                                       std::exception_ptr*, effect_limit::arithmetic);

/// One block of requests.
class request_batch {
 public:
  /// The bytes of carried fields and messages a block may hold per request
  /// of its capacity before it counts as full.
  static constexpr std::size_t text_per_request = 256;

  /// A block that is full at `capacity` requests (at least 1).
  explicit request_batch(std::size_t capacity) : capacity_(capacity) {}

  /// Whether another request would not fit.
  bool full() const {
    return entries_.size() >= capacity_ || text_.size() >= capacity_ * text_per_request;
  }
  /// Whether it holds no request.
  bool empty() const { return entries_.empty(); }
  /// The requests it holds.
  std::size_t size() const { return entries_.size(); }

  /// Adds a request to answer, with its carried fields (copied).
  void add_answer(const request_place& where, const request& r, const carried_fields& carried);

  /// Adds a request refused as it was read: the values read, and why.
  void add_reject(const request_place& where, const request_line& read, std::string_view message,
                  const carried_fields& carried);

  /// Answers every request through `limits`, and formats the rows with
  /// `writer` and the messages; `confidences` are the writer's levels.
  void answer(const result_writer& writer, std::span<const double> confidences,
              effect_limit::arithmetic how, batch_limits_function limits);

  /// Writes what answer() formatted: the rows on `out`, each message on
  /// `err` where a request at a time would have written it (what `out` had
  /// so far flushed first).  Then the block is empty again.
  void write(std::FILE* out, std::FILE* err);

  /// Whether every request of the block was answered (after answer()).
  bool all_answered() const { return all_answered_; }

 private:
  struct entry {
    request_place where;
    request value;
    bool has_Nm = false;
    bool has_b = false;
    bool refused = false;           // refused as read: its message is in text_
    std::size_t message_begin = 0;  // in text_
    std::size_t message_end = 0;
    std::size_t carried_text = 0;   // where its first carried field starts in text_
    std::size_t carried_begin = 0;  // in text_ends_
    std::size_t carried_count = 0;
  };
  // A message on standard error, before the rows from out_position on.
  struct message_mark {
    std::size_t out_position;
    std::size_t err_end;
  };

  void keep_carried(entry& e, const carried_fields& carried);
  carried_fields carried_of(const entry& e);
  void report(const request_place& where, std::string_view message);

  std::size_t capacity_;
  std::vector<entry> entries_;
  std::vector<effect_limit::limit_request> requests_;  // the entries not refused, in order
  std::vector<effect_limit::limit_result> limits_;
  std::vector<std::exception_ptr> errors_;
  std::string text_;                    // carried fields and messages of refused entries
  std::vector<std::size_t> text_ends_;  // where each carried field ends in text_
  std::vector<std::string_view> carried_views_;
  std::string message_;
  std::string out_;
  std::string err_;
  std::vector<message_mark> marks_;
  bool all_answered_ = true;
};

}  // namespace command_line
