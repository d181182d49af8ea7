/*
 * Tests read_terminal_chunk against a pseudo-terminal by typing text, then reading it back into
 * buffers of a chosen size. The fixture keeps one terminal_line across calls, so the part of a
 * line left over after one chunks call is handed out by the next call.
 */
#include "platform/terminal_input.hpp"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/pseudo_terminal.hpp"

namespace platform {
namespace {

class TerminalInput : public ::testing::Test {
 protected:
  // The chunks of successive reads of at most `capacity` bytes, until one
  // ends in LF or `reads` reads have been made.
  std::vector<std::string> chunks(std::size_t capacity, int reads = 100) {
    std::vector<std::string> got;
    std::vector<unsigned char> buffer(capacity);
    for (int i = 0; i < reads; ++i) {
      const read_result r = read_terminal_chunk(line_, terminal_.slave(), buffer.data(), capacity);
      if (r.count <= 0) break;
      got.emplace_back(reinterpret_cast<const char*>(buffer.data()), std::size_t(r.count));
      // A chunk ending in LF completes one line, so the loop stops here. Whatever was typed after
      // it stays for the next chunks call.
      if (got.back().back() == '\n') break;
    }
    return got;
  }

  test_support::pseudo_terminal terminal_{test_support::terminal_signals::off};
  terminal_line line_;
};

TEST_F(TerminalInput, TypedLineEndsInCarriageReturnLineFeed) {
  terminal_.type("5 3\n");
  EXPECT_EQ(chunks(132), std::vector<std::string>{"5 3\r\n"});
}

TEST_F(TerminalInput, LineOf130CharactersFillsOneChunk) {
  terminal_.type(std::string(130, 'x') + "\n");
  EXPECT_EQ(chunks(132), std::vector<std::string>{std::string(130, 'x') + "\r\n"});
}

TEST_F(TerminalInput, LongerLineIsHandedOutOverSeveralReads) {
  terminal_.type(std::string(131, 'x') + "\n" + std::string(300, 'y') + "\n");
  // The 131 x's plus the CR fill all 132 bytes, so the LF has no room and arrives alone in the
  // next read.
  EXPECT_EQ(chunks(132), (std::vector<std::string>{std::string(131, 'x') + "\r", "\n"}));
  // The 300 y's come out as 132 + 132 + 36. The CR LF fits after the last 36.
  EXPECT_EQ(chunks(132), (std::vector<std::string>{std::string(132, 'y'), std::string(132, 'y'),
                                                   std::string(36, 'y') + "\r\n"}));
}

TEST_F(TerminalInput, LineEndSplitBetweenReads) {
  terminal_.type("abc\nd\n");
  // With a capacity of 2, the CR takes the last byte of the second read, so the LF comes alone in
  // the third.
  EXPECT_EQ(chunks(2), (std::vector<std::string>{"ab", "c\r", "\n"}));
  EXPECT_EQ(chunks(2), (std::vector<std::string>{"d\r", "\n"}));
}

TEST_F(TerminalInput, EndOfFileCharacterAtLineStartIsEndOfInput) {
  terminal_.type("\x04");
  unsigned char buffer[132];
  EXPECT_EQ(read_terminal_chunk(line_, terminal_.slave(), buffer, sizeof buffer).count, 0);
}

TEST_F(TerminalInput, EndOfFileCharacterAfterTextDeliversTheTextAlone) {
  // The first end-of-file character delivers "ab" without a line end. The second one starts a new
  // line, so that read gives 0.
  terminal_.type("ab\x04\x04");
  unsigned char buffer[132];
  const read_result first = read_terminal_chunk(line_, terminal_.slave(), buffer, sizeof buffer);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), std::size_t(first.count)), "ab");
  EXPECT_EQ(read_terminal_chunk(line_, terminal_.slave(), buffer, sizeof buffer).count, 0);
}

TEST_F(TerminalInput, SeveralLinesInOneReadAreHandedOutOneAtATime) {
  termios mode{};
  ASSERT_EQ(::tcgetattr(terminal_.slave(), &mode), 0);
  // Outside canonical mode with VMIN 1, one read can return both lines. The function must then
  // stop at the first LF and keep "3 4\n" in line_.
  mode.c_lflag &= ~tcflag_t(ICANON);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ASSERT_EQ(::tcsetattr(terminal_.slave(), TCSANOW, &mode), 0);
  terminal_.type("1 2\n3 4\n");
  ::usleep(100000);  // let both lines reach the slave before the first read
  EXPECT_EQ(chunks(132), std::vector<std::string>{"1 2\r\n"});
  EXPECT_EQ(chunks(132), std::vector<std::string>{"3 4\r\n"});
}

TEST_F(TerminalInput, FailedReadIsReported) {
  unsigned char buffer[16];
  // A read on descriptor -1 fails. Since its count is not positive, the function returns that
  // result unchanged.
  const read_result r = read_terminal_chunk(line_, -1, buffer, sizeof buffer);
  EXPECT_EQ(r.count, -1);
  EXPECT_NE(r.error, 0);
}

}  // namespace
}  // namespace platform
