/*
 * Forks a child whose descriptors 0, 1 and 2 follow a stdio_plan, then lets the parent feed it,
 * drain it and reap it. The constructor makes close-on-exec pipes for the piped handles, forks,
 * and in the child sets up the descriptors before running the body; the parent keeps only its own
 * pipe ends in in_, out_ and err_. exchange polls those ends, writing input pieces without
 * blocking and passing read bytes to sinks. wait and try_wait store the outcome once, after which
 * kill and the destructor leave the pid alone. run_in_child and run_program chain construction,
 * exchange and wait.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace test_support {
namespace {

// Sets up descriptors 0, 1 and 2 in a freshly forked child.  `pipe_ends`
// holds the child's end of each piped descriptor, `unused` every other
// pipe descriptor.  Nothing here allocates: the parent may hold locks.
bool arrange_standard_descriptors(const stdio_plan& plan, const int (&pipe_ends)[3],
                                  const int (&unused)[3]) {
  // Indexed by the descriptor each handle sets up, so index 0 is standard input.
  const stdio_handle* handles[3] = {&plan.in, &plan.out, &plan.err};
  // Open every file first: a descriptor closed below must stay closed.
  int opened[3] = {-1, -1, -1};
  for (int fd = 0; fd < 3; ++fd) {
    if (handles[fd]->kind == stdio_handle::file) {
      // Close-on-exec keeps this copy from surviving execve; only the dup2 copy at 0, 1 or 2
      // survives, since dup2 clears the flag on the new descriptor.
      opened[fd] = ::open(handles[fd]->path.c_str(), (fd == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
      if (opened[fd] < 0) return false;
    }
  }
  // Copies above 2 first, so that no source is overwritten by another's dup2.
  int sources[3] = {-1, -1, -1};
  for (int fd = 0; fd < 3; ++fd) {
    int from = -1;
    switch (handles[fd]->kind) {
      case stdio_handle::pipe:
        from = pipe_ends[fd];
        break;
      case stdio_handle::file:
        from = opened[fd];
        break;
      case stdio_handle::descriptor:
        from = handles[fd]->fd;
        break;
      case stdio_handle::closed:
        break;
    }
    // Example: if out's source is the parent's descriptor 0 and input's pipe end were dup2'd onto
    // 0 first, out would then copy the new input instead; copying every source to 3 or above first
    // avoids that.
    if (from >= 0 && (sources[fd] = ::fcntl(from, F_DUPFD_CLOEXEC, 3)) < 0) return false;
  }
  for (int fd = 0; fd < 3; ++fd) {
    // A closed handle closes its descriptor; EBADF means it was never open, which counts as
    // success.
    if (sources[fd] >= 0 ? ::dup2(sources[fd], fd) != fd : ::close(fd) != 0 && errno != EBADF) {
      return false;
    }
  }
  // Keep only the standard descriptors: a body that reads its input to the
  // end must not hold the writing end of that input open itself.
  const int* const groups[] = {pipe_ends, unused, opened, sources};
  for (const int* group : groups) {
    for (int i = 0; i < 3; ++i) {
      // Entries of -1 are skipped, and 0 to 2 are the descriptors just arranged, so only the spare
      // copies and pipe ends are closed.
      if (group[i] > 2) ::close(group[i]);
    }
  }
  return true;
}

// A normal exit leaves signal_number 0; a signal leaves exit_status -1.
exit_outcome outcome_of(int status) {
  exit_outcome outcome;
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal_number = WTERMSIG(status);
  return outcome;
}

void close_descriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// The pointers point into `strings`, so changing or destroying it leaves them dangling.
std::vector<char*> exec_vector(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

exit_outcome wait_for_child(int pid) {
  int status = 0;
  // Only interrupted waits are retried.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return outcome_of(status);
}

std::function<void()> program(const std::vector<std::string>& argv,
                              const std::vector<std::string>& env) {
  // The vectors are built now: the child must not allocate after the fork.
  struct prepared {
    std::vector<std::string> argv, env;
    std::vector<char*> args, envp;
  };
  // Shared so that every copy of the returned function uses the one block built here.
  auto p = std::make_shared<prepared>();
  p->argv = argv;
  p->env = env;
  // Built from p's own copies, not the parameters, so the pointers stay valid as long as the
  // lambda lives.
  p->args = exec_vector(p->argv);
  p->envp = exec_vector(p->env);
  // execve does not search PATH, so args[0] must be a path to the program.
  return [p] {
    ::execve(p->args[0], p->args.data(), p->env.empty() ? environ : p->envp.data());
    ::_exit(127);
  };
}

input_source text_input(std::string text) {
  // `given` makes the text come out once; an empty text ends the input on the first call.
  return [text = std::move(text), given = false](std::string& piece) mutable {
    if (given || text.empty()) return false;
    piece = text;
    given = true;
    return true;
  };
}

output_sink append_to(std::string& text) {
  // Captures by reference: `text` must outlive every use of the sink.
  return [&text](std::string_view bytes) { text.append(bytes); };
}

child_process::child_process(const std::function<void()>& body, const stdio_plan& plan) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  // Only handles of kind pipe get a pipe; the other arrays stay at -1, which close_descriptor and
  // the child skip.
  if ((plan.in.kind == stdio_handle::pipe && ::pipe2(in, O_CLOEXEC) != 0) ||
      (plan.out.kind == stdio_handle::pipe && ::pipe2(out, O_CLOEXEC) != 0) ||
      (plan.err.kind == stdio_handle::pipe && ::pipe2(err, O_CLOEXEC) != 0)) {
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close_descriptor(fd);
    throw std::runtime_error("pipe failed");
  }
  ::signal(SIGPIPE, SIG_IGN);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // setsid makes the child a session leader without a controlling terminal, which TIOCSCTTY
    // needs before it can take one.
    if (plan.controlling_terminal >= 0 &&
        (::setsid() < 0 || ::ioctl(plan.controlling_terminal, TIOCSCTTY, 0) != 0)) {
      ::_exit(126);
    }
    // The child keeps the read end of input and the write ends of the outputs; the other ends go
    // in the unused list.
    if (!arrange_standard_descriptors(plan, {in[0], out[1], err[1]}, {in[1], out[0], err[0]})) {
      ::_exit(126);
    }
    // _exit rather than exit, so stdio buffers copied from the parent are not flushed a second
    // time.
    body();
    ::_exit(0);
  }
  // Without these closes the parent would hold the child's ends itself, and its reads would never
  // see end of file.
  close_descriptor(in[0]);
  close_descriptor(out[1]);
  close_descriptor(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

child_process::~child_process() {
  // Only a child not yet reaped is killed, so a pid already reused by another process is never
  // signalled.
  if (pid_ > 0 && !outcome_) {
    kill(SIGKILL);
    wait();
  }
  close_in();
  close_out();
  close_err();
}

void child_process::close_in() {
  close_descriptor(in_);
}
void child_process::close_out() {
  close_descriptor(out_);
}
void child_process::close_err() {
  close_descriptor(err_);
}

exchange_end child_process::exchange(const exchange_plan& plan) {
  bool feeding = plan.input && in_ >= 0;
  // Non-blocking, so a write into a full pipe returns short or EAGAIN instead of stopping the loop
  // while the child waits for its output to be drained.
  if (feeding) ::fcntl(in_, F_SETFL, ::fcntl(in_, F_GETFL) | O_NONBLOCK);
  std::string piece;
  std::size_t fed = 0;
  auto next_tick = test_clock::now();
  std::vector<char> buffer(1 << 16);
  for (;;) {
    if (plan.done && plan.done()) return exchange_end::done;
    if (plan.tick && test_clock::now() >= next_tick) {
      plan.tick();
      next_tick = test_clock::now() + std::chrono::milliseconds(plan.tick_interval_ms);
    }
    // A new piece is asked for only when the last one is fully written; true with an empty piece
    // is then not polled, and the source is asked again next round.
    if (feeding && fed == piece.size()) {
      piece.clear();
      fed = 0;
      if (!plan.input(piece)) {
        close_in();
        feeding = false;
      }
    }
    if (out_ < 0 && err_ < 0 && !feeding) return exchange_end::outputs_closed;
    pollfd fds[3];
    std::size_t n = 0;
    if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
    if (feeding && !piece.empty()) fds[n++] = {in_, POLLOUT, 0};
    // Only when both outputs are closed and the source has nothing yet; this spins until the
    // source gives bytes or ends.
    if (n == 0) continue;  // a source with nothing yet: ask it again
    // With a tick, poll wakes no later than the next tick, so ticks stay on time between outputs.
    const auto until = plan.tick ? std::min(plan.deadline, next_tick) : plan.deadline;
    const int ready = poll_until(fds, n, until);
    if (ready < 0) throw std::runtime_error("poll failed");
    // A timeout is either the deadline or only the next tick; only the first ends the exchange.
    if (ready == 0) {
      if (test_clock::now() >= plan.deadline) return exchange_end::deadline;
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_) {
        const ssize_t w = ::write(in_, piece.data() + fed, piece.size() - fed);
        if (w > 0) {
          fed += std::size_t(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
          close_in();  // the child stopped reading
          feeding = false;
        }
        continue;
      }
      const bool is_out = fds[i].fd == out_;
      // A hang-up also wakes poll; the read then returns 0 and the output is closed.
      const ssize_t r = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (r > 0) {
        const output_sink& sink = is_out ? plan.out : plan.err;
        if (sink) sink(std::string_view(buffer.data(), std::size_t(r)));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        is_out ? close_out() : close_err();
      }
    }
  }
}

std::size_t child_process::unread_input() const {
  int unread = 0;
  // Reads the count of bytes still in the pipe; throws when input is not piped or already closed.
  if (in_ < 0 || ::ioctl(in_, FIONREAD, &unread) != 0) throw std::runtime_error("FIONREAD failed");
  return std::size_t(unread);
}

void child_process::kill(int signal_number) {
  if (pid_ > 0 && !outcome_) ::kill(pid_, signal_number);
}

exit_outcome child_process::wait() {
  // Reaps only once; later calls return the stored outcome.
  if (!outcome_) outcome_ = wait_for_child(pid_);
  return *outcome_;
}

std::optional<exit_outcome> child_process::try_wait() {
  if (outcome_) return outcome_;
  int status = 0;
  pid_t done = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, leaving outcome_ empty.
  while ((done = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done == pid_) outcome_ = outcome_of(status);
  return outcome_;
}

namespace {

// Feeds `input` to the child, collects both outputs to their end, and waits.
child_result collect(child_process& child, const std::string& input) {
  child_result result;
  exchange_plan plan;
  plan.input = text_input(input);
  plan.out = append_to(result.out);
  plan.err = append_to(result.err);
  // No deadline and no done, so the exchange lasts until both outputs end.
  child.exchange(plan);
  child.close_in();
  const exit_outcome outcome = child.wait();
  result.exit_status = outcome.exit_status;
  result.signal_number = outcome.signal_number;
  return result;
}

}  // namespace

child_result run_in_child(const std::function<void()>& body, const std::string& input) {
  // The default plan makes all three descriptors pipes.
  child_process child(body);
  return collect(child, input);
}

child_result run_program(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& env, const stdio_plan& plan) {
  child_process child(program(argv, env), plan);
  return collect(child, input);
}

}  // namespace test_support
