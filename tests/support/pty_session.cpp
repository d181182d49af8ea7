#include "support/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "support/child_process.hpp"

extern char** environ;

namespace test_support {

pty_session::pty_session(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string slave_name = ::ptsname(master_);
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  std::vector<char*> args = exec_vector(argv);
  std::vector<char*> envp = exec_vector(env);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setsid();
    const int slave = ::open(slave_name.c_str(), O_RDWR);
    if (slave < 0) ::_exit(126);
    ::ioctl(slave, TIOCSCTTY, 0);
    termios mode{};
    ::tcgetattr(slave, &mode);
    mode.c_lflag |= ICANON | ISIG;
    mode.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
    mode.c_oflag &= ~tcflag_t(OPOST);
    ::tcsetattr(slave, TCSANOW, &mode);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(err_pipe[1], 2);
    if (slave > 2) ::close(slave);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(args[0], args.data(), env.empty() ? environ : envp.data());
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  err_fd_ = err_pipe[0];
}

pty_session::~pty_session() {
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

void pty_session::type(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot type at the terminal");
    done += std::size_t(n);
  }
}

// Moves whatever is ready into the buffers; false once nothing more can come.
bool pty_session::pump(int timeout_ms) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  const int nfds = err_fd_ >= 0 ? 2 : 1;
  const int ready = ::poll(fds, nfds_t(nfds), timeout_ms);
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buffer[4096];
  bool alive = true;
  if (fds[0].revents != 0) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, std::size_t(n));
    } else {
      alive = false;  // EIO: the terminal has no process left on it
    }
  }
  if (nfds == 2 && fds[1].revents != 0) {
    const ssize_t n = ::read(err_fd_, buffer, sizeof buffer);
    if (n > 0) {
      err_.append(buffer, std::size_t(n));
    } else {
      ::close(err_fd_);
      err_fd_ = -1;
    }
  }
  return alive;
}

// Pumps output while `more` holds or `timeout_ms` passes; hands out what was read.
std::string pty_session::read_while(const std::function<bool(const std::string&)>& more,
                                    int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (more(pending_)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !pump(int(left.count()))) break;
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    pump(20);
  }
  exited_ = true;
  // Drain what the program wrote before it ended.
  for (int rounds = 0; rounds < 200; ++rounds) {
    const std::size_t before = pending_.size() + err_.size();
    const bool alive = pump(50);
    const bool quiet = pending_.size() + err_.size() == before;
    if (err_fd_ < 0 && (!alive || quiet)) break;
  }
  if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
  std::string out;
  out.swap(pending_);
  return out;
}

}  // namespace test_support
