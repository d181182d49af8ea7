/*
 * Checks parse_options on argument lists as a shell would pass them: the defaults, each spelling
 * of an option, repeats, negative numbers as values, the exact text of every usage error, and
 * --help and --version. Each test goes through parse and reads back the action and the settings or
 * text.
 */
#include "command_line/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_line {
namespace {

parsed_options parse(std::vector<const char*> arguments) {
  // parse_options reads from argv[1] on, so a program name must come first or the first test
  // argument would be skipped.
  arguments.insert(arguments.begin(), "effect-limit");
  return parse_options(int(arguments.size()), arguments.data());
}

TEST(Options, Defaults) {
  // Two values and no options: three default confidence levels, the table format, exact arithmetic
  // and 7 digits, and no input file, since the values are the requests.
  const parsed_options parsed = parse({"5", "1"});
  ASSERT_EQ(parsed.what, parsed_options::action::run) << parsed.text;
  const options& o = parsed.settings;
  ASSERT_EQ(o.levels.size(), 3u);
  EXPECT_EQ(o.levels[1].label, "90%");
  EXPECT_EQ(o.format, output_format::table);
  EXPECT_EQ(o.how, effect_limit::arithmetic::exact);
  EXPECT_EQ(o.digits, 7);
  EXPECT_EQ(o.values, (std::vector<std::string>{"5", "1"}));
  EXPECT_TRUE(o.inputs.empty());
}

TEST(Options, EveryOptionForm) {
  // Covers a value attached to a short option (-c95%), a long option with =, values in another
  // case (JSON, Tab), and -i and --input together, which keep both files in order.
  const parsed_options parsed = parse({"-c95%", "--format=JSON", "--legacy", "--wide", "-i", "a",
                                       "--input", "-", "--column", "Nm=n", "--delimiter", "Tab"});
  ASSERT_EQ(parsed.what, parsed_options::action::run) << parsed.text;
  const options& o = parsed.settings;
  ASSERT_EQ(o.levels.size(), 1u);
  EXPECT_EQ(o.levels[0].value, 0.95);
  EXPECT_EQ(o.format, output_format::json);
  EXPECT_EQ(o.how, effect_limit::arithmetic::legacy);
  EXPECT_TRUE(o.wide);
  EXPECT_EQ(o.forced_delimiter, delimiter::tab);
  EXPECT_EQ(o.columns.header_name[index_of(column_id::Nm)], "n");
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a", "-"}));
  EXPECT_EQ(parse({"--digits", "12", "5", "1"}).settings.digits, 12);
}

TEST(Options, OptionsOnlyReadStandardInputAndTheLastRepeatWins) {
  // With options but no values the input falls back to "-", and of two -f the later one is kept.
  const parsed_options parsed = parse({"-f", "csv", "-f", "table", "--cl", "0.5"});
  ASSERT_EQ(parsed.what, parsed_options::action::run) << parsed.text;
  EXPECT_EQ(parsed.settings.format, output_format::table);
  EXPECT_EQ(parsed.settings.inputs, (std::vector<std::string>{"-"}));
}

TEST(Options, NegativeNumbersAreRequestValues) {
  // Arguments that start with a minus and a number are values, not options; after "--" even "-c"
  // is a value.
  const parsed_options parsed = parse({"-1", "-2.5", "--", "-c", "x"});
  ASSERT_EQ(parsed.what, parsed_options::action::run) << parsed.text;
  EXPECT_EQ(parsed.settings.values, (std::vector<std::string>{"-1", "-2.5", "-c", "x"}));
}

TEST(Options, UsageErrorsQuoteTheText) {
  const struct {
    std::vector<const char*> arguments;
    const char* error;
  } cases[] = {
      {{"--bogus", "5", "1"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--cl", "100%"}, "--cl: '100%' is not between 0 and 1 (exclusive)"},
      {{"-c", "0.9,x"}, "--cl: 'x' is not a fraction (0.95) or a percentage (95%)"},
      {{"-f", "xml"}, "--format: 'xml' is not table, csv or json"},
      {{"--digits", "0"}, "--digits: '0' is not an integer from 1 to 17"},
      {{"--digits", "18"}, "--digits: '18' is not an integer from 1 to 17"},
      {{"--digits", "7.0"}, "--digits: '7.0' is not an integer from 1 to 17"},
      {{"5", "1", "7"}, "the value '7' (argument 3) has no b: requests are given as pairs NM B"},
      {{"-i", "f", "5", "1"},
       "the argument '5' cannot be combined with -i: give requests as arguments or in files"},
      {{"--help=x"}, "the option '--help' takes no value"},
      {{"-f", "csv", "--digits", "3"},
       "--digits applies to the table format only: csv and json give every number as the "
       "shortest text that reads back to it"},
      {{"--delimiter", "|"}, "--delimiter: '|' is not comma, semicolon, tab or blanks"},
      {{"--column", "N=x"},
       "--column: 'N' is not a column of a request (Nm, b, b_sd, eff, eff_sd, Noff, tau)"},
      {{"--column", "Nm=x", "5", "1"},
       "--column applies to input files, not to requests given as arguments"},
  };
  // Each case must be a usage error with exactly this text, so any change to a message fails here.
  for (const auto& c : cases) {
    const parsed_options parsed = parse(c.arguments);
    EXPECT_EQ(parsed.what, parsed_options::action::usage_error) << c.error;
    EXPECT_EQ(parsed.text, c.error);
  }
}

TEST(Options, HelpAndVersionArePrinted) {
  // -h wins even after an invalid --cl, so help is printed instead of the usage error; only the
  // help's first line is checked.
  const parsed_options help = parse({"--cl", "bad", "-h"});
  EXPECT_EQ(help.what, parsed_options::action::print);
  EXPECT_EQ(help.text.rfind("Usage: effect-limit [OPTION]... NM B [NM B]...\n", 0), 0u)
      << help.text;
  const parsed_options version = parse({"-V"});
  EXPECT_EQ(version.what, parsed_options::action::print);
  // The version text is the program name, a space, the build's version string and a newline.
  EXPECT_EQ(version.text, "effect-limit " EFFECT_LIMIT_VERSION "\n");
}

}  // namespace
}  // namespace command_line
