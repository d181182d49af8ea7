#include "runtime/run_time_messages.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/report_texts.hpp"

namespace runtime {
namespace {

struct literal_message {
  int number;
  const char* text;
};

// Every M report's word: the floating-point exceptions, then the
// math-function error types.  6100 and 6200 stand for a kind or type the
// trap or the math functions do not know, which has no word.
constexpr literal_message math_report_words[] = {
    {6100, ""},         {6101, "invalid"},   {6102, "denormal"}, {6103, "divide by zero"},
    {6104, "overflow"}, {6105, "underflow"}, {6106, "inexact"},  {6200, ""},
    {6201, "DOMAIN"},   {6202, "SING"},      {6203, "OVERFLOW"}, {6204, "UNDERFLOW"},
    {6205, "TLOSS"},    {6206, "PLOSS"},
};

constexpr literal_message start_up_messages[] = {
    {6024, "not enough space for _onexit/atexit table"},
};

TEST(RunTimeMessages, EveryTextIsTheLiteralOne) {
  for (const test_support::literal_report_text& m : test_support::report_texts) {
    EXPECT_EQ(std::string(run_time_message(m.number)), m.text) << "F" << m.number;
  }
  for (const literal_message& m : math_report_words) {
    EXPECT_EQ(std::string(math_report_word(m.number)), m.text) << "M" << m.number;
  }
  for (const literal_message& m : start_up_messages) {
    EXPECT_EQ(std::string(start_up_message(m.number)), m.text) << "R" << m.number;
  }
}

TEST(RunTimeMessages, NumbersOfOneLetterOnlyHaveNoTextUnderAnother) {
  // F and M numbers overlap (6100 to 6104) but their texts do not.
  EXPECT_EQ(std::string(run_time_message(6105)), "");
  EXPECT_EQ(std::string(run_time_message(6201)), "");
  EXPECT_EQ(std::string(run_time_message(6024)), "");
  EXPECT_EQ(std::string(math_report_word(6501)), "");
  EXPECT_EQ(std::string(start_up_message(6501)), "");
  EXPECT_EQ(std::string(run_time_message(6602)), "");
}

TEST(RunTimeMessages, NamedNumbersAreTheReportedOnes) {
  const int named[] = {
      error_integer_range,     error_integer_character,   error_real_range,
      error_real_text,         error_single_range,        error_second_radix_mark,
      error_radix_range,       error_line_too_long,       error_write_refused,
      error_device_full,       error_input_unreadable,    error_end_of_input,
      error_zero_repeat_count, error_second_repeat_count, error_value_form,
      error_negative_count,    error_negative_background, error_no_memory,
  };
  ASSERT_EQ(std::size(named), std::size(test_support::report_texts));
  for (std::size_t i = 0; i < std::size(named); ++i) {
    EXPECT_EQ(named[i], test_support::report_texts[i].number) << i;
  }
  const int math_named[] = {
      error_floating_point_unclassified,
      error_floating_point_invalid,
      error_floating_point_denormal,
      error_floating_point_divide_by_zero,
      error_floating_point_overflow,
      error_floating_point_underflow,
      error_floating_point_inexact,
      error_math_unclassified,
      error_math_domain,
      error_math_sing,
      error_math_overflow,
      error_math_underflow,
      error_math_tloss,
      error_math_ploss,
  };
  ASSERT_EQ(std::size(math_named), std::size(math_report_words));
  for (std::size_t i = 0; i < std::size(math_named); ++i) {
    EXPECT_EQ(math_named[i], math_report_words[i].number) << i;
  }
  EXPECT_EQ(error_exit_table_full, start_up_messages[0].number);
}

}  // namespace
}  // namespace runtime
