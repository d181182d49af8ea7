#include "command_line/quoted_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace command_line {
namespace {

TEST(QuotedText, ControlBytesAreEscaped) {
  EXPECT_EQ(quoted_text("5 1"), "'5 1'");
  EXPECT_EQ(quoted_text(""), "''");
  EXPECT_EQ(quoted_text(std::string("a\0b", 3)), "'a\\x00b'");
  EXPECT_EQ(quoted_text("\t\x1b[2J\x7f"), "'\\x09\\x1b[2J\\x7f'");
  EXPECT_EQ(quoted_text("caf\xc3\xa9"), "'caf\xc3\xa9'");
}

TEST(QuotedText, LongTextIsCutAtTheLimit) {
  const std::string forty(40, 'x');
  EXPECT_EQ(quoted_text(forty), "'" + forty + "'");
  EXPECT_EQ(quoted_text(forty + "y"), "'" + forty + "...'");
}

}  // namespace
}  // namespace command_line
