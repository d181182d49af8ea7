// The progress of a long run, as one self-updating line on standard error
// when that is a terminal: "effect-limit: 52000 answered, 20480/s, 45%,
// 0:03 left", the requests answered and their rate, and when the inputs'
// size is known the share done and the time left at the rate so far, the
// number of requests to come estimated from the bytes they took so far.  A thread draws
// it a few times a second once the run has lasted `delay`; whatever writes
// to the terminal (rows, messages) holds the line first, which takes it off
// the screen until the next drawing, so it never mixes with them.  It is
// cleared when the run ends, and never touches standard output's bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace command_line {

/// The line, drawn on a descriptor.
class progress_line {
 public:
  /// Draws nothing and starts no thread.
  progress_line() = default;
  /// Draws on `fd` from `delay` on; `total_bytes` is the inputs' size, 0
  /// when it is not known (a pipe, a terminal).
  progress_line(int fd, std::chrono::milliseconds delay, std::uint64_t total_bytes);
  ~progress_line();
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  /// Counts `n` more requests answered (from any thread).
  void add_answered(std::uint64_t n) { answered_.fetch_add(n, std::memory_order_relaxed); }
  /// Notes that `records` records in `bytes` bytes of the inputs have been read.
  void set_read(std::uint64_t records, std::uint64_t bytes) {
    records_read_.store(records, std::memory_order_relaxed);
    bytes_read_.store(bytes, std::memory_order_relaxed);
  }

  /// Takes the line off the terminal while the lock returned is held, so
  /// that rows and messages can be written.
  std::unique_lock<std::mutex> hold();

  /// Stops drawing and clears the line: before the run's last messages.
  void stop();

  /// The line's text after `elapsed` with `answered` requests answered and
  /// `records` read in `read` of `total` bytes (`total` 0: not known).
  static std::string text(std::chrono::duration<double> elapsed, std::uint64_t answered,
                          std::uint64_t records, std::uint64_t read, std::uint64_t total);

 private:
  void run();
  void draw();
  void clear();

  int fd_ = -1;
  std::chrono::steady_clock::time_point start_;
  std::chrono::milliseconds delay_{0};
  std::uint64_t total_bytes_ = 0;
  std::atomic<std::uint64_t> answered_{0};
  std::atomic<std::uint64_t> records_read_{0};
  std::atomic<std::uint64_t> bytes_read_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool shown_ = false;  // the line is on the terminal
  std::thread drawer_;
};

}  // namespace command_line
