#include "command_line/ordered_batches.hpp"

#include <sched.h>

#include <algorithm>
#include <utility>

namespace command_line {

unsigned available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return unsigned(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t block_requests(unsigned threads) {
  constexpr std::size_t in_flight = 32768;
  return std::clamp<std::size_t>(in_flight / (2 * std::size_t(std::max(1u, threads))), 256, 4096);
}

ordered_batches::ordered_batches(unsigned threads, std::function<void(request_batch&)> answer,
                                 std::function<void(request_batch&)> write)
    : answer_(std::move(answer)), write_(std::move(write)) {
  threads = std::max(1u, threads);
  // Two blocks per thread keep every thread busy while the reading thread
  // fills the next and writes the last; one more is being filled.
  const std::size_t in_flight = threads == 1 ? 0 : 2 * std::size_t(threads);
  for (std::size_t i = 0; i < in_flight + 1; ++i) {
    blocks_.push_back(std::make_unique<request_batch>(block_requests(threads)));
    if (i > 0) free_.push_back(i);
  }
  done_.assign(blocks_.size(), false);
  ring_.assign(std::max<std::size_t>(in_flight, 1), 0);
  // The reading thread is the last of them: it answers blocks itself
  // whenever it would otherwise wait (see write_done).
  if (threads > 1) {
    for (unsigned i = 1; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
}

ordered_batches::~ordered_batches() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ordered_batches::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || taken_ < submitted_; });
    if (taken_ == submitted_) return;
    const std::size_t block = ring_[taken_++ % ring_.size()];
    lock.unlock();
    answer_(*blocks_[block]);
    lock.lock();
    done_[block] = true;
    block_done_.notify_all();
  }
}

// Writes the answered blocks next in order; with `wait`, at least the
// oldest.  Rather than wait for it, the reading thread answers the next
// block no thread has taken, while another is left for the threads, so that
// they do not run dry while it does.
void ordered_batches::write_done(bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (written_ < submitted_) {
    const std::size_t block = ring_[written_ % ring_.size()];
    if (!done_[block]) {
      if (!wait) return;
      if (submitted_ - taken_ >= 2) {
        const std::size_t own = ring_[taken_++ % ring_.size()];
        lock.unlock();
        answer_(*blocks_[own]);
        lock.lock();
        done_[own] = true;
        continue;
      }
      block_done_.wait(lock, [&] { return bool(done_[block]); });
    }
    done_[block] = false;
    ++written_;
    wait = false;
    lock.unlock();
    write_(*blocks_[block]);
    lock.lock();
    free_.push_back(block);
  }
}

void ordered_batches::submit() {
  if (current().empty()) return;
  if (threads_.empty()) {
    answer_(current());
    write_(current());
    return;
  }
  // Only the reading thread hands over, writes and changes free_.
  while (submitted_ - written_ == ring_.size()) write_done(true);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ring_[submitted_++ % ring_.size()] = current_;
  }
  work_ready_.notify_one();
  current_ = free_.back();
  free_.pop_back();
  write_done(false);
}

void ordered_batches::drain() {
  submit();
  while (written_ < submitted_) write_done(true);
}

}  // namespace command_line
