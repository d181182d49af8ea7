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

// Every M report's word: the floating-point exceptions.  6100 stands for a
// kind the trap does not know, which has no word.
constexpr literal_message math_report_words[] = {
    {6100, ""},         {6101, "invalid"},   {6102, "denormal"}, {6103, "divide by zero"},
    {6104, "overflow"}, {6105, "underflow"}, {6106, "inexact"},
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
  EXPECT_EQ(std::string(math_report_word(6201)), "");
  EXPECT_EQ(std::string(run_time_message(6024)), "");
  EXPECT_EQ(std::string(math_report_word(6501)), "");
  EXPECT_EQ(std::string(start_up_message(6501)), "");
  EXPECT_EQ(std::string(run_time_message(6602)), "");
}

}  // namespace
}  // namespace runtime
