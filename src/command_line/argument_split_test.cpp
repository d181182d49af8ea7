/*
 * Checks sort_arguments on small argument lists. The cases cover negative and non-finite numbers
 * as values, the end-of-options marker, values staying with their options, flags refusing '='
 * values, the lone dash, and long-option prefixes. sort() adds the program name in front, so each
 * case lists only its arguments, and every expected options list starts with that name.
 */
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
      sort({"-inf", "-nan", "-Infinity", "-.5", "-1e3", "-1", "-0.5", "-INF"});
  EXPECT_EQ(sorted.values,
            (strings{"-inf", "-nan", "-Infinity", "-.5", "-1e3", "-1", "-0.5", "-INF"}));
  EXPECT_EQ(sorted.options, strings{"effect-limit"});
  EXPECT_EQ(sorted.error, "");
}

TEST(ArgumentSplit, BracketsAndEverythingAfterTheEndOfOptionsAreValues) {
  // "[]" and "x" are values because they do not start with '-'. After "--", even "-c" and "--cl"
  // are values.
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

TEST(ArgumentSplit, ALoneDashIsStandardInputUnlessAfterTheEndOfOptions) {
  // The first "-" becomes "-i -"; the one after "--" is a value.
  const sorted_arguments sorted = sort({"-", "-c", "90%", "--", "-"});
  EXPECT_EQ(sorted.options, (strings{"effect-limit", "-i", "-", "-c", "90%"}));
  EXPECT_EQ(sorted.values, strings{"-"});
}

TEST(ArgumentSplit, ALongOptionMayBeAnyPrefixThatNamesItAlone) {
  // Each case gives the arguments, the options they yield and the usage error. Flags such as
  // "--leg" do not consume the next argument, so "5" and "1" become values. "--d" is kept as
  // typed, with its candidates listed. "--bogus" raises no error here.
  const struct {
    std::vector<const char*> arguments;
    strings options;
    std::string error;
  } cases[] = {
      {{"--form", "csv"}, {"effect-limit", "--format", "csv"}, ""},
      {{"--form=csv"}, {"effect-limit", "--format=csv"}, ""},
      {{"--eff", "0.5"}, {"effect-limit", "--eff", "0.5"}, ""},  // a name, though it begins others
      {{"--eff-s", "0.1"}, {"effect-limit", "--eff-sd", "0.1"}, ""},
      {{"--leg", "5", "1"}, {"effect-limit", "--legacy"}, ""},
      {{"--no", "5", "1"}, {"effect-limit", "--no-progress"}, ""},
      {{"--wid=1"}, {"effect-limit", "--wide=1"}, "the option '--wide' takes no value"},
      {{"--d", "3"},
       {"effect-limit", "--d"},
       "the option '--d' is ambiguous: it may be --digits, --delimiter, --decimal-comma"},
      {{"--bogus", "3"}, {"effect-limit", "--bogus"}, ""},  // unknown: the parser says so
  };
  for (const auto& c : cases) {
    const sorted_arguments sorted = sort(c.arguments);
    EXPECT_EQ(sorted.options, c.options) << c.arguments.front();
    EXPECT_EQ(sorted.error, c.error) << c.arguments.front();
  }
}

}  // namespace
}  // namespace command_line
