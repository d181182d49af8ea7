/*
 * Runs requests through batches_, whose first callback answers a block with the shared writer and
 * confidences, and whose second folds the block's all_answered into the runner's, updates the
 * progress under its lock, writes the block and notes any output failure. answer() and reject()
 * add to the current block and submit it when full. begin, carry, report, flush and all_answered
 * call batches_.drain() before touching the writer, the streams or the result. begin() writes the
 * header once.
 */
#include "command_line/request_runner.hpp"

#include <cerrno>
#include <utility>

namespace command_line {

request_runner::request_runner(result_writer writer, effect_limit::arithmetic how, std::FILE* out,
                               std::FILE* err, unsigned threads, batch_limits_function limits)
    : writer_(std::move(writer)),
      how_(how),
      out_(out),
      err_(err),
      limits_(limits),
      batches_(
          threads,
          [this](request_batch& block) { block.answer(writer_, confidences_, how_, limits_); },
          [this](request_batch& block) {
            all_answered_ = all_answered_ && block.all_answered();
            const auto held = hold_progress();
            if (progress_ != nullptr) progress_->add_answered(block.size());
            block.write(out_, err_);
            check_output();
          }) {
  // Built in the writer's level order, so confidence i matches levels[i] in request_batch::answer.
  for (const confidence_level& level : writer_.levels()) confidences_.push_back(level.value);
}

void request_runner::begin() {
  // The header is written only once, however often begin() is called.
  if (begun_) return;
  batches_.drain();
  begun_ = true;
  const auto held = hold_progress();
  const std::string header = writer_.header();
  std::fwrite(header.data(), 1, header.size(), out_);
  check_output();
}

std::unique_lock<std::mutex> request_runner::hold_progress() {
  // With no progress, an empty lock that holds nothing.
  return progress_ != nullptr ? progress_->hold() : std::unique_lock<std::mutex>();
}

// Notes the first failed write, while errno still says why.
void request_runner::check_output() {
  // Only the first failure is kept; EIO stands in when errno is zero.
  if (output_error_ == 0 && std::ferror(out_) != 0) output_error_ = errno != 0 ? errno : EIO;
}

void request_runner::carry(std::vector<std::string> names) {
  // The threads read the writer: none may be answering while it changes.
  batches_.drain();
  writer_.carry(std::move(names));
}

void request_runner::answer(const request_place& where, const request& r,
                            const carried_fields& carried) {
  batches_.current().add_answer(where, r, carried);
  // A full block is handed on, and the next add goes to a new current block.
  if (batches_.current().full()) batches_.submit();
}

void request_runner::reject(const request_place& where, const request_line& read,
                            std::string_view message, const carried_fields& carried) {
  batches_.current().add_reject(where, read, message, carried);
  if (batches_.current().full()) batches_.submit();
}

void request_runner::fail(const std::string& message) {
  // Makes all_answered() report false, besides writing the message.
  all_answered_ = false;
  report(message);
}

void request_runner::report(const std::string& message) {
  batches_.drain();
  // Answers so far go out first, so that output and messages sent to one
  // place stay in order.
  const auto held = hold_progress();
  std::fflush(out_);
  const std::string line = std::string(program_name) + ": " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

void request_runner::flush() {
  // Finishes every block before flushing, so the flush covers their rows.
  batches_.drain();
  std::fflush(out_);
  check_output();
}

bool request_runner::all_answered() {
  // Waits for every block so that the result counts all of them.
  batches_.drain();
  return all_answered_;
}

}  // namespace command_line
