#include "command_line/request_line.hpp"

#include <gtest/gtest.h>

#include <string>

namespace command_line {
namespace {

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
  for (const auto& c : cases) {
    const request_line read = read_request_line(c.line);
    ASSERT_EQ(read.kind, line_kind::request) << c.line << ": " << read.error;
    EXPECT_EQ(read.value.Nm, c.Nm) << c.line;
    EXPECT_EQ(read.value.b, c.b) << c.line;
  }
}

TEST(RequestLine, BlankAndCommentLinesAreNothing) {
  for (const char* line : {"", "   ", "\t", "\r", "# Nm b", "   # note", "#5 1"}) {
    const request_line read = read_request_line(line);
    EXPECT_EQ(read.kind, line_kind::nothing) << line;
    EXPECT_EQ(read.error, "") << line;
  }
}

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
  for (const auto& c : cases) {
    const request_line read = read_request_line(c.line);
    EXPECT_EQ(read.kind, line_kind::error) << c.line;
    EXPECT_EQ(read.error, c.error) << c.line;
  }
}

}  // namespace
}  // namespace command_line
