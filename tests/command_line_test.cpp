// The command-line mode through the built program: requests as arguments,
// in files, on standard input and at a terminal; every output format byte
// for byte; every kind of bad line and usage error with its exact message.
//
// Exact-arithmetic limits were computed independently with python3 and
// mpmath (40 digits: the root s of Q(Nm + 1, b + s) = (1 - CL) Q(Nm + 1, b),
// Q the regularised upper incomplete gamma function, by bisection), and are
// pasted here as literals.  Legacy limits are the
// digits the dialogue prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/pty_session.hpp"
#include "support/scratch_file.hpp"

namespace {

using test_support::child_result;

child_result run(std::vector<std::string> arguments, const std::string& input = "") {
  arguments.insert(arguments.begin(), EFFECT_LIMIT_BINARY);
  return test_support::run_program(arguments, input);
}

using test_support::scratch_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The shortest text that reads back to `value`.
template <typename T>
std::string shortest(T value) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// A CSV or JSON line: its text up to the limit, the exact limit, and what
// follows the limit.
struct limit_line {
  std::string before;
  double limit;
  std::string after;
};

// The exact arithmetic's doubles agree with the reference to about 1e-12,
// not to the last bit, so each limit is checked by value and by form: the
// shortest text of a double within 1e-12 (relative) of the reference.
void expect_exact_lines(const std::string& out, const std::string& header,
                        const std::vector<limit_line>& expected) {
  const std::vector<std::string> lines = lines_of(out);
  ASSERT_EQ(lines.size(), expected.size() + (header.empty() ? 0 : 1)) << out;
  ASSERT_EQ(out.back(), '\n');
  if (!header.empty()) {
    EXPECT_EQ(lines[0], header);
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = lines[i + (header.empty() ? 0 : 1)];
    const limit_line& e = expected[i];
    ASSERT_GT(line.size(), e.before.size() + e.after.size()) << line;
    EXPECT_EQ(line.substr(0, e.before.size()), e.before) << line;
    EXPECT_EQ(line.substr(line.size() - e.after.size()), e.after) << line;
    const std::string text =
        line.substr(e.before.size(), line.size() - e.before.size() - e.after.size());
    const double value = std::strtod(text.c_str(), nullptr);
    EXPECT_NEAR(value, e.limit, 1e-12 * e.limit) << line;
    EXPECT_EQ(text, shortest(value)) << line;
  }
}

const char* const table_header = "    Nm         b     68.27%        90%     95.45%\n";

// The table in each arithmetic.  Exact: mpmath gives 5.8738320131
// 8.2757822006 9.6754220570 / 9.2937219097 12.407332428 14.163568784 /
// 1.1479075804 2.3025850930 3.0900429530 / 2.3597843796 3.8897201699
// 4.8578205713, here to 7 significant digits.  Legacy: the dialogue prints
// 5.873833 8.275783 9.675424 / 9.293722 12.407330 14.163570 / 1.147907
// 2.302585 3.090043 / 2.359784 3.889720 4.857821; and for 118775 41566.082
// 77373.130000, rounding up the float 77373.125, an exact decimal tie.
TEST(CommandLine, TableInEachArithmetic) {
  const struct {
    std::vector<std::string> arguments;
    const char* rows;
  } cases[] = {
      {{"5", "1", "10", "3", "0", "0", "1", "0"},
       "     5         1   5.873832   8.275782   9.675422\n"
       "    10         3   9.293722   12.40733   14.16357\n"
       "     0         0   1.147908   2.302585   3.090043\n"
       "     1         0   2.359784   3.889720   4.857821\n"},
      {{"--legacy", "5", "1", "10", "3", "0", "0", "1", "0"},
       "     5         1   5.873833   8.275783   9.675424\n"
       "    10         3   9.293722   12.40733   14.16357\n"
       "     0         0   1.147907   2.302585   3.090043\n"
       "     1         0   2.359784   3.889720   4.857821\n"},
      {{"--legacy", "118775", "41566.082"}, "118775  41566.082   77373.13   77651.54   77792.79\n"},
  };
  for (const auto& c : cases) {
    const auto result = run(c.arguments);
    EXPECT_EQ(result.out, std::string(table_header) + c.rows) << c.arguments[0];
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

// The dialogue pauses three times for 800000 0 and prints 800459.100000,
// 801168.900000 and 801531.300000; here each stop is a warning, nothing
// waits, and the values are the same.  Requests single precision cannot
// answer get the exact limits rounded to single precision, as in the
// dialogue (1.207804 2.422352 3.250425 for 10 200).
TEST(CommandLine, LegacyStoppedSearchesWarnAndStillAnswer) {
  const auto result = run({"--legacy", "800000", "0", "10", "200"});
  EXPECT_EQ(result.out, std::string(table_header) +
                            "800000         0   800459.1   801168.9   801531.3\n"
                            "    10       200   1.207804   2.422352   3.250425\n");
  const std::string stopped = " (Nm=800000, b=0); the value printed is the last bisection point\n";
  EXPECT_EQ(result.err,
            "effect-limit: argument 1: warning: too many bisections at 68.27%" + stopped +
                "effect-limit: argument 1: warning: too many bisections at 90%" + stopped +
                "effect-limit: argument 1: warning: too many bisections at 95.45%" + stopped);
  EXPECT_EQ(result.exit_status, 0);
}

TEST(CommandLine, LegacyCsvLimitsAreTheDialogueFloats) {
  const auto result = run({"--legacy", "-f", "csv", "5", "1", "10", "3", "0", "7", "1", "0"});
  // The dialogue's digits: seven significant ones (it shows 12.407330 and
  // 14.163570, the eighth digit a padding zero of its six-decimal field).
  const char* const dialogue[] = {"5.873833", "8.275783", "9.675424", "9.293722",
                                  "12.40733", "14.16357", "1.147907", "2.302585",
                                  "3.090043", "2.359784", "3.889720", "4.857821"};
  const char* const prefixes[] = {"5,1,0.6827,", "5,1,0.9,",     "5,1,0.9545,", "10,3,0.6827,",
                                  "10,3,0.9,",   "10,3,0.9545,", "0,7,0.6827,", "0,7,0.9,",
                                  "0,7,0.9545,", "1,0,0.6827,",  "1,0,0.9,",    "1,0,0.9545,"};
  const std::vector<std::string> lines = lines_of(result.out);
  ASSERT_EQ(lines.size(), 13u) << result.out;
  EXPECT_EQ(lines[0], "Nm,b,cl,limit,error");
  for (std::size_t i = 0; i < 12; ++i) {
    const std::string& line = lines[i + 1];
    ASSERT_EQ(line.rfind(prefixes[i], 0), 0u) << line;
    ASSERT_EQ(line.back(), ',') << line;  // no error
    const std::string text = line.substr(std::string(prefixes[i]).size(),
                                         line.size() - 1 - std::string(prefixes[i]).size());
    // The shortest text of a float, which to seven digits is the dialogue's.
    const float value = std::strtof(text.c_str(), nullptr);
    EXPECT_EQ(text, shortest(value)) << line;
    char seven_digits[32];
    std::snprintf(seven_digits, sizeof seven_digits, "%#.7g", double(value));
    EXPECT_STREQ(seven_digits, dialogue[i]) << line;
  }
  EXPECT_EQ(result.exit_status, 0);
}

TEST(CommandLine, CsvFormat) {
  const auto result = run({"-f", "csv", "5", "1", "3", "1.20"});
  expect_exact_lines(result.out, "Nm,b,cl,limit,error",
                     {{"5,1,0.6827,", 5.8738320131317584482, ","},
                      {"5,1,0.9,", 8.275782200593753071, ","},
                      {"5,1,0.9545,", 9.6754220569568282507, ","},
                      {"3,1.2,0.6827,", 3.5197580221756645984, ","},
                      {"3,1.2,0.9,", 5.5357611422342366387, ","},
                      {"3,1.2,0.9545,", 6.7456203042879818143, ","}});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(CommandLine, JsonFormat) {
  const std::string no_error = ",\"error\":null}";
  const auto result = run({"--format", "json", "--cl", "95%,0.5", "3", "1.2", "7", "2.5"});
  expect_exact_lines(
      result.out, "",
      {{"{\"Nm\":3,\"b\":1.2,\"cl\":0.95,\"limit\":", 6.6050999346719179941, no_error},
       {"{\"Nm\":3,\"b\":1.2,\"cl\":0.5,\"limit\":", 2.5531546922689220005, no_error},
       {"{\"Nm\":7,\"b\":2.5,\"cl\":0.95,\"limit\":", 10.656211899113486994, no_error},
       {"{\"Nm\":7,\"b\":2.5,\"cl\":0.5,\"limit\":", 5.1839446126776722376, no_error}});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(CommandLine, FilesInOrderWithHeadersCommentsAndLineEnds) {
  const scratch_file first("Nm,b\n# counts\n\n5 1\r\n0\t0  # none\n");
  const scratch_file second("  \nNm b\n1,0");
  const auto result = run({"-i", first.path(), "--cl", "90%", "-i", second.path(), "--legacy"});
  EXPECT_EQ(result.out,
            "    Nm         b        90%\n"
            "     5         1   8.275783\n"
            "     0         0   2.302585\n"
            "     1         0   3.889720\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(CommandLine, StandardInputWithOptionsOnlyOrDash) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--legacy", "-c", "0.9"},
        std::vector<std::string>{"--legacy", "-c", "0.9", "-i", "-"},
        std::vector<std::string>{"--legacy", "-", "-c", "0.9"}}) {
    const auto result = run(arguments, "Nm b\n5 1\nNm b\n");
    EXPECT_EQ(result.out,
              "    Nm         b        90%\n"
              "     5         1   8.275783\n"
              "                  Nm 'Nm' is not a number\n");
    // Only the first line of an input can be a header.
    EXPECT_EQ(result.err, "effect-limit: -:3: Nm 'Nm' is not a number\n");
    EXPECT_EQ(result.exit_status, 1);
  }
}

TEST(CommandLine, TerminalInputIsAnsweredLineByLine) {
  test_support::pty_session session({EFFECT_LIMIT_BINARY, "--legacy", "-c", "90%", "-i", "-"});
  EXPECT_EQ(session.read_until("\n"), "    Nm         b        90%\n");
  session.type("5 1\n");
  EXPECT_EQ(session.read_until("\n"), "     5         1   8.275783\n");
  session.type("10 3\n");
  EXPECT_EQ(session.read_until("\n"), "    10         3   12.40733\n");
  session.type("\x04");
  EXPECT_EQ(session.wait_for_exit(), "");
  EXPECT_EQ(session.err(), "");
  EXPECT_EQ(session.exit_status(), 0);
}

// At a terminal the table's header goes out before the input's is read: it
// shows no carried columns, from that input or a later one.
TEST(CommandLine, TerminalTableCarriesNoColumns) {
  const scratch_file later("id,Nm,b\nx,5,1\n");
  test_support::pty_session session(
      {EFFECT_LIMIT_BINARY, "--legacy", "-c", "90%", "-i", "-", "-i", later.path()});
  EXPECT_EQ(session.read_until("\n"), "    Nm         b        90%\n");
  session.type("run,Nm,b\nr,10,3\n");
  EXPECT_EQ(session.read_until("\n"), "    10         3   12.40733\n");
  session.type("\x04");
  EXPECT_EQ(session.wait_for_exit(), "     5         1   8.275783\n");
  EXPECT_EQ(session.err(), "");
  EXPECT_EQ(session.exit_status(), 0);
}

TEST(CommandLine, BadLineAmongAHundredKeepsItsPlace) {
  std::string text;
  for (int line = 1; line <= 100; ++line) {
    text += line == 57 ? "57 O.5\n" : std::to_string(line) + " 0.5\n";
  }
  const scratch_file file(text);
  const auto result = run({"-f", "csv", "-c", "90%", "-i", file.path()});
  const std::vector<std::string> lines = lines_of(result.out);
  ASSERT_EQ(lines.size(), 101u);  // the header and 100 rows: row i is request i
  EXPECT_EQ(lines[0], "Nm,b,cl,limit,error");
  for (int line = 1; line <= 100; ++line) {
    const std::string& row = lines[std::size_t(line)];
    if (line == 57) {
      EXPECT_EQ(row, "57,,0.9,,b 'O.5' is not a number");
      continue;
    }
    EXPECT_EQ(row.rfind(std::to_string(line) + ",0.5,0.9,", 0), 0u) << row;
    EXPECT_EQ(row.back(), ',') << row;
  }
  EXPECT_EQ(result.err, "effect-limit: " + file.path() + ":57: b 'O.5' is not a number\n");
  EXPECT_EQ(result.exit_status, 1);
}

// Nm (6 characters) and b (8) not read, in a table row.
const std::string blank_values(16, ' ');

TEST(CommandLine, EveryKindOfBadLine) {
  // The values read are shown in the row, the message in place of the limits.
  const struct {
    std::string line;
    std::string message;
    std::string row_values;
  } cases[] = {
      {"5", "expected 2 values (Nm b), found 1 in '5'", blank_values},
      {"5 1 2", "expected 2 values (Nm b), found 3 in '5 1 2'", blank_values},
      {"4 1,5", "expected 2 values (Nm b), found 3 in '4 1,5' (the decimal point is '.', not ',')",
       blank_values},
      {"5,,1", "missing value next to a comma in '5,,1'", blank_values},
      {"-1 0", "Nm '-1' is negative", "               0"},
      {"5 -2", "b '-2' is negative", "     5          "},
      {"2.5 1", "Nm '2.5' is not an integer", "               1"},
      {"2147483648 0", "Nm '2147483648' is larger than 2147483647", "               0"},
      {"five 1", "Nm 'five' is not a number", "               1"},
      {"5 nan", "b 'nan' is not a number", "     5          "},
      {"5 inf", "b 'inf' is not a number", "     5          "},
      {"5 0x1p0", "b '0x1p0' is not a number", "     5          "},
      {"5 1e999", "b '1e999' is out of range", "     5          "},
      {"5 \x1b[2J", "b '\\x1b[2J' is not a number", "     5          "},
      {"5 1\xC2\xA0", "b '1<U+00A0>' is not a number", "     5          "},
      {std::string(5000, '7'), "line longer than 4096 bytes: '" + std::string(40, '7') + "...'",
       blank_values},
  };
  for (const auto& c : cases) {
    // The good line after the bad one is still answered.
    const auto result = run({"--legacy", "-c", "90%"}, "0 0\n" + c.line + "\n0 1\n");
    EXPECT_EQ(result.out,
              "    Nm         b        90%\n"
              "     0         0   2.302585\n" +
                  c.row_values + "  " + c.message +
                  "\n"
                  "     0         1   2.302585\n")
        << c.line;
    EXPECT_EQ(result.err, "effect-limit: -:2: " + c.message + "\n") << c.line;
    EXPECT_EQ(result.exit_status, 1) << c.line;
  }
}

TEST(CommandLine, BadArgumentIsNamedByThePositionOfItsRequest) {
  const auto result = run({"-c", "90%", "--legacy", "0", "0", "1", "x", "-3", "0", "0", "1"});
  EXPECT_EQ(result.out,
            "    Nm         b        90%\n"
            "     0         0   2.302585\n"
            "     1            b 'x' is not a number\n"
            "               0  Nm '-3' is negative\n"
            "     0         1   2.302585\n");
  EXPECT_EQ(result.err,
            "effect-limit: argument 3: b 'x' is not a number\n"
            "effect-limit: argument 5: Nm '-3' is negative\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(CommandLine, UsageErrors) {
  const scratch_file readable("5 1\n");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--bogus", "5", "1"}, "unknown option '--bogus'"},
      {{"--cl", "100%", "5", "1"}, "--cl: '100%' is not between 0 and 1 (exclusive)"},
      {{"--cl", "0", "5", "1"}, "--cl: '0' is not between 0 and 1 (exclusive)"},
      {{"--cl", "95", "5", "1"},
       "--cl: '95' is not between 0 and 1 (exclusive); a percentage is written '95%'"},
      {{"--cl", "ninety", "5", "1"},
       "--cl: 'ninety' is not a fraction (0.95) or a percentage (95%)"},
      {{"-f", "xml", "5", "1"}, "--format: 'xml' is not table, csv or json"},
      {{"--digits", "18", "5", "1"}, "--digits: '18' is not an integer from 1 to 17"},
      {{"5", "1", "7"}, "the value '7' (argument 3) has no b: requests are given as pairs NM B"},
      {{"-i", readable.path(), "5", "1"},
       "the argument '5' cannot be combined with -i: give requests as arguments or in files"},
      {{"-i", readable.path(), "-i", "/nonexistent/requests"},
       "cannot open '/nonexistent/requests': No such file or directory"},
      {{"-i", "/tmp"}, "cannot read '/tmp': Is a directory"},
      {{"--help=x"}, "the option '--help' takes no value"},
      {{"--legacy=1", "5", "1"}, "the option '--legacy' takes no value"},
      {{"-f", "csv", "--digits", "3", "5", "1"},
       "--digits applies to the table format only: csv and json give every number as the "
       "shortest text that reads back to it"},
      {{"--cl", "1e-400", "5", "1"}, "--cl: '1e-400' is out of range"},
      {{"--column", "Nm=n", "5", "1"},
       "--column applies to input files, not to requests given as arguments"},
      {{"--delimiter", "pipe"}, "--delimiter: 'pipe' is not comma, semicolon, tab or blanks"},
      {{"-j", "0", "5", "1"}, "--jobs: '0' is not an integer from 1 to 256"},
      {{"--d", "3", "5", "1"},
       "the option '--d' is ambiguous: it may be --digits, --delimiter, --decimal-comma"},
      {{"--prog", "--no-prog", "5", "1"}, "--progress and --no-progress contradict each other"},
      {{"-f", "json", "--decimal-comma", "5", "1"},
       "--decimal-comma applies to csv only: the table and json write '.' as the decimal point"},
      // A lone "-" is standard input, which request values cannot join.
      {{"5", "1", "-"},
       "the argument '5' cannot be combined with -i: give requests as arguments or in files"},
      {{"--jobs", "two", "5", "1"}, "--jobs: 'two' is not an integer from 1 to 256"},
  };
  for (const auto& c : cases) {
    const auto result = run(c.arguments);
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_EQ(result.err, "effect-limit: " + c.message + "\nTry 'effect-limit --help'.\n");
    EXPECT_EQ(result.exit_status, 2) << c.message;
  }
}

TEST(CommandLine, HelpAndVersion) {
  const auto help = run({"--help"});
  EXPECT_EQ(help.out.rfind("Usage: effect-limit [OPTION]... NM B [NM B]...\n", 0), 0u) << help.out;
  for (const char* option : {"--cl", "--format", "--legacy", "--input", "--digits", "--version",
                             "--wide", "--column", "--delimiter"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  for (const std::string& line : lines_of(help.out)) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(help.out.find("\nWith no argument at all, effect-limit starts its interactive "
                          "dialogue.\n"),
            std::string::npos);
  // It ends with the exit statuses and where the manual is.
  EXPECT_NE(help.out.find("\nExit status: 0 when every request was answered, 1 when one was "
                          "not or the\noutput could not be written, 2 for a usage error.\n"),
            std::string::npos);
  EXPECT_EQ(help.out.substr(help.out.size() - 31), "\nFull manual: man effect-limit\n");
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(run({"-h"}).out, help.out);
  EXPECT_EQ(run({"--he"}).out, help.out);

  const auto version = run({"-V"});
  EXPECT_EQ(version.out, "effect-limit 2.0.0\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.exit_status, 0);
}

TEST(CommandLine, AnyDecimalLevelAndFormatNameInAnyCase) {
  const auto result = run({"-c", "1e-6,5E-2,1e-4%,9.5e1%", "-f", "Table", "-i", "/dev/null"});
  EXPECT_EQ(result.out, "    Nm         b    0.0001%         5%    0.0001%        95%\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(run({"-f", "CSV", "-i", "/dev/null"}).out, "Nm,b,cl,limit,error\n");
}

TEST(CommandLine, LongOptionsMayBeShortenedToAnyPrefixThatNamesThemAlone) {
  const auto full = run({"--format", "csv", "--cl", "90%", "--legacy", "5", "1"});
  EXPECT_EQ(full.out, "Nm,b,cl,limit,error\n5,1,0.9,8.275783,\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--form", "csv", "--cl", "90%", "--leg", "5", "1"},
        std::vector<std::string>{"--f=csv", "--cl=90%", "--legacy", "5", "1"}}) {
    const auto result = run(arguments);
    EXPECT_EQ(result.out, full.out) << arguments[0];
    EXPECT_EQ(result.exit_status, 0);
  }
  // After "--" nothing is an option, nor a lone "-".
  const auto values = run({"--legacy", "-c", "90%", "--", "5", "-"});
  EXPECT_EQ(values.err, "effect-limit: argument 1: b '-' is not a number\n");
}

// Found by differential fuzzing against the README's grammar: brackets were
// read as lists (even after "--"), and "[]" vanished, shifting the argument
// numbers of the requests after it.
TEST(CommandLine, RequestValuesAreNeverOptionSyntax) {
  const auto result =
      run({"--legacy", "-c", "90%", "[]", "x", "0", "0", "--", "[5,1]", "-c", "[0,0]", "1"});
  EXPECT_EQ(result.out, "    Nm         b        90%\n" + blank_values +
                            "  Nm '[]' is not a number\n"
                            "     0         0   2.302585\n" +
                            blank_values + "  Nm '[5,1]' is not a number\n" +
                            "               1  Nm '[0,0]' is not a number\n");
  EXPECT_EQ(result.err,
            "effect-limit: argument 1: Nm '[]' is not a number\n"
            "effect-limit: argument 5: Nm '[5,1]' is not a number\n"
            "effect-limit: argument 7: Nm '[0,0]' is not a number\n");
  EXPECT_EQ(result.exit_status, 1);
}

// "-inf" was read as "-i nf", "-nan" and "-.5" as unknown options, while
// "-1" was a request: every spelling is now a request, refused as such.
TEST(CommandLine, EverySpellingOfANegativeOrNonFiniteNumberIsARequestError) {
  const auto result = run({"--legacy", "-c", "90%", "-inf", "0", "0", "-nan", "-Infinity", "0", "0",
                           "-.5", "-1e3", "0"});
  const std::string b_read = "               0  ";
  const std::string Nm_read = "     0            ";
  EXPECT_EQ(result.out, "    Nm         b        90%\n" + b_read + "Nm '-inf' is not a number\n" +
                            Nm_read + "b '-nan' is not a number\n" + b_read +
                            "Nm '-Infinity' is not a number\n" + Nm_read + "b '-.5' is negative\n" +
                            b_read + "Nm '-1e3' is negative\n");
  EXPECT_EQ(result.err,
            "effect-limit: argument 1: Nm '-inf' is not a number\n"
            "effect-limit: argument 3: b '-nan' is not a number\n"
            "effect-limit: argument 5: Nm '-Infinity' is not a number\n"
            "effect-limit: argument 7: b '-.5' is negative\n"
            "effect-limit: argument 9: Nm '-1e3' is negative\n");
  EXPECT_EQ(result.exit_status, 1);
}

child_result run_with(const test_support::stdio_plan& plan, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), EFFECT_LIMIT_BINARY);
  return test_support::run_program(arguments, "", {}, plan);
}

// `effect-limit -i - -i two.txt <&-` read two.txt as standard input: the
// file took descriptor 0.
TEST(CommandLine, ClosedStandardInputIsNeverAFile) {
  const scratch_file two("5 1\n");
  const test_support::stdio_plan closed_input(test_support::closed_descriptor());
  const auto dash = run_with(closed_input, {"--legacy", "-i", "-", "-i", two.path()});
  EXPECT_EQ(dash.out, "");
  EXPECT_EQ(dash.err,
            "effect-limit: cannot read '-' (standard input): Bad file descriptor\n"
            "Try 'effect-limit --help'.\n");
  EXPECT_EQ(dash.exit_status, 2);
  EXPECT_EQ(run_with(closed_input, {"--legacy", "-c", "90%"}).exit_status, 2);
  const auto file = run_with(closed_input, {"--legacy", "-c", "90%", "-i", two.path()});
  EXPECT_EQ(file.out,
            "    Nm         b        90%\n"
            "     5         1   8.275783\n");
  EXPECT_EQ(file.exit_status, 0);
}

TEST(CommandLine, ClosedStandardOutputIsAFailedWrite) {
  const auto result =
      run_with(test_support::stdio_plan(test_support::piped(), test_support::closed_descriptor()),
               {"5", "1"});
  EXPECT_EQ(result.err, "effect-limit: standard output: Bad file descriptor\n");
  EXPECT_EQ(result.exit_status, 1);
}

// Output to a full device: the first failed write ends the reading, so an
// endless input ends too (the test runner's timeout stands guard), with the
// failure reported once, in each runner and at any thread count.
TEST(CommandLine, FullOutputStopsAtTheFirstFailedWrite) {
  const std::string binary = EFFECT_LIMIT_BINARY;
  for (const char* options : {"", "-f csv -j 2", "-f json --b-sd 0.5", "-f csv --b-sd 0.5 -j 2"}) {
    const auto result = test_support::run_program(
        {"/bin/sh", "-c", "yes '5 1' | " + binary + " -c 90% " + options + " -i - > /dev/full"});
    EXPECT_EQ(result.out, "") << options;
    EXPECT_EQ(result.err, "effect-limit: standard output: No space left on device\n") << options;
    EXPECT_EQ(result.exit_status, 1) << options;
  }
}

// A file name with a line feed and an escape sequence: shown alike in every
// message, never written raw.
TEST(CommandLine, FileNamesAreShownAlikeInEveryMessage) {
  char directory_template[] = "/tmp/effect-limit-testXXXXXX";
  ASSERT_NE(::mkdtemp(directory_template), nullptr);
  const std::string directory = directory_template;
  const std::string name = directory + "/a\nb\x1b[2J";
  { std::ofstream(name) << "5 1\n5 x\n"; }
  const std::string shown = directory + "/a\\nb\\x1b[2J";
  const auto line = run({"-c", "90%", "-i", name});
  EXPECT_EQ(line.err, "effect-limit: " + shown + ":2: b 'x' is not a number\n");
  const auto missing = run({"-i", name + "\r"});
  EXPECT_EQ(missing.err, "effect-limit: cannot open '" + shown +
                             "\\r': No such file or directory\nTry 'effect-limit --help'.\n");
  std::remove(name.c_str());
  ::rmdir(directory.c_str());
}

// The CR of a CR LF line end is not part of the line: 4096 bytes before it
// are a line, 4097 are one too long.
TEST(CommandLine, LineLimitLeavesOutTheCr) {
  const std::string longest = "5" + std::string(4094, ' ') + "1";
  const scratch_file file(longest + "\r\n" + longest + " \r\n");
  const auto result = run({"--legacy", "-c", "90%", "-i", file.path()});
  EXPECT_EQ(result.out,
            "    Nm         b        90%\n"
            "     5         1   8.275783\n" +
                blank_values + "  line longer than 4096 bytes: '5" + std::string(39, ' ') +
                "...'\n");
  EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
