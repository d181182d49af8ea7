// The calculator started in hostile surroundings: standard descriptors
// closed or pointing at devices that refuse the transfer, and environments
// without PATH or COMSPEC.  Every run still ends with status 1 and at most
// one report.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "expected_output.hpp"
#include "robustness_report.hpp"
#include "support/child_process.hpp"
#include "support/pty_session.hpp"
#include "support/report_texts.hpp"

namespace {

using test_support::closed_descriptor;
using test_support::opened_file;
using test_support::piped;
using test_support::stdio_handle;

// Runs the calculator with descriptors 0, 1 and 2 arranged as given; piped
// ones carry `input` or are collected.
test_support::child_result run_with(const stdio_handle& in, const stdio_handle& out,
                                    const stdio_handle& err, const std::string& input = "",
                                    const std::vector<std::string>& env = {}) {
  return test_support::run_program({EFFECT_LIMIT_BINARY}, input, env, {in, out, err});
}

const std::string one_request_output = expected::banner() + expected::prompt +
                                       expected::results(" ", "5.873833", "8.275783", "9.675424") +
                                       expected::prompt + "\r\n";

TEST(HostileStandardInput, ClosedStandardInputIsTheReadFailure6500) {
  const auto result = run_with(closed_descriptor(), piped(), piped());
  EXPECT_EQ(result.out, expected::banner() + expected::prompt + "\r\n");
  EXPECT_EQ(result.err, test_support::read_error_report(6500));
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardInput, UnreadableStandardInputIsTheReadFailure6500) {
  // A directory opens but every read of it fails.
  const auto result = run_with(opened_file("/"), piped(), piped());
  EXPECT_EQ(result.err, test_support::read_error_report(6500));
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardInput, EmptyDeviceIsTheEndOfInput) {
  const auto result = run_with(opened_file("/dev/null"), piped(), piped());
  EXPECT_EQ(result.out, expected::banner() + expected::prompt + "\r\n");
  EXPECT_EQ(result.err, expected::end_of_input_report());
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardOutput, ClosedStandardOutputLosesTheOutputAndReadsOn) {
  // A write that fails for any reason but a full device or a refusal loses
  // its bytes; the dialogue goes on to the end of its input.
  const auto result = run_with(piped(), closed_descriptor(), piped(), "5 1\n10 3\n");
  EXPECT_EQ(result.err, expected::end_of_input_report());
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardOutput, FullDeviceEndsTheFirstOutputWithTheWriteFailure6422) {
  const auto result = run_with(piped(), opened_file("/dev/full"), piped(), "5 1\n");
  EXPECT_EQ(
      result.err,
      "\r\nrun-time error F6422: WRITE(CON)\r\n- write failed: no space left on the device\r\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardOutput, RefusedWriteEndsTheFirstOutputWithTheWriteFailure6421) {
  // The kernel refuses every write to the user-ID map of a namespace whose
  // map is already set (the initial one always is) with EPERM, at any size
  // below a page; the file opens for writing for its owner.
  const auto result = run_with(piped(), opened_file("/proc/self/uid_map"), piped(), "5 1\n");
  EXPECT_EQ(result.err,
            "\r\nrun-time error F6421: WRITE(CON)\r\n- write refused: access denied\r\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardOutput, ReaderGoingAwayEndsTheProcessBySigpipeWithoutAReport) {
  test_support::child_process child(test_support::program({EFFECT_LIMIT_BINARY}));
  std::string out, err;
  test_support::exchange_plan until_prompt;
  until_prompt.out = test_support::append_to(out);
  until_prompt.err = test_support::append_to(err);
  until_prompt.done = [&] { return out.ends_with(expected::prompt); };
  until_prompt.deadline = test_support::deadline_in(10000);
  EXPECT_EQ(child.exchange(until_prompt), test_support::exchange_end::done);
  EXPECT_EQ(out, expected::banner() + expected::prompt);
  // The calculator waits for its request; its reader goes before it arrives.
  child.close_out();
  test_support::exchange_plan request;
  request.input = test_support::text_input("5 1\n");
  request.err = test_support::append_to(err);
  request.deadline = test_support::deadline_in(10000);
  EXPECT_EQ(child.exchange(request), test_support::exchange_end::outputs_closed);
  const test_support::exit_outcome outcome = child.wait();
  EXPECT_EQ(outcome.signal_number, SIGPIPE);
  EXPECT_EQ(err, "");
}

TEST(HostileStandardError, ClosedStandardErrorLosesTheReportButNotTheStatus) {
  const auto result = run_with(piped(), piped(), closed_descriptor(), "5 1\n");
  EXPECT_EQ(result.out, one_request_output);
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardError, FullStandardErrorLosesTheReportButNotTheStatus) {
  const auto result = run_with(piped(), piped(), opened_file("/dev/full"), "5 1\n");
  EXPECT_EQ(result.out, one_request_output);
  EXPECT_EQ(result.exit_status, 1);
}

TEST(HostileStandardHandles, AllThreeClosedStillEndsWithStatus1) {
  const auto result = run_with(closed_descriptor(), closed_descriptor(), closed_descriptor());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.signal_number, 0);
}

TEST(HostileStandardHandles, FullOutputAndClosedErrorStillEndWithStatus1) {
  const auto result = run_with(piped(), opened_file("/dev/full"), closed_descriptor(), "5 1\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.signal_number, 0);
}

TEST(HostileEnvironment, EmptyEnvironmentRunsTheDialogue) {
  // No PATH, no COMSPEC, no HOME, no TERM: the dialogue needs none of them.
  const auto result = run_with(piped(), piped(), piped(), "5 1\n", {"EFFECT_LIMIT_TEST=1"});
  EXPECT_EQ(result.out, one_request_output);
  EXPECT_EQ(result.err, expected::end_of_input_report());
  EXPECT_EQ(result.exit_status, 1);
}

// A request whose three searches each pause once ("too many bisections");
// the tests end the run with Ctrl-C after the second pause.  The whole
// request takes about 0.04 s in a release build; the time limit only stops
// a run that hangs, with room for the sanitizer build.
const std::string pausing_request = "800000 0\n";
const std::string pause_message = "too many bisections\r\n";
constexpr int search_time_limit_ms = 60000;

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
