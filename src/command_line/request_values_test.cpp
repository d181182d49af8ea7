/*
 * Table-driven checks of read_Nm and read_b: texts that must read to an exact value, and texts
 * whose error message must match word for word.
 */
#include "command_line/request_values.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace command_line {
namespace {

// Most of these fall outside the plain-digits path. For example, "21474836470e-1" gives digits
// 2147483647 once its trailing zero is dropped (scale -1 + 1 = 0), and "0e999999999999999999" has
// an exponent clamped to the bound but no nonzero digits, so it reads as 0.
TEST(RequestValues, NmIsExactlyAnInteger) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+7", 7},
      {"0007", 7},
      {"5.", 5},
      {"5.000", 5},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"12.5e1", 125},
      {"1250e-1", 125},
      {"0e999999999999999999", 0},
      {"2147483647", 2147483647},
      {"2.147483647e9", 2147483647},
      {"21474836470e-1", 2147483647},
  };
  for (const auto& c : cases) {
    const Nm_value Nm = read_Nm(c.text);
    EXPECT_EQ(Nm.error, "") << c.text;
    EXPECT_EQ(Nm.value, c.value) << c.text;
  }
}

// The error found first wins. "-1e-9" is negative before it is a fraction, and
// "1e-999999999999999999999" has its exponent clamped to -1e9, so it is not an integer. The last
// case expects the quoted text cut short and followed by "...".
TEST(RequestValues, NmErrors) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "Nm '' is not a number"},
      {"1e", "Nm '1e' is not a number"},
      {".", "Nm '.' is not a number"},
      {"5 ", "Nm '5 ' is not a number"},
      {"1,5", "Nm '1,5' is not a number"},
      {"inf", "Nm 'inf' is not a number"},
      {"0x10", "Nm '0x10' is not a number"},
      {"--1", "Nm '--1' is not a number"},
      {"-1e-9", "Nm '-1e-9' is negative"},
      {"1e-1", "Nm '1e-1' is not an integer"},
      {"1e-999999999999999999999", "Nm '1e-999999999999999999999' is not an integer"},
      {"2147483648", "Nm '2147483648' is larger than 2147483647"},
      {"2147483647.5", "Nm '2147483647.5' is not an integer"},
      {"99999999999", "Nm '99999999999' is larger than 2147483647"},
      {"1e999999999999999999999", "Nm '1e999999999999999999999' is larger than 2147483647"},
      {"12345678901234567890123456789012345678901234567890",
       "Nm '1234567890123456789012345678901234567890...' is larger than 2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_Nm(c.text).error, c.error) << c.text;
}

// The largest finite double and the smallest subnormal must read exactly. "-0.0" takes the signed
// path with its sign dropped, which is why signbit must stay false.
TEST(RequestValues, BIsTheNearestDouble) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0", 0.0},
      {"12", 12.0},
      {"1.2", 1.2},
      {".5", 0.5},
      {"-0.0", 0.0},
      {"2.5e-3", 2.5e-3},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
  };
  for (const auto& c : cases) {
    const b_value b = read_b(c.text);
    EXPECT_EQ(b.error, "") << c.text;
    EXPECT_EQ(b.value, c.value) << c.text;
    EXPECT_FALSE(std::signbit(b.value)) << c.text;
  }
}

// "NaN" and "infinity" do not start with a digit and fail split_decimal. A text that rounds above
// the largest double, or underflows to zero, is reported as out of range.
TEST(RequestValues, BErrors) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"-1", "b '-1' is negative"},
      {"1,5", "b '1,5' is not a number"},
      {"NaN", "b 'NaN' is not a number"},
      {"infinity", "b 'infinity' is not a number"},
      {"0x1", "b '0x1' is not a number"},
      {"1.7976931348623159e308", "b '1.7976931348623159e308' is out of range"},
      {"1e-400", "b '1e-400' is out of range"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_b(c.text).error, c.error) << c.text;
}

}  // namespace
}  // namespace command_line
