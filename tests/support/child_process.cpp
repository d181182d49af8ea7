#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace test_support {
namespace {

struct pipe_pair {
  int read_end = -1;
  int write_end = -1;
};

pipe_pair make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {fds[0], fds[1]};
}

// Feeds `input` and drains both outputs concurrently so that neither side
// can block the other, then waits for the child.
child_result collect(pid_t pid, pipe_pair in, pipe_pair out, pipe_pair err,
                     const std::string& input) {
  ::close(in.read_end);
  ::close(out.write_end);
  ::close(err.write_end);
  child_result result;
  std::size_t fed = 0;
  int in_fd = in.write_end;
  if (input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  } else {
    ::fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  int out_fd = out.read_end, err_fd = err.read_end;
  char buffer[65536];
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        const ssize_t w = ::write(in_fd, input.data() + fed, input.size() - fed);
        if (w > 0) fed += static_cast<std::size_t>(w);
        if (w < 0 || fed == input.size()) {
          ::close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      const ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      if (r > 0) {
        (fds[i].fd == out_fd ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  const exit_outcome outcome = wait_for_child(pid);
  result.exit_status = outcome.exit_status;
  result.signal_number = outcome.signal_number;
  return result;
}

}  // namespace

std::vector<char*> exec_vector(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

exit_outcome wait_for_child(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  exit_outcome outcome;
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal_number = WTERMSIG(status);
  return outcome;
}

child_result run_in_child(const std::function<void()>& body, const std::string& input) {
  const pipe_pair in = make_pipe(), out = make_pipe(), err = make_pipe();
  ::signal(SIGPIPE, SIG_IGN);  // the parent must survive a child that stops reading
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(in.read_end, 0);
    ::dup2(out.write_end, 1);
    ::dup2(err.write_end, 2);
    // Keep only the standard descriptors: a body that reads its input to the
    // end must not hold the writing end of that input open itself.
    for (int fd :
         {in.read_end, in.write_end, out.read_end, out.write_end, err.read_end, err.write_end}) {
      if (fd > 2) ::close(fd);
    }
    body();
    ::_exit(0);
  }
  return collect(pid, in, out, err, input);
}

child_result run_program(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& env) {
  std::vector<char*> args = exec_vector(argv);
  std::vector<char*> envp = exec_vector(env);
  return run_in_child(
      [&] {
        ::execve(args[0], args.data(), env.empty() ? environ : envp.data());
        ::_exit(127);
      },
      input);
}

}  // namespace test_support
