// The whole calculator at a terminal: standard input and output are one
// pseudo-terminal, so a single console unit serves both directions.
#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "support/pty_session.hpp"

namespace {

using test_support::pty_session;

TEST(DialogueAtATerminal, FirstRequestWritesExactlyTheBannerPromptAndResults) {
  pty_session session({EFFECT_LIMIT_BINARY});
  const std::string opening = session.read_until("Nm, b : ");
  EXPECT_EQ(opening, expected::banner() + expected::prompt);
  session.type("0 0\n");
  // The typed line's own Enter moved the cursor: the results owe no line end.
  const std::string answer = session.read_until("Nm, b : ");
  const std::string results = expected::results("", "1.147907", "2.302585", "3.090043");
  EXPECT_EQ(answer, results + expected::prompt);

  session.type("1 0\n");
  EXPECT_EQ(session.read_until("Nm, b : "),
            expected::results("", "2.359784", "3.889720", "4.857821") + expected::prompt);

  session.type("\x04");  // Ctrl-D at the start of a line: the end of the input
  EXPECT_EQ(session.wait_for_exit(), "\r\n");
  EXPECT_EQ(session.err(), expected::end_of_input_report());
  EXPECT_EQ(session.exit_status(), 1);
}

TEST(DialogueAtATerminal, TypedLinesOfUpTo130CharactersAreAccepted) {
  pty_session session({EFFECT_LIMIT_BINARY});
  session.read_until("Nm, b : ");
  const std::string line130 = "0" + std::string(127, ' ') + "0 ";
  ASSERT_EQ(line130.size(), 130u);
  session.type(line130 + "\n");
  EXPECT_EQ(session.read_until("Nm, b : "),
            expected::results("", "1.147907", "2.302585", "3.090043") + expected::prompt);

  const std::string line131 = line130 + " ";
  session.type(line131 + "\n");
  EXPECT_EQ(session.wait_for_exit(), "\r\n");
  EXPECT_EQ(session.err(),
            "\r\nrun-time error F6407: READ(CON)\r\n- input line longer than 130 characters\r\n");
  EXPECT_EQ(session.exit_status(), 1);
}

}  // namespace
