#include "command_line/argument_split.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_line {
namespace {

sorted_arguments sort(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "effect-limit");
  return sort_arguments(int(arguments.size()), arguments.data());
}

using strings = std::vector<std::string>;

TEST(ArgumentSplit, EverySpellingOfANegativeOrNonFiniteNumberIsAValue) {
  const sorted_arguments sorted =
      sort({"-inf", "-nan", "-Infinity", "-.5", "-1e3", "-1", "-0.5", "-", "-INF"});
  EXPECT_EQ(sorted.values,
            (strings{"-inf", "-nan", "-Infinity", "-.5", "-1e3", "-1", "-0.5", "-", "-INF"}));
  EXPECT_EQ(sorted.options, strings{"effect-limit"});
  EXPECT_EQ(sorted.error, "");
}

TEST(ArgumentSplit, BracketsAndEverythingAfterTheEndOfOptionsAreValues) {
  const sorted_arguments sorted = sort({"-c", "90%", "[]", "x", "--", "[5,1]", "-c", "--cl"});
  EXPECT_EQ(sorted.values, (strings{"[]", "x", "[5,1]", "-c", "--cl"}));
  EXPECT_EQ(sorted.options, (strings{"effect-limit", "-c", "90%"}));
}

TEST(ArgumentSplit, OptionValuesStayWithTheirOption) {
  const sorted_arguments sorted =
      sort({"-i", "-inf", "--cl", "-5", "-fcsv", "--column=Nm=n", "--digits", "3", "5", "1"});
  EXPECT_EQ(sorted.options, (strings{"effect-limit", "-i", "-inf", "--cl", "-5", "-fcsv",
                                     "--column=Nm=n", "--digits", "3"}));
  EXPECT_EQ(sorted.values, (strings{"5", "1"}));
}

TEST(ArgumentSplit, FlagsTakeNoValue) {
  EXPECT_EQ(sort({"--help=x"}).error, "the option '--help' takes no value");
  EXPECT_EQ(sort({"--legacy=1", "5", "1"}).error, "the option '--legacy' takes no value");
  EXPECT_EQ(sort({"--cl=90%"}).error, "");
}

}  // namespace
}  // namespace command_line
