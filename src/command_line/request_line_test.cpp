/*
 * Checks read_request_line on accepted, blank and refused headerless lines, and
 * read_request_fields with a header naming every analysis column. Good lines are compared by their
 * Nm and b; refused lines by the exact message, so any change to a message's wording must be made
 * in these strings too. The analysis test covers a known b with b_sd, a sideband background, and
 * the first error each bad record gives.
 */
#include "command_line/request_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_line {
namespace {

// Nm accepts an integer-valued real, so "5.0" gives 5 and "1e3" gives 1000; a comma with or
// without blanks around it separates the two values.
TEST(RequestLine, GoodLinesGiveTheirValues) {
  const struct {
    const char* line;
    std::int64_t Nm;
    double b;
  } cases[] = {
      {"5 1", 5, 1.0},         {"5\t1", 5, 1.0},
      {"  5   1.2  ", 5, 1.2}, {"5,1", 5, 1.0},
      {"5, 1", 5, 1.0},        {"5 ,1", 5, 1.0},
      {"5 \t, \t1", 5, 1.0},   {"5 1 # a comment", 5, 1.0},
      {"5 1#", 5, 1.0},        {"5 1\r", 5, 1.0},
      {"0 0", 0, 0.0},         {"5.0 12", 5, 12.0},
      {"1e3 .5", 1000, 0.5},   {"2147483647 1e300", 2147483647, 1e300},
      {"+3 +0.25", 3, 0.25},
  };
  // ASSERT ends the test at the first line not read as a request, before its values are compared.
  for (const auto& c : cases) {
    const request_line read = read_request_line(c.line);
    ASSERT_EQ(read.kind, line_kind::request) << c.line << ": " << read.error;
    EXPECT_EQ(read.value.Nm, c.Nm) << c.line;
    EXPECT_EQ(read.value.b, c.b) << c.line;
  }
}

// Each gives kind nothing with no message: empty, blank, a lone CR, and comment-only lines.
TEST(RequestLine, BlankAndCommentLinesAreNothing) {
  for (const char* line : {"", "   ", "\t", "\r", "# Nm b", "   # note", "#5 1"}) {
    const request_line read = read_request_line(line);
    EXPECT_EQ(read.kind, line_kind::nothing) << line;
    EXPECT_EQ(read.error, "") << line;
  }
}

// "4 1,5" gets the decimal-point hint because the comma sits inside a number, while "4 1, 5" does
// not; the quoted text excludes the comment and the blanks around the content.
TEST(RequestLine, BadLinesGiveTheExactMessage) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"5", "expected 2 values (Nm b), found 1 in '5'"},
      {"5 1 2", "expected 2 values (Nm b), found 3 in '5 1 2'"},
      {"4 1,5", "expected 2 values (Nm b), found 3 in '4 1,5' (the decimal point is '.', not ',')"},
      {"4 1, 5", "expected 2 values (Nm b), found 3 in '4 1, 5'"},
      {"1 2 3 4 # x", "expected 2 values (Nm b), found 4 in '1 2 3 4'"},
      {"5,,1", "missing value next to a comma in '5,,1'"},
      {",5 1", "missing value next to a comma in ',5 1'"},
      {"5 1,", "missing value next to a comma in '5 1,'"},
      {"5 , ", "missing value next to a comma in '5 ,'"},
      {"-1 0", "Nm '-1' is negative"},
      {"2.5 0", "Nm '2.5' is not an integer"},
      {"5.0000000000000001 0", "Nm '5.0000000000000001' is not an integer"},
      {"2147483648 0", "Nm '2147483648' is larger than 2147483647"},
      {"1e10 0", "Nm '1e10' is larger than 2147483647"},
      {"x 0", "Nm 'x' is not a number"},
      {"nan 0", "Nm 'nan' is not a number"},
      {"5 -0.5", "b '-0.5' is negative"},
      {"5 nan", "b 'nan' is not a number"},
      {"5 inf", "b 'inf' is not a number"},
      {"5 0x1p3", "b '0x1p3' is not a number"},
      {"5 1e400", "b '1e400' is out of range"},
      {"5 1e-400", "b '1e-400' is out of range"},
      {"5 one", "b 'one' is not a number"},
      {"5 1\x01", "b '1\\x01' is not a number"},
  };
  // Both the kind and the whole message are compared.
  for (const auto& c : cases) {
    const request_line read = read_request_line(c.line);
    EXPECT_EQ(read.kind, line_kind::error) << c.line;
    EXPECT_EQ(read.error, c.error) << c.line;
  }
}

// A header with every analysis column: each field read into its value, an
// empty one left to the options' defaults.
TEST(RequestLine, AnalysisColumnsGiveTheirValues) {
  // Every default column is named, so each record below must have seven fields.
  const std::vector<std::string> names = {"Nm", "b", "b_sd", "eff", "eff_sd", "Noff", "tau"};
  const header_layout header = read_header(names, default_column_names(), {});
  ASSERT_EQ(header.error, "");
  // No text is passed, so the messages checked below quote only field values.
  const auto read = [&header](const std::vector<std::string>& fields) {
    return read_request_fields(fields, "", header.layout, field_reading{});
  };
  // b with b_sd is accepted; empty eff and eff_sd stay unset, and no sideband is given.
  const request_line known = read({"5", "3", "1", "", "", "", ""});
  ASSERT_EQ(known.kind, line_kind::request) << known.error;
  EXPECT_EQ(known.value.b, 3.0);
  EXPECT_EQ(known.more.b_sd, 1.0);
  EXPECT_FALSE(known.more.eff || known.more.eff_sd || known.more.sideband());

  // A blank b counts as empty, so the sideband alone gives the background.
  const request_line sideband = read({"12", " ", "", "0.8", "0.1", "20", "4"});
  ASSERT_EQ(sideband.kind, line_kind::request) << sideband.error;
  EXPECT_FALSE(sideband.has_b);
  EXPECT_EQ(sideband.more.Noff, 20);
  EXPECT_EQ(sideband.more.tau, 4.0);
  EXPECT_EQ(sideband.more.eff, 0.8);
  EXPECT_EQ(sideband.more.eff_sd, 0.1);

  // Each record's expected message is its first error; e.g. tau "2" with Noff empty gives the
  // sideband message, since no value failed to read.
  const struct {
    std::vector<std::string> fields;
    const char* error;
  } bad[] = {
      {{"5", "3", "-1", "", "", "", ""}, "b_sd '-1' is negative"},
      {{"5", "3", "", "-0", "", "", ""}, "eff '-0' is not positive"},
      {{"5", "3", "", "1", "x", "", ""}, "eff_sd 'x' is not a number"},
      {{"5", "", "", "", "", "1.5", "2"}, "Noff '1.5' is not an integer"},
      {{"5", "", "", "", "", "1", "0"}, "tau '0' is not positive"},
      {{"5", "", "", "", "", "", "2"}, "Noff is empty: a sideband is given by Noff and tau"},
      {{"5", "", "", "", "", "", ""}, "b is empty, and so is Noff"},
      {{"5", "1", "", "", "", "", "2"},
       "b '1' is given with a sideband: the background is b, or Noff and tau, not both"},
  };
  for (const auto& c : bad) {
    const request_line line = read(c.fields);
    EXPECT_EQ(line.kind, line_kind::error) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

}  // namespace
}  // namespace command_line
