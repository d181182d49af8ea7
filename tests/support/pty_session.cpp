#include "support/pty_session.hpp"

#include <signal.h>
#include <unistd.h>

namespace test_support {

pty_session::pty_session(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    : pty_session(program(argv, env), terminal_signals::on) {}

pty_session::pty_session(const std::function<void()>& body, terminal_signals signals)
    : terminal_(signals),
      child_(body, stdio_plan(parent_descriptor(terminal_.slave()),
                              parent_descriptor(terminal_.slave()), piped(), terminal_.slave())) {
  // Only the child holds the terminal now: its end shows as EIO on the master.
  terminal_.close_slave();
}

void pty_session::type(const std::string& bytes) {
  terminal_.type(bytes);
}

// Moves whatever is ready by `deadline` into the buffers; false once nothing
// more can come from the terminal.
bool pty_session::pump(test_clock::time_point deadline) {
  pollfd fds[2] = {{terminal_.master(), POLLIN, 0}, {child_.err(), POLLIN, 0}};
  const std::size_t nfds = child_.err() >= 0 ? 2 : 1;
  const int ready = poll_until(fds, nfds, deadline);
  if (ready <= 0) return ready == 0;
  char buffer[4096];
  bool alive = true;
  if (fds[0].revents != 0) {
    const ssize_t n = ::read(terminal_.master(), buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, std::size_t(n));
    } else {
      alive = false;  // EIO: the terminal has no process left on it
    }
  }
  if (nfds == 2 && fds[1].revents != 0) {
    const ssize_t n = ::read(child_.err(), buffer, sizeof buffer);
    if (n > 0) {
      err_.append(buffer, std::size_t(n));
    } else {
      child_.close_err();
    }
  }
  return alive;
}

// Pumps output while `more` holds or `timeout_ms` passes; hands out what was read.
std::string pty_session::read_while(const std::function<bool(const std::string&)>& more,
                                    int timeout_ms) {
  const auto deadline = deadline_in(timeout_ms);
  while (more(pending_) && test_clock::now() < deadline && pump(deadline)) {
  }
  std::string out;
  out.swap(pending_);
  return out;
}

std::string pty_session::read_until(const std::string& suffix, int timeout_ms) {
  return read_while(
      [&](const std::string& text) {
        return !(text.size() >= suffix.size() &&
                 text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0);
      },
      timeout_ms);
}

std::string pty_session::read_for(int timeout_ms) {
  return read_while([](const std::string&) { return true; }, timeout_ms);
}

std::string pty_session::wait_for_exit(int timeout_ms) {
  const auto deadline = deadline_in(timeout_ms);
  std::optional<exit_outcome> outcome;
  while (!(outcome = child_.try_wait())) {
    if (test_clock::now() >= deadline) {
      child_.kill(SIGKILL);
      outcome = child_.wait();
      break;
    }
    pump(deadline_in(20));
  }
  outcome_ = *outcome;
  // Drain what the program wrote before it ended.
  for (int rounds = 0; rounds < 200; ++rounds) {
    const std::size_t before = pending_.size() + err_.size();
    const bool alive = pump(deadline_in(50));
    const bool quiet = pending_.size() + err_.size() == before;
    if (child_.err() < 0 && (!alive || quiet)) break;
  }
  std::string out;
  out.swap(pending_);
  return out;
}

}  // namespace test_support
