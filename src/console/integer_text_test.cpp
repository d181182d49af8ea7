/*
 * Checks convert_integer_text against a table of accepted texts and their values, and against a
 * table of rejected texts and their READ error numbers. It then runs parse_integer_text in child
 * processes, because a rejected text ends the process. Those runs check that the READ report goes
 * to standard error, that standard output stays empty and that the exit status is 1. They also
 * check that an accepted text simply returns. The rejected table is shared, so the pure conversion
 * and the process-ending wrapper are held to the same error numbers.
 */
#include "console/integer_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/number_text_test_support.hpp"
#include "support/child_process.hpp"
#include "support/report_texts.hpp"

namespace console {
namespace {

using number_text_testing::bytes;
using test_support::read_error_report;

struct integer_case {
  std::string text;
  std::int32_t expected;
};

struct error_case {
  std::string text;
  int error;
};

// Renders a text for failure messages so that embedded NULs and 0x1A marks stay visible: byte 0x1A
// gives hex[1] and hex[10], written as \x1A.
std::string shown(const std::string& text) {
  std::string out;
  for (unsigned char byte : text) {
    if (byte < 0x20 || byte >= 0x7F) {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += char(byte);
    }
  }
  return "\"" + out + "\"";
}

TEST(IntegerText, AcceptedTextsGiveTheirValue) {
  // An empty text or a lone sign gives 0, because the digit loop never runs. In "36#ZZZZZZ" the
  // value is 36^6-1 = 2176782335, which is under 4294967295, so the pattern is kept and reads back
  // as a negative int. In "-#FFFFFFFF" the pattern 0xFFFFFFFF, negated unsigned, gives 1. In
  // "0#10" the radix 0 becomes sixteen.
  const integer_case cases[] = {
      {"0", 0},
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"007", 7},
      {"-5", -5},
      {"+5", 5},
      {"214748364", 214748364},
      {"2147483647", 2147483647},
      {"+2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"-2147483648", -2147483647 - 1},
      {std::string(300, '0') + "7", 7},
      {std::string("12\0"
                   "34",
                   5),
       12},
      {std::string("12\x1A"
                   "x.#",
                   6),
       12},
      {std::string("-\0"
                   "9",
                   3),
       0},
      {std::string("2147483647\0"
                   "9",
                   12),
       2147483647},
      {"#FF", 255},
      {"16#ff", 255},
      {"16#fF", 255},
      {"0#10", 16},
      {"#", 0},
      {"16#", 0},
      {"2#101", 5},
      {"8#17777777777", 2147483647},
      {"36#zz", 35 * 36 + 35},
      {"36#ZZZZZZ", 2176782335 - 4294967296},  // the 32-bit pattern
      {"#7FFFFFFF", 2147483647},
      {"#80000000", -2147483647 - 1},
      {"-#80000000", -2147483647 - 1},
      {"#FFFFFFFF", -1},
      {"-#FFFFFFFF", 1},
      {"2#11111111111111111111111111111111", -1},
      {"-16#1", -1},
      {"+16#10", 16},
      {"10#2147483647", 2147483647},
      {"-10#2147483647", -2147483647},
      {"16#000000000000FFFFFFFF", -1},
      {std::string("16#F\0"
                   "zz#",
                   8),
       15},
  };
  // The strings are built with explicit lengths, so embedded NULs are counted by size() and reach
  // the conversion.
  for (const integer_case& c : cases) {
    const integer_text_outcome outcome = convert_integer_text(bytes(c.text), c.text.size());
    EXPECT_EQ(outcome.error, 0) << shown(c.text);
    EXPECT_EQ(outcome.value, c.expected) << shown(c.text);
  }
}

// Built once and shared by both rejected-text tests. "-02147483648" is 12 bytes, so it misses the
// whole-form match and fails the decimal limit. In "16#1\x1A" the 0x1A is not a stop byte after
// "#". "999#1#" fails on its radix before the second "#" is seen.
const std::vector<error_case>& integer_errors() {
  static const std::vector<error_case> cases = {
      {"2147483648", 6100},
      {"+2147483648", 6100},
      {"-02147483648", 6100},
      {"-2147483649", 6100},
      {"21474836470", 6100},
      {"99999999999", 6100},
      {std::string("-2147483648\0", 12), 6100},
      {"99999999999#1", 6100},
      {"#100000000", 6100},
      {"2#100000000000000000000000000000000", 6100},
      {"10#2147483648", 6100},
      {"-10#2147483648", 6100},
      {"1.0", 6101},
      {"1e3", 6101},
      {"+-5", 6101},
      {"--5", 6101},
      {"5-", 6101},
      {"abc", 6101},
      {" 5", 6101},
      {"5 ", 6101},
      {"2#12", 6101},
      {"#G", 6101},
      {"10#A", 6101},
      {"16#-1", 6101},
      {"16#1 ", 6101},
      {"16#1\x1A", 6101},
      {"\xFF", 6101},
      {"16#1#2", 6302},
      {"#1#", 6302},
      {"##", 6302},
      {"37#1", 6303},
      {"1#0", 6303},
      {"37#", 6303},
      {"999#1#", 6303},
  };
  return cases;
}

// Only the error number is compared, since the value means something only when the error is 0.
TEST(IntegerText, RejectedTextsGiveTheirErrorNumber) {
  for (const error_case& c : integer_errors()) {
    const integer_text_outcome outcome = convert_integer_text(bytes(c.text), c.text.size());
    EXPECT_EQ(outcome.error, c.error) << shown(c.text);
  }
}

// Each case runs in its own child, because parse_integer_text ends the process on a rejected text.
TEST(IntegerText, RejectedTextsEndTheProcessWithAReadReport) {
  for (const error_case& c : integer_errors()) {
    const test_support::child_result result =
        test_support::run_in_child([&] { parse_integer_text(bytes(c.text), c.text.size()); });
    EXPECT_EQ(result.err, read_error_report(c.error)) << shown(c.text);
    EXPECT_EQ(result.out, "") << shown(c.text);
    EXPECT_EQ(result.exit_status, 1) << shown(c.text);
  }
}

// Exit status 7 proves that the call returned the most negative value, and it cannot be confused
// with the report's exit status of 1.
TEST(IntegerText, AcceptedTextReturnsWithoutAReport) {
  const std::string text = "-#80000000";
  const test_support::child_result result = test_support::run_in_child(
      [&] { std::exit(parse_integer_text(bytes(text), text.size()) == -2147483647 - 1 ? 7 : 8); });
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 7);
}

TEST(IntegerText, ReadsOnlyTheGivenLength) {
  // The value text sits in a larger buffer; bytes past its length are not
  // part of it.
  const std::string buffer = "-2147483648#1.x";
  // Ten bytes give "-214748364", which does not match the eleven-byte whole form, so it converts
  // normally.
  EXPECT_EQ(convert_integer_text(bytes(buffer), 10).value, -214748364);
  EXPECT_EQ(convert_integer_text(bytes(buffer), 10).error, 0);
  EXPECT_EQ(convert_integer_text(bytes(buffer), 0).value, 0);
  EXPECT_EQ(convert_integer_text(bytes(buffer), 0).error, 0);
  const std::string radix = "16#FF#";
  // Length 5 leaves out the second "#", which would otherwise raise 6302.
  EXPECT_EQ(convert_integer_text(bytes(radix), 5).value, 255);
  EXPECT_EQ(convert_integer_text(bytes(radix), 5).error, 0);
  // A text longer than the scanner's 260-byte value buffer is read whole.
  const std::vector<unsigned char> long_text = [] {
    std::vector<unsigned char> text(1000, '0');
    text.back() = '9';
    return text;
  }();
  EXPECT_EQ(convert_integer_text(long_text.data(), long_text.size()).value, 9);
}

}  // namespace
}  // namespace console
