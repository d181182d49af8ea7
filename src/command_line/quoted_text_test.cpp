#include "command_line/quoted_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace command_line {
namespace {

TEST(QuotedText, ControlBytesAreEscaped) {
  EXPECT_EQ(quoted_text("5 1"), "'5 1'");
  EXPECT_EQ(quoted_text(""), "''");
  EXPECT_EQ(quoted_text(std::string("a\0b", 3)), "'a\\x00b'");
  EXPECT_EQ(quoted_text("\t\x1b[2J\x7f\r\n"), "'\\t\\x1b[2J\\x7f\\r\\n'");
  EXPECT_EQ(quoted_text("caf\xc3\xa9"), "'caf\xc3\xa9'");
}

TEST(QuotedText, InvisibleCharactersAreNamed) {
  // The byte-order mark, a no-break space, a narrow no-break space (a
  // thousands separator), a zero-width space, a C1 control (CSI).
  EXPECT_EQ(quoted_text("\xEF\xBB\xBFNm"), "'<U+FEFF>Nm'");
  EXPECT_EQ(quoted_text("1\xC2\xA0"
                        "000"),
            "'1<U+00A0>000'");
  EXPECT_EQ(quoted_text("1\xE2\x80\xAF"
                        "000"),
            "'1<U+202F>000'");
  EXPECT_EQ(quoted_text("a\xE2\x80\x8B"), "'a<U+200B>'");
  EXPECT_EQ(quoted_text("\xC2\x9B"
                        "2J"),
            "'<U+009B>2J'");
  // Bytes that are not UTF-8: a lone continuation, an overlong form, a
  // surrogate, a cut sequence.
  EXPECT_EQ(quoted_text("\x80\xC0\xAF\xED\xA0\x80\xE2\x82"),
            "'\\x80\\xc0\\xaf\\xed\\xa0\\x80\\xe2\\x82'");
  EXPECT_EQ(shown_name("a\nb\\c"), "a\\nb\\c");
  EXPECT_EQ(quoted_name(std::string(50, 'x')), "'" + std::string(50, 'x') + "'");
}

TEST(QuotedText, LongTextIsCutAtTheLimit) {
  const std::string forty(40, 'x');
  EXPECT_EQ(quoted_text(forty), "'" + forty + "'");
  EXPECT_EQ(quoted_text(forty + "y"), "'" + forty + "...'");
  // Never inside a character.
  EXPECT_EQ(quoted_text(std::string(39, 'x') + "\xC3\xA9z"),
            "'" + std::string(39, 'x') + "\xC3\xA9...'");
}

}  // namespace
}  // namespace command_line
