// Pauses of the root search: a request whose searches run out of halvings
// stops three times with "too many bisections" before its results.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "expected_output.hpp"
#include "support/child_process.hpp"
#include "support/pty_session.hpp"

namespace {

using test_support::pty_session;

// With no background, a bracket above about 1.1e6 can never meet the
// tolerance in 40 halvings: every search of this request pauses.
const std::string pausing_request = "800000 0\n";
const std::string pause_message = "too many bisections\r\n";

// A temporary directory holding a stand-in command interpreter that records
// the arguments it was started with.
class recording_interpreter {
 public:
  recording_interpreter() {
    char pattern[] = "/tmp/effect-limit-pause-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    script_ = dir_ + "/interpreter";
    record_ = dir_ + "/record";
    std::ofstream(script_) << "#!/bin/sh\n"
                           << "for a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done >> " << record_
                           << "\nprintf '\\n' >> " << record_ << "\n";
    ::chmod(script_.c_str(), 0755);
  }
  ~recording_interpreter() {
    ::unlink(script_.c_str());
    ::unlink(record_.c_str());
    ::rmdir(dir_.c_str());
  }
  const std::string& script() const { return script_; }
  std::string record() const {
    std::ifstream in(record_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> environment() const {
    return {"COMSPEC=" + script_, "PATH=/usr/bin:/bin"};
  }
  /// COMSPEC names the interpreter without a directory; PATH finds it last.
  std::vector<std::string> environment_through_path() const {
    return {"COMSPEC=interpreter", "PATH=/nonexistent:/usr/bin:/bin:" + dir_};
  }

 private:
  std::string dir_, script_, record_;
};

TEST(PauseThroughPipes, MessagesStandBeforeTheResultsAndTheNextRequestIsStillRead) {
  const auto result = test_support::run_program({EFFECT_LIMIT_BINARY}, pausing_request + "0 0\n");
  const std::string out = result.out;
  // The first pause ends the prompt's line; every later one writes a line end
  // again, because the prompt's line stays open on the output unit.
  const std::string pauses =
      "\r\n" + pause_message + "\r\n" + pause_message + "\r\n" + pause_message;
  const std::string head = expected::banner() + expected::prompt + pauses + " " + expected::label68;
  ASSERT_GE(out.size(), head.size());
  EXPECT_EQ(out.substr(0, head.size()), head);
  const std::string tail = expected::prompt +
                           expected::results(" ", "1.147907", "2.302585", "3.090043") +
                           expected::prompt + "\r\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(result.err, expected::end_of_input_report());
  EXPECT_EQ(result.exit_status, 1);
}

// The calculator at a terminal, stopped at the first of the pausing
// request's three pauses, with the recording interpreter as its COMSPEC.
class PauseAtATerminal : public ::testing::Test {
 protected:
  void SetUp() override { start(interpreter_.environment()); }

  // Starts the calculator afresh with `environment` and types the request.
  void start(const std::vector<std::string>& environment) {
    session_ =
        std::make_unique<pty_session>(std::vector<std::string>{EFFECT_LIMIT_BINARY}, environment);
    session_->read_until("Nm, b : ");
    session_->type(pausing_request);
    ASSERT_EQ(session_->read_until(pause_message), pause_message);
  }

  // Answers a pause with `line`; returns what comes up to the next stop:
  // the next pause, or after the last one the prompt.
  std::string reply(const std::string& line, const std::string& until = pause_message) {
    session_->type(line + "\n");
    return session_->read_until(until);
  }

  // Answers the last pause with an empty reply: the results of the pausing
  // request follow, then the next request is answered as any other.
  void expect_results_and_next_request() {
    const std::string results = reply("", "Nm, b : ");
    EXPECT_EQ(results.substr(0, expected::label68.size()), expected::label68);
    session_->type("0 0\n");
    EXPECT_EQ(session_->read_until("Nm, b : "),
              expected::results("", "1.147907", "2.302585", "3.090043") + expected::prompt);
  }

  // The record of a run of the interpreter with `command`.
  std::string run_of(const std::string& command) const {
    return "[" + interpreter_.script() + "][-c][" + command + "]\n";
  }

  recording_interpreter interpreter_;
  std::unique_ptr<pty_session> session_;
};

TEST_F(PauseAtATerminal, RepliesAreRunAsCommandsOnlyWhenTheyHaveTwoCharacters) {
  EXPECT_EQ(reply("x"), pause_message);  // one character: nothing runs
  // Trailing blanks and tab go, leading blanks stay.
  EXPECT_EQ(reply("  dir  \t"), pause_message);
  session_->type("ok\n");
  EXPECT_EQ(session_->read_until("Nm, b : ").substr(0, expected::label68.size()),
            expected::label68);
  EXPECT_EQ(interpreter_.record(), run_of("  dir") + run_of("ok"));
  session_->type("0 0\n");
  EXPECT_EQ(session_->read_until("Nm, b : "),
            expected::results("", "1.147907", "2.302585", "3.090043") + expected::prompt);
}

TEST_F(PauseAtATerminal, OverlongReplyRunsNothingAndLeavesNothingForTheDialogue) {
  // 200 characters that would also be a valid request if they leaked.
  reply("5 1" + std::string(197, ' '));
  reply("");
  expect_results_and_next_request();
  EXPECT_EQ(interpreter_.record(), "");
}

TEST_F(PauseAtATerminal, ReplyOf126CharactersRunsAndOneOf127RunsNothing) {
  const std::string longest = std::string(125, 'r') + "s";
  ASSERT_EQ(longest.size(), 126u);
  reply(longest);
  // One character more, and it would be a request of its own if it leaked.
  const std::string too_long = "5 1" + std::string(123, ' ') + "9";
  ASSERT_EQ(too_long.size(), 127u);
  reply(too_long);
  expect_results_and_next_request();
  EXPECT_EQ(interpreter_.record(), run_of(longest));
}

TEST_F(PauseAtATerminal, ComspecWithoutASlashIsFoundThroughPath) {
  start(interpreter_.environment_through_path());
  reply("echo found");
  reply("");
  expect_results_and_next_request();
  // The script runs from where PATH found it.
  EXPECT_EQ(interpreter_.record(), run_of("echo found"));
}

TEST(ConsoleInterrupt, CtrlCAtThePromptEndsTheProcessWithoutAnotherByte) {
  pty_session session({EFFECT_LIMIT_BINARY});
  session.read_until("Nm, b : ");
  session.type("\x03");
  EXPECT_EQ(session.wait_for_exit(), "");
  EXPECT_EQ(session.err(), "");
  EXPECT_EQ(session.signal_number(), SIGINT);
}

TEST(ConsoleInterrupt, CtrlCDuringALongComputationEndsItAtOnce) {
  pty_session session({EFFECT_LIMIT_BINARY});
  session.read_until("Nm, b : ");
  // About a tenth of a second of computation; the interrupt comes while it
  // runs, before any result.
  session.type("60000000 0\n");
  EXPECT_EQ(session.read_for(10), "");
  session.type("\x03");
  EXPECT_EQ(session.wait_for_exit(5000), "");
  EXPECT_EQ(session.err(), "");
  EXPECT_EQ(session.signal_number(), SIGINT);
}

}  // namespace
