// Pauses of the root search: a request whose searches run out of halvings
// stops three times with "too many bisections" before its results.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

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

TEST(PauseAtATerminal, RepliesAreRunAsCommandsOnlyWhenTheyHaveTwoCharacters) {
  recording_interpreter interpreter;
  pty_session session({EFFECT_LIMIT_BINARY}, interpreter.environment());
  session.read_until("Nm, b : ");
  session.type(pausing_request);
  EXPECT_EQ(session.read_until(pause_message), pause_message);
  session.type("x\n");  // one character: nothing runs
  EXPECT_EQ(session.read_until(pause_message), pause_message);
  session.type("  dir  \t\n");  // trailing blanks and tab go, leading blanks stay
  EXPECT_EQ(session.read_until(pause_message), pause_message);
  session.type("ok\n");
  const std::string results = session.read_until("Nm, b : ");
  EXPECT_EQ(results.substr(0, expected::label68.size()), expected::label68);
  EXPECT_EQ(interpreter.record(), "[" + interpreter.script() + "][-c][  dir]\n" + "[" +
                                      interpreter.script() + "][-c][ok]\n");
  session.type("0 0\n");
  EXPECT_EQ(session.read_until("Nm, b : "),
            expected::results("", "1.147907", "2.302585", "3.090043") + expected::prompt);
}

TEST(PauseAtATerminal, OverlongReplyRunsNothingAndLeavesNothingForTheDialogue) {
  recording_interpreter interpreter;
  pty_session session({EFFECT_LIMIT_BINARY}, interpreter.environment());
  session.read_until("Nm, b : ");
  session.type(pausing_request);
  session.read_until(pause_message);
  // 200 characters that would also be a valid request if they leaked.
  session.type("5 1" + std::string(197, ' ') + "\n");
  session.read_until(pause_message);
  session.type("\n");
  session.read_until(pause_message);
  session.type("\n");
  session.read_until("Nm, b : ");
  EXPECT_EQ(interpreter.record(), "");
  session.type("0 0\n");
  EXPECT_EQ(session.read_until("Nm, b : "),
            expected::results("", "1.147907", "2.302585", "3.090043") + expected::prompt);
}

TEST(PauseAtATerminal, ReplyOf126CharactersRunsAndOneOf127RunsNothing) {
  recording_interpreter interpreter;
  pty_session session({EFFECT_LIMIT_BINARY}, interpreter.environment());
  session.read_until("Nm, b : ");
  session.type(pausing_request);
  session.read_until(pause_message);
  const std::string longest = std::string(125, 'r') + "s";
  ASSERT_EQ(longest.size(), 126u);
  session.type(longest + "\n");
  session.read_until(pause_message);
  // One character more, and it would be a request of its own if it leaked.
  const std::string too_long = "5 1" + std::string(123, ' ') + "9";
  ASSERT_EQ(too_long.size(), 127u);
  session.type(too_long + "\n");
  session.read_until(pause_message);
  session.type("\n");
  session.read_until("Nm, b : ");
  EXPECT_EQ(interpreter.record(), "[" + interpreter.script() + "][-c][" + longest + "]\n");
  session.type("0 0\n");
  EXPECT_EQ(session.read_until("Nm, b : "),
            expected::results("", "1.147907", "2.302585", "3.090043") + expected::prompt);
}

TEST(PauseAtATerminal, ComspecWithoutASlashIsFoundThroughPath) {
  recording_interpreter interpreter;
  pty_session session({EFFECT_LIMIT_BINARY}, interpreter.environment_through_path());
  session.read_until("Nm, b : ");
  session.type(pausing_request);
  session.read_until(pause_message);
  session.type("echo found\n");
  session.read_until(pause_message);
  session.type("\n");
  session.read_until(pause_message);
  session.type("\n");
  EXPECT_EQ(session.read_until("Nm, b : ").substr(0, expected::label68.size()), expected::label68);
  // The script runs from where PATH found it.
  EXPECT_EQ(interpreter.record(), "[" + interpreter.script() + "][-c][echo found]\n");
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
