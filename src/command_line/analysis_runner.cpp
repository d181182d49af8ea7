/*
 * Collects requests into block_ through answer and reject; settle computes the whole block across
 * threads, then writes each entry in input order while holding the progress line. begin, report,
 * flush and all_answered each settle first, so that what they write or return follows every
 * request gathered so far. answer and reject settle on their own once capacity entries are held.
 * answer_one touches only its own entry, and write_entry sends rows to out and failure messages to
 * err. The errno of the first failed write is kept in output_error_.
 */
#include "command_line/analysis_runner.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

namespace command_line {

namespace {

// A NaN or infinite end in any range or band makes the whole answer not finite.
bool finite(const analysis_answer& answer) {
  for (const effect_limit::credible_range& range : answer.ranges) {
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper)) return false;
  }
  for (const auto& bands : answer.bands) {
    for (const effect_limit::expected_limit& band : bands) {
      if (!std::isfinite(band.limit)) return false;
    }
  }
  return true;
}

}  // namespace

// A thread count of 0 is raised to 1, so settle always has at least the calling thread.
analysis_runner::analysis_runner(analysis_writer writer, const analysis_options& options,
                                 std::FILE* out, std::FILE* err, unsigned threads)
    : writer_(std::move(writer)),
      options_(options),
      out_(out),
      err_(err),
      threads_(std::max(threads, 1u)) {}

void analysis_runner::begin() {
  // Settling comes first, so any requests gathered before begin are written before the header is
  // checked; the header itself is written at most once.
  settle();
  if (begun_) return;
  begun_ = true;
  const auto held = hold_progress();
  const std::string header = writer_.header();
  std::fwrite(header.data(), 1, header.size(), out_);
  check_output();
}

std::unique_lock<std::mutex> analysis_runner::hold_progress() {
  // Without a progress line this is an empty lock that owns no mutex.
  return progress_ != nullptr ? progress_->hold() : std::unique_lock<std::mutex>();
}

// Notes the first failed write, while errno still says why.
void analysis_runner::check_output() {
  // ferror stays set once a write has failed, so later calls see it too but keep the first errno;
  // an errno of 0 is recorded as EIO.
  if (output_error_ == 0 && std::ferror(out_) != 0) output_error_ = errno != 0 ? errno : EIO;
}

analysis_runner::entry& analysis_runner::add(const request_place& where,
                                             const carried_fields& carried) {
  // block_ grows only when every stored entry is in use; otherwise an old entry and its storage
  // are reused, its fields reset here and its values overwritten by answer_one.
  if (used_ == block_.size()) block_.emplace_back();
  entry& e = block_[used_++];
  e.where = where;
  e.carried.assign(carried.texts.begin(), carried.texts.end());
  e.refused = false;
  e.message.clear();
  e.answer.ranges.clear();
  e.answer.bands.clear();
  return e;
}

void analysis_runner::answer(const request_place& where, const request_line& r,
                             const carried_fields& carried) {
  add(where, carried).read = r;
  // A full block of 256 entries is answered and written before more are gathered.
  if (used_ == capacity) settle();
}

void analysis_runner::reject(const request_place& where, const request_line& read,
                             std::string_view message, const carried_fields& carried) {
  entry& e = add(where, carried);
  e.read = read;
  e.refused = true;
  e.message = message;
  if (used_ == capacity) settle();
}

// Computes one request's answer, or the message of its failure: from any
// thread, touching only `e`.
void analysis_runner::answer_one(entry& e) const {
  // A refused entry keeps its message and gets only the values the line held, with no defaults.
  if (e.refused) {
    e.values = values_read(e.read, options_);
    return;
  }
  e.values = resolved_request(e.read, options_);
  const effect_limit::measurement m = measurement_of(e.values, options_);
  try {
    // One range or band set is added per confidence level, in the writer's order of levels.
    for (const confidence_level& level : writer_.levels()) {
      if (options_.expected) {
        e.answer.bands.push_back(effect_limit::expected_limits(m.b, level.value, m.eff));
      } else if (options_.kind == effect_limit::interval::upper) {
        e.answer.ranges.push_back({0.0, effect_limit::upper_limit(m, level.value)});
      } else {
        e.answer.ranges.push_back(effect_limit::credible_interval(m, level.value, options_.kind));
      }
    }
  } catch (const std::exception& error) {
    // The first throw stops the remaining levels; a nonempty message makes write_entry write error
    // rows instead of the partial answer.
    e.message = "no limits for " + request_text(e.values) + ": " + error.what();
    return;
  }
  if (!finite(e.answer)) e.message = "no finite limits for " + request_text(e.values);
}

// Answers the block, over the threads when it has work for more than one,
// each taking the next request not yet taken (their costs differ by orders
// of magnitude); then writes it in order.
void analysis_runner::settle() {
  if (used_ == 0) return;
  std::atomic<std::size_t> next{0};
  const auto work = [this, &next] {
    // Incrementing the atomic hands each index to exactly one thread, and every thread stops once
    // the index reaches used_.
    for (std::size_t i = next++; i < used_; i = next++) {
      answer_one(block_[i]);
      if (progress_ != nullptr) progress_->add_answered(1);
    }
  };
  // used_ is at least 1 here, so this cannot wrap: 8 threads and 256 entries give 7 helpers, 3
  // threads and 2 entries give 1.
  const std::size_t helpers = std::min<std::size_t>(threads_, used_) - 1;
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) pool.emplace_back(work);
  work();
  // All threads are joined before any entry is written, so writing sees every answer complete.
  for (std::thread& thread : pool) thread.join();
  const auto held = hold_progress();
  for (std::size_t i = 0; i < used_; ++i) write_entry(block_[i]);
  used_ = 0;
  check_output();
}

void analysis_runner::write_entry(const entry& e) {
  // The views point into the entry's own strings, which stay alive while the rows are written.
  carried_texts_.assign(e.carried.begin(), e.carried.end());
  const carried_fields carried{carried_texts_};
  buffer_.clear();
  if (e.message.empty()) {
    writer_.append_rows(buffer_, e.values, e.answer, carried);
    std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    return;
  }
  // Any entry with a message, refused or failed, makes all_answered false.
  all_answered_ = false;
  std::string line;
  append_place(line, e.where);
  line += ": ";
  line += e.message;
  // Answers so far go out first, so that output and messages sent to one
  // place stay in order.
  std::fflush(out_);
  line = std::string(program_name) + ": " + line + "\n";
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
  // The entry's error rows go to the output after its message is on standard error.
  writer_.append_error_rows(buffer_, e.values, e.message, carried);
  std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
}

void analysis_runner::fail(const std::string& message) {
  // fail marks the run as not fully answered; report alone does not.
  all_answered_ = false;
  report(message);
}

void analysis_runner::report(const std::string& message) {
  // Settling first writes every pending answer before the message, keeping output and messages in
  // order.
  settle();
  const auto held = hold_progress();
  std::fflush(out_);
  const std::string line = std::string(program_name) + ": " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

void analysis_runner::flush() {
  settle();
  std::fflush(out_);
  check_output();
}

bool analysis_runner::all_answered() {
  // Settling first lets the result cover the pending block, whose failures are only found when it
  // is written.
  settle();
  return all_answered_;
}

}  // namespace command_line
