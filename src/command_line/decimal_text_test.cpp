/*
 * Checks that split_decimal accepts only a text that is one whole decimal number. Also checks that
 * it keeps fraction zeros and the exponent's sign exactly as written.
 */
#include "command_line/decimal_text.hpp"

#include <gtest/gtest.h>

namespace command_line {
namespace {

TEST(DecimalText, WholeTextMustBeOneNumber) {
  for (const char* text : {"0", "+1", "-1", "1.", ".1", "1.5", "1e5", "1E-5", "1.e+5", ".5e0"}) {
    EXPECT_TRUE(split_decimal(text).has_value()) << text;
  }
  for (const char* text : {"",    "+",  "-",  ".",   "e5",  ".e5", "1e",  "1e+",   "1.5.", "1..5",
                           "++1", " 1", "1 ", "1,5", "inf", "nan", "0x1", "1e5.0", "1d5",  "1f"}) {
    EXPECT_FALSE(split_decimal(text).has_value()) << text;
  }
}

TEST(DecimalText, Parts) {
  const auto parts = split_decimal("-12.340e+5");
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->sign, '-');
  EXPECT_EQ(parts->integer_digits, "12");
  EXPECT_EQ(parts->fraction_digits, "340");
  EXPECT_TRUE(parts->has_point);
  EXPECT_EQ(parts->exponent, "+5");
  EXPECT_FALSE(is_zero(*parts));
  // is_zero looks only at the digits, so the sign and the exponent do not matter.
  EXPECT_TRUE(is_zero(*split_decimal("-000.00e7")));
}

}  // namespace
}  // namespace command_line
