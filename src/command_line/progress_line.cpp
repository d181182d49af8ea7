/*
 * A drawer thread waits out the delay and then rewrites the line every 250 ms from atomic counters
 * that other threads update. hold and stop take the same mutex, so no drawing interleaves with
 * rows, messages or the final clear.
 */
#include "command_line/progress_line.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string_view>

#include "command_line/request_batch.hpp"

namespace command_line {

namespace {

// How often the line is drawn again.
constexpr std::chrono::milliseconds redraw_interval{250};

// Back to the line's start, and erase to its end.
constexpr std::string_view erase_line = "\r\033[K";

void write_all(int fd, std::string_view text) {
  // Retries a write interrupted by a signal; any other error or a zero-byte write silently drops
  // the rest.
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(std::size_t(n));
  }
}

std::string minutes_and_seconds(double seconds) {
  // Rounds up, so 0.3 s left shows as 0:01 and 990 s as 16:30.
  const auto whole = static_cast<long long>(std::ceil(seconds));
  std::string text = std::to_string(whole / 60) + ":";
  const long long rest = whole % 60;
  if (rest < 10) text += '0';
  return text + std::to_string(rest);
}

}  // namespace

progress_line::progress_line(int fd, std::chrono::milliseconds delay, std::uint64_t total_bytes)
    : fd_(fd), start_(std::chrono::steady_clock::now()), delay_(delay), total_bytes_(total_bytes) {
  // With no delay the first line is drawn at once, before the drawer's first wait.
  if (delay_.count() <= 0) {
    const std::lock_guard<std::mutex> lock(mutex_);
    draw();
  }
  drawer_ = std::thread([this] { run(); });
}

progress_line::~progress_line() {
  stop();
}

std::string progress_line::text(std::chrono::duration<double> elapsed, std::uint64_t answered,
                                std::uint64_t records, std::uint64_t read, std::uint64_t total) {
  std::string line = std::string(program_name) + ": " + std::to_string(answered) + " answered";
  const double seconds = elapsed.count();
  const double rate = seconds > 0.0 ? double(answered) / seconds : 0.0;
  if (seconds > 0.0) line += ", " + std::to_string(static_cast<std::uint64_t>(rate)) + "/s";
  if (total > 0 && read > 0 && records > 0) {
    // Requests to come are estimated from bytes per record so far, but never below answered, so
    // the share stays at or under 100%: 2000 records in 5000 of 10000 bytes give 4000, so 1000
    // answered is 25%.
    const double expected =
        std::max(double(answered), double(records) * double(total) / double(read));
    line += ", " + std::to_string(static_cast<int>(100.0 * double(answered) / expected)) + "%";
    if (rate > 0.0)
      line += ", " + minutes_and_seconds((expected - double(answered)) / rate) + " left";
  }
  return line;
}

void progress_line::draw() {
  const std::string line =
      text(std::chrono::steady_clock::now() - start_, answered_.load(std::memory_order_relaxed),
           records_read_.load(std::memory_order_relaxed),
           bytes_read_.load(std::memory_order_relaxed), total_bytes_);
  // The carriage return goes before the text and the erase after it, so the line is overwritten in
  // place and only a longer old line's tail is erased.
  write_all(fd_, std::string(erase_line.substr(0, 1)) + line + std::string(erase_line.substr(1)));
  shown_ = true;
}

void progress_line::clear() {
  if (!shown_) return;
  write_all(fd_, erase_line);
  shown_ = false;
}

void progress_line::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto first = start_ + delay_;
  // True when stop came before the delay ran out; nothing is then ever drawn.
  if (!wake_.wait_until(lock, first, [this] { return stopping_; })) {
    for (;;) {
      draw();
      if (wake_.wait_for(lock, redraw_interval, [this] { return stopping_; })) break;
    }
  }
}

std::unique_lock<std::mutex> progress_line::hold() {
  // Without a descriptor an empty lock is returned, so callers can hold it either way.
  if (fd_ < 0) return {};
  std::unique_lock<std::mutex> lock(mutex_);
  clear();
  return lock;
}

void progress_line::stop() {
  // Not joinable when no drawer was started or stop already ran, so the destructor's call after
  // stop does nothing.
  if (!drawer_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  drawer_.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  clear();
}

}  // namespace command_line
