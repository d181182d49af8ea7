// Drives the calculator with long or endless input through pipes, without
// keeping its output: what the robustness tests need to stream millions of
// requests or gigabytes of bytes and watch the process while it works.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.hpp"

extern char** environ;

namespace robustness {

/// What a streamed run left behind.
struct stream_result {
  std::size_t out_bytes = 0;      ///< bytes on standard output
  std::size_t results_seen = 0;   ///< occurrences of the 95.45 % label on standard output
  std::string out_tail;           ///< the last bytes of standard output
  std::string err;                ///< everything on standard error
  int exit_status = -1;           ///< exit status, or -1 when ended by a signal
  int signal_number = 0;          ///< the ending signal, or 0
  bool timed_out = false;         ///< the test's own time limit ended the run
  std::vector<long> rss_samples;  ///< resident memory of the child in kB, over time
};

/// Produces the next piece of input into `piece`; returns false when the
/// input ends (standard input is then closed).
using input_source = std::function<bool(std::string& piece)>;

/// Resident memory of process `pid` in kB, or -1 when it cannot be read.
inline long resident_kb(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  }
  std::fclose(file);
  return kb;
}

inline long long now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

/// Runs `argv` with environment `env` (the current one when empty), feeding
/// it from `source`, until it ends or `time_limit_ms` passes (then it is
/// killed with SIGKILL).  Samples the child's resident memory every
/// `sample_interval_ms` while it runs.
inline stream_result stream_program(const std::vector<std::string>& argv,
                                    const input_source& source, int time_limit_ms,
                                    int sample_interval_ms = 100,
                                    const std::vector<std::string>& env = {}) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<char*> args = test_support::exec_vector(argv);
  std::vector<char*> envp = test_support::exec_vector(env);
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(args[0], args.data(), env.empty() ? environ : envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);

  static const std::string label = "95.45% = ";
  stream_result result;
  int in_fd = in[1], out_fd = out[0], err_fd = err[0];
  std::string piece;
  std::size_t piece_fed = 0;
  long long next_sample = now_ms();
  std::string carry;  // the end of the output read so far, for labels split across reads
  const long long deadline = now_ms() + time_limit_ms;
  std::vector<char> buffer(1 << 16);
  while (out_fd >= 0 || err_fd >= 0) {
    if (now_ms() >= next_sample) {
      result.rss_samples.push_back(resident_kb(pid));
      next_sample = now_ms() + sample_interval_ms;
    }
    const long long left = deadline - now_ms();
    if (left <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (in_fd >= 0 && piece_fed == piece.size()) {
      piece.clear();
      piece_fed = 0;
      if (!source(piece)) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0 && !piece.empty()) fds[n++] = {in_fd, POLLOUT, 0};
    if (::poll(fds, n, int(left < 50 ? left : 50)) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        const ssize_t w = ::write(in_fd, piece.data() + piece_fed, piece.size() - piece_fed);
        if (w > 0) {
          piece_fed += std::size_t(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
          ::close(in_fd);  // the program stopped reading
          in_fd = -1;
        }
        continue;
      }
      const ssize_t r = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (r > 0) {
        const std::string chunk(buffer.data(), std::size_t(r));
        if (fds[i].fd == err_fd) {
          result.err += chunk;
          continue;
        }
        result.out_bytes += chunk.size();
        std::string text = carry + chunk;
        for (std::size_t at = text.find(label); at != std::string::npos;
             at = text.find(label, at + label.size())) {
          if (at + label.size() > carry.size()) ++result.results_seen;
        }
        carry = text.size() > label.size() ? text.substr(text.size() - label.size() + 1) : text;
        result.out_tail += chunk;
        if (result.out_tail.size() > 8192) {
          result.out_tail.erase(0, result.out_tail.size() - 4096);
        }
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  if (out_fd >= 0) ::close(out_fd);
  if (err_fd >= 0) ::close(err_fd);
  const test_support::exit_outcome outcome = test_support::wait_for_child(pid);
  result.exit_status = outcome.exit_status;
  result.signal_number = outcome.signal_number;
  return result;
}

}  // namespace robustness
