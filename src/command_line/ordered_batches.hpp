// Blocks of requests answered over several threads and written in input
// order.  The reading thread fills a block and hands it over; N - 1 threads
// answer blocks as they come, and the reading thread too whenever it would
// otherwise wait; the reading thread writes every answered block in the
// order the blocks were handed over, so the output is byte for byte that of
// one thread.  At most 2N blocks are in flight, and blocks are reused, so
// memory stays flat however long the input.  Blocks are large: with blocks
// of 256 quickly answered requests, two threads spent about a quarter more
// CPU time than one, most of it handing blocks over.  With one thread the
// reading thread answers each block itself and starts no other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "command_line/request_batch.hpp"

namespace command_line {

/// The threads this process may run on (its CPU affinity), at least 1.
unsigned available_cores();

/// The requests of a full block when `threads` answer them: 4096 for up to
/// four threads, then fewer, so that at most 32768 requests are in flight,
/// and never fewer than 256.
std::size_t block_requests(unsigned threads);

/// Answers blocks over threads, in input order.
class ordered_batches {
 public:
  /// `threads` (at least 1, the calling thread among them) answer blocks
  /// with `answer`; `write` writes an
  /// answered block, always from the calling thread, in input order.
  ordered_batches(unsigned threads, std::function<void(request_batch&)> answer,
                  std::function<void(request_batch&)> write);
  ~ordered_batches();
  ordered_batches(const ordered_batches&) = delete;
  ordered_batches& operator=(const ordered_batches&) = delete;

  /// The block being filled.
  request_batch& current() { return *blocks_[current_]; }

  /// Hands current() over to be answered (when it holds a request), and
  /// writes the blocks answered so far that are next in order; current() is
  /// then an empty block.  Waits only when every block is in flight.
  void submit();

  /// Hands current() over, then waits until every block is answered and
  /// written.
  void drain();

 private:
  void work();
  void write_done(bool wait);

  std::function<void(request_batch&)> answer_;
  std::function<void(request_batch&)> write_;
  std::vector<std::unique_ptr<request_batch>> blocks_;
  std::size_t current_ = 0;  // the block being filled, by its index in blocks_
  std::vector<std::size_t> free_;
  // The blocks in flight in hand-over order: ring_[i % ring_.size()] for
  // written_ <= i < submitted_; those from taken_ on wait for a thread.
  std::vector<std::size_t> ring_;
  std::vector<bool> done_;  // by index in blocks_: answered, not yet written
  std::size_t submitted_ = 0;
  std::size_t taken_ = 0;
  std::size_t written_ = 0;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable block_done_;
  std::vector<std::thread> threads_;
};

}  // namespace command_line
