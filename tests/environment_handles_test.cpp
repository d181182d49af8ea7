// The calculator started in hostile surroundings: standard descriptors
// closed or pointing at devices that refuse the transfer, and environments
// without PATH or COMSPEC.  Every run still ends with status 1 and at most
// one report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "expected_output.hpp"
#include "robustness_report.hpp"
#include "support/child_process.hpp"
#include "support/pty_session.hpp"

extern char** environ;

namespace {

// What one standard descriptor of the child is.
struct handle {
  enum kind_t { pipe, closed, path } kind = pipe;
  const char* file = nullptr;  ///< for `path`: opened read-only (fd 0) or write-only
};

constexpr handle piped{};
constexpr handle closed{handle::closed, nullptr};
constexpr handle at(const char* file) {
  return {handle::path, file};
}

struct run_result {
  std::string out, err;
  int exit_status = -1;
  int signal_number = 0;
};

// Runs the calculator with descriptors 0, 1 and 2 arranged as given; piped
// ones carry `input` or are collected.
run_result run_with(handle in, handle out, handle err, const std::string& input = "",
                    const std::vector<std::string>& env = {}) {
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if ((in.kind == handle::pipe && ::pipe2(in_pipe, O_CLOEXEC) != 0) ||
      (out.kind == handle::pipe && ::pipe2(out_pipe, O_CLOEXEC) != 0) ||
      (err.kind == handle::pipe && ::pipe2(err_pipe, O_CLOEXEC) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<char*> envp = test_support::exec_vector(env);
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const handle handles[3] = {in, out, err};
    const int pipe_ends[3] = {in_pipe[0], out_pipe[1], err_pipe[1]};
    // Open every file first: a descriptor closed below must stay closed.
    int opened[3] = {-1, -1, -1};
    for (int fd = 0; fd < 3; ++fd) {
      if (handles[fd].kind == handle::path) {
        opened[fd] = ::open(handles[fd].file, (fd == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        if (opened[fd] < 0) ::_exit(126);
      }
    }
    for (int fd = 0; fd < 3; ++fd) {
      if (handles[fd].kind == handle::pipe) ::dup2(pipe_ends[fd], fd);
      if (handles[fd].kind == handle::path) ::dup2(opened[fd], fd);
    }
    for (int fd = 0; fd < 3; ++fd) {
      if (handles[fd].kind == handle::closed) ::close(fd);
    }
    char* argv[] = {const_cast<char*>(EFFECT_LIMIT_BINARY), nullptr};
    ::execve(argv[0], argv, env.empty() ? environ : envp.data());
    ::_exit(127);
  }
  for (int* p : {in_pipe, out_pipe, err_pipe}) {
    if (p[0] >= 0 && p == in_pipe) ::close(p[0]);
    if (p[1] >= 0 && p != in_pipe) ::close(p[1]);
  }
  if (in_pipe[1] >= 0) {
    std::size_t fed = 0;
    while (fed < input.size()) {
      const ssize_t w = ::write(in_pipe[1], input.data() + fed, input.size() - fed);
      if (w <= 0) break;
      fed += std::size_t(w);
    }
    ::close(in_pipe[1]);
  }
  run_result result;
  int fds[2] = {out_pipe[0], err_pipe[0]};
  char buffer[4096];
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd polled[2];
    nfds_t n = 0;
    for (int fd : fds) {
      if (fd >= 0) polled[n++] = {fd, POLLIN, 0};
    }
    if (::poll(polled, n, 20000) <= 0) break;
    for (nfds_t i = 0; i < n; ++i) {
      if (polled[i].revents == 0) continue;
      const ssize_t r = ::read(polled[i].fd, buffer, sizeof buffer);
      const bool is_out = polled[i].fd == fds[0];
      if (r > 0) {
        (is_out ? result.out : result.err).append(buffer, std::size_t(r));
      } else {
        ::close(polled[i].fd);
        fds[is_out ? 0 : 1] = -1;
      }
    }
  }
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  const test_support::exit_outcome outcome = test_support::wait_for_child(pid);
  result.exit_status = outcome.exit_status;
  result.signal_number = outcome.signal_number;
  return result;
}

std::string read_report(int number, const std::string& message) {
  return "\r\nrun-time error F" + std::to_string(number) + ": READ(CON)\r\n- " + message + "\r\n";
}

const std::string one_request_output = expected::banner() + expected::prompt +
                                       expected::results(" ", "5.873833", "8.275783", "9.675424") +
                                       expected::prompt + "\r\n";

TEST(HostileStandardInput, ClosedStandardInputIsTheReadFailure6500) {
  const auto result = run_with(closed, piped, piped);
  EXPECT_EQ(result.out, expected::banner() + expected::prompt + "\r\n");
  EXPECT_EQ(result.err, read_report(6500, "standard input cannot be read"));
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardInput, UnreadableStandardInputIsTheReadFailure6500) {
  // A directory opens but every read of it fails.
  const auto result = run_with(at("/"), piped, piped);
  EXPECT_EQ(result.err, read_report(6500, "standard input cannot be read"));
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardInput, EmptyDeviceIsTheEndOfInput) {
  const auto result = run_with(at("/dev/null"), piped, piped);
  EXPECT_EQ(result.out, expected::banner() + expected::prompt + "\r\n");
  EXPECT_EQ(result.err, expected::end_of_input_report());
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardOutput, ClosedStandardOutputLosesTheOutputAndReadsOn) {
  // A write that fails for any reason but a full device or a refusal loses
  // its bytes; the dialogue goes on to the end of its input.
  const auto result = run_with(piped, closed, piped, "5 1\n10 3\n");
  EXPECT_EQ(result.err, expected::end_of_input_report());
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardOutput, FullDeviceEndsTheFirstOutputWithTheWriteFailure6422) {
  const auto result = run_with(piped, at("/dev/full"), piped, "5 1\n");
  EXPECT_EQ(
      result.err,
      "\r\nrun-time error F6422: WRITE(CON)\r\n- write failed: no space left on the device\r\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardError, ClosedStandardErrorLosesTheReportButNotTheStatus) {
  const auto result = run_with(piped, piped, closed, "5 1\n");
  EXPECT_EQ(result.out, one_request_output);
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardError, FullStandardErrorLosesTheReportButNotTheStatus) {
  const auto result = run_with(piped, piped, at("/dev/full"), "5 1\n");
  EXPECT_EQ(result.out, one_request_output);
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardHandles, AllThreeClosedStillEndsWithStatus1) {
  const auto result = run_with(closed, closed, closed);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.signal_number, 0);
}

TEST(HostileStandardHandles, FullOutputAndClosedErrorStillEndWithStatus1) {
  const auto result = run_with(piped, at("/dev/full"), closed, "5 1\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.signal_number, 0);
}

TEST(HostileEnvironment, EmptyEnvironmentRunsTheDialogue) {
  // No PATH, no COMSPEC, no HOME, no TERM: the dialogue needs none of them.
  const auto result = run_with(piped, piped, piped, "5 1\n", {"EFFECT_LIMIT_TEST=1"});
  EXPECT_EQ(result.out, one_request_output);
  EXPECT_EQ(result.err, expected::end_of_input_report());
  EXPECT_EQ(result.exit_status, 1);
}

// A request whose three searches each pause once ("too many bisections");
// each search takes several seconds, so the tests wait generously and end
// the run with Ctrl-C after the second pause.
const std::string pausing_request = "800000 0\n";
const std::string pause_message = "too many bisections\r\n";
constexpr int search_time_limit_ms = 240000;

// At a terminal, the first pause of a request under environment `env` gets
// the reply `reply`; returns what the terminal shows between that reply and
// the second pause's message, which proves that the computation went on.
std::string terminal_output_of_reply(const std::vector<std::string>& env,
                                     const std::string& reply) {
  test_support::pty_session session({EFFECT_LIMIT_BINARY}, env);
  session.read_until("Nm, b : ");
  session.type(pausing_request);
  EXPECT_EQ(session.read_until(pause_message, search_time_limit_ms), pause_message);
  session.type(reply);
  std::string shown = session.read_until(pause_message, search_time_limit_ms);
  session.type("\x03");
  session.wait_for_exit();
  EXPECT_EQ(session.err(), "");
  EXPECT_EQ(session.signal_number(), SIGINT);
  return shown;
}

TEST(HostileEnvironment, PauseWithoutPathOrComspecRunsTheReplyWithBinSh) {
  EXPECT_EQ(terminal_output_of_reply({"EFFECT_LIMIT_TEST=1"}, "echo ran\n"),
            "ran\n" + pause_message);
}

TEST(HostileEnvironment, ComspecNamingAMissingProgramDropsTheReplySilently) {
  EXPECT_EQ(terminal_output_of_reply({"COMSPEC=/nonexistent/interpreter", "PATH=/usr/bin:/bin"},
                                     "echo ran\n"),
            pause_message);
}

}  // namespace
