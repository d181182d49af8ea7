/*
 * Runs each case in a child process given the case's input and compares what the child writes with
 * the texts expected for the Nm and b each statement should leave. The cases walk the scanner's
 * edges: separators, null values, LF, CR LF and lone CR record ends, repeat counts, values at and
 * past the 260-byte text, conversions and reported error codes.
 */
#include "console/free_input.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console/test_requests.hpp"
#include "support/child_process.hpp"
#include "support/report_texts.hpp"

namespace console {
namespace {

using test_support::initial_b;
using test_support::initial_Nm;

// The integer Nm takes a statement's first value and the real b its second.
struct request {
  std::int32_t Nm;
  float b;
};

// What one or more input statements leave in Nm and b, one entry per
// statement; each starts from what the statement before left.
struct value_case {
  const char* edge;
  std::string input;
  std::vector<request> expected;
};

// One request_text per completed statement, in order.
std::string expected_text(const std::vector<request>& requests) {
  std::string text;
  for (const request& r : requests) text += test_support::request_text(r.Nm, r.b);
  return text;
}

// The child runs as many statements as there are expected entries. It must write exactly their
// texts, nothing on standard error, and exit with status 0.
void expect_values(const value_case& c) {
  const int statements = int(c.expected.size());
  const test_support::child_result result = test_support::run_in_child(
      [statements] {
        test_support::make_units();
        test_support::read_requests(statements);
      },
      c.input);
  EXPECT_EQ(result.out, expected_text(c.expected)) << c.edge;
  EXPECT_EQ(result.err, "") << c.edge;
  EXPECT_EQ(result.exit_status, 0) << c.edge;
}

TEST(FreeInput, SeparatorsNullValuesAndRecords) {
  // In "5 ,3" the comma after the blank joins it, so b gets 3. In "5 ,,3" the second comma ends a
  // null b, and the 3 is discarded at the statement's end. A record end counts as a blank, so
  // "5\n,3" also gives b 3. In "5,\n,3" the line end is a skipped leading blank, and a comma after
  // a comma ends a null b. After a slash b is not read, and the rest of the line is discarded.
  const value_case cases[] = {
      {"blank", "5 3\n", {{5, 3.0f}}},
      {"comma", "5,3\n", {{5, 3.0f}}},
      {"blank comma blank", "5 , 3\n", {{5, 3.0f}}},
      {"tab", "5\t3\n", {{5, 3.0f}}},
      {"two lines", "5\n3\n", {{5, 3.0f}}},
      {"blank lines before and between", "\n5\n   \n\t\n3\n", {{5, 3.0f}}},
      {"leading and trailing blanks", "   5   3   \n7 8\n", {{5, 3.0f}, {7, 8.0f}}},
      {"leading comma is a null Nm", ",3\n", {{initial_Nm, 3.0f}}},
      {"two commas leave b", "5,,\n", {{5, initial_b}}},
      {"slash leaves b", "5/\n", {{5, initial_b}}},
      {"slash alone leaves both", "/\n", {{initial_Nm, initial_b}}},
      {"slash discards the rest of its line", "/ 4 5\n6 7\n", {{initial_Nm, initial_b}, {6, 7.0f}}},
      {"comma at line end awaits the next line", "5,\n3\n", {{5, 3.0f}}},
      {"comma first after a comma is a null b", "5,\n,3\n7 8\n", {{5, initial_b}, {7, 8.0f}}},
      {"comma first after a record end joins it", "5\n,3\n", {{5, 3.0f}}},
      {"comma after a blank joins it", "5 ,3\n", {{5, 3.0f}}},
      {"second comma after a blank is a null b", "5 ,,3\n7 8\n", {{5, initial_b}, {7, 8.0f}}},
      {"leftover values are discarded", "5 3 9\n7 8\n", {{5, 3.0f}, {7, 8.0f}}},
      {"leftover after comma discarded", "5 3,9\n7 8\n", {{5, 3.0f}, {7, 8.0f}}},
      {"slash after the last value", "5 3/\n7 8\n", {{5, 3.0f}, {7, 8.0f}}},
      {"CR LF lines", "5\r\n3\r\n", {{5, 3.0f}}},
      {"CR LF comma joins record end", "5\r\n,3\r\n", {{5, 3.0f}}},
      {"CR LF leftovers", "5 3 9\r\n7 8\r\n", {{5, 3.0f}, {7, 8.0f}}},
      {"CR LF blank line", "\r\n5 3\r\n", {{5, 3.0f}}},
      {"lone CR ends the record and the rest is skipped", "5\r3\n4\n", {{5, 4.0f}}},
      {"empty apostrophes are null", "'' 3\n", {{initial_Nm, 3.0f}}},
      {"empty quotation marks are null", "\"\",3\n", {{initial_Nm, 3.0f}}},
      {"empty quotes before the line end", "5 ''\n7 8\n", {{5, initial_b}, {7, 8.0f}}},
      {"empty quotes before CR LF", "5 ''\r\n7 8\r\n", {{5, initial_b}, {7, 8.0f}}},
      {"record end after empty quotes acts as a blank", "''\n,3\n", {{initial_Nm, 3.0f}}},
      {"empty parentheses are null", "() 3\n", {{initial_Nm, 3.0f}}},
  };
  for (const value_case& c : cases) expect_values(c);
}

TEST(FreeInput, RepeatCounts) {
  // In "2* 4" the blank right after the star ends a null value instead of being skipped, so both
  // items keep their values and the 4 is discarded. In "2*5/" one repeat is still left at the
  // slash, so b takes 5 too. "-1*5" gives the unsigned count 4294967295. A star at the line end
  // ends the value with its record, so nothing more is discarded and the next statement reads 7 8.
  const value_case cases[] = {
      {"count gives both items", "2*7\n", {{7, 7.0f}}},
      {"unused repeats are dropped", "3*7\n8 9\n", {{7, 7.0f}, {8, 9.0f}}},
      {"count and blank give nulls", "2* 4\n8 9\n", {{initial_Nm, initial_b}, {8, 9.0f}}},
      {"count and comma give nulls", "2*,4\n8 9\n", {{initial_Nm, initial_b}, {8, 9.0f}}},
      {"negative count is a huge count", "-1*5\n", {{5, 5.0f}}},
      {"repeated value before slash", "2*5/\n8 9\n", {{5, 5.0f}, {8, 9.0f}}},
      {"count of one and blank is one null", "1* 3\n", {{initial_Nm, 3.0f}}},
      {"count at line end ends the record", "2*\n7 8\n", {{initial_Nm, initial_b}, {7, 8.0f}}},
      {"count at line end for b", "5 2*\n7 8\n", {{5, initial_b}, {7, 8.0f}}},
      {"count at CR LF line end", "2*\r\n7 8\r\n", {{initial_Nm, initial_b}, {7, 8.0f}}},
  };
  for (const value_case& c : cases) expect_values(c);
}

TEST(FreeInput, ValueConversion) {
  // Texts of exactly 260 bytes, the value text's capacity, still convert; the matching error cases
  // add one byte. A sign alone gives 0, and a radix pattern with its top bit set wraps negative
  // (#FFFFFFFF is -1). An exponent may follow with only its sign (1.5+3 is 1500), and a real too
  // small becomes zero or a subnormal without failing.
  const value_case cases[] = {
      {"largest integer", "2147483647 0\n", {{2147483647, 0.0f}}},
      {"smallest integer", "-2147483648 0\n", {{INT_MIN, 0.0f}}},
      {"lone plus", "+ 3\n", {{0, 3.0f}}},
      {"lone minus", "- 3\n", {{0, 3.0f}}},
      {"radix 16 by default", "#FF 0\n", {{255, 0.0f}}},
      {"radix 16 lower case", "16#ff 0\n", {{255, 0.0f}}},
      {"radix 2", "2#101 0\n", {{5, 0.0f}}},
      {"all ones pattern", "#FFFFFFFF 0\n", {{-1, 0.0f}}},
      {"negated radix pattern", "-#80000000 0\n", {{INT_MIN, 0.0f}}},
      {"end-of-file mark inside a value",
       "1\x1A"
       "2 3\n",
       {{1, 3.0f}}},
      {"integer text for a real", "1 3\n", {{1, 3.0f}}},
      {"leading point", "1 .5\n", {{1, 0.5f}}},
      {"signed leading point", "1 +.5\n", {{1, 0.5f}}},
      {"trailing point", "1 5.\n", {{1, 5.0f}}},
      {"exponent d", "1 1d2\n", {{1, 100.0f}}},
      {"exponent E", "1 1E2\n", {{1, 100.0f}}},
      {"exponent sign without letter", "1 1+2\n", {{1, 100.0f}}},
      {"positive exponent without letter", "1 1.5+3\n", {{1, 1500.0f}}},
      {"negative exponent without letter", "1 2-3\n", {{1, 0.002f}}},
      {"underflow to zero", "1 1e-400\n", {{1, 0.0f}}},
      {"subnormal single", "1 1e-40\n", {{1, 1e-40f}}},
      {"negative zero", "1 -0\n", {{1, -0.0f}}},
      {"integer of 260 bytes", std::string(259, '0') + "5 2.5\n", {{5, 2.5f}}},
      {"real of 260 bytes", "1 " + std::string(257, '0') + "2.5\n", {{1, 2.5f}}},
      {"count of 260 bytes", std::string(259, '0') + "2*4\n", {{4, 4.0f}}},
  };
  for (const value_case& c : cases) expect_values(c);
}

// An input whose statement after those in `before` fails with code `error`.
struct error_case {
  const char* edge;
  std::string input;
  int error;
  std::vector<request> before;  // statements completed before the failing one
};

TEST(FreeInput, ErrorsEndTheProcessWithAReport) {
  const std::string long_digits(260, '0');
  // In "5 *" the star meets an empty text, so the count is 0 and the code matches "0*5". In
  // "1*1*5" no repeats are left, yet a second star in one value still fails. A 261-byte count
  // fails at its star with the code of "point in an integer". An overlong quoted value fails on
  // its form first, since form is checked before length. "(1,\n2)" scans across the record end and
  // fails only on conversion.
  const error_case cases[] = {
      {"integer above the limit", "2147483648 0\n", 6100, {}},
      {"padded smallest integer", "-02147483648 0\n", 6100, {}},
      {"point in an integer", "1.0 2\n", 6101, {}},
      {"exponent in an integer", "1e3 2\n", 6101, {}},
      {"radix above 36", "37#1 0\n", 6303, {}},
      {"radix 1", "1#0 0\n", 6303, {}},
      {"second radix mark", "16#1#2 0\n", 6302, {}},
      {"digit beyond the radix", "2#12 0\n", 6101, {}},
      {"real above single range", "1 1e39\n", 6104, {}},
      {"real above double range", "1 1e400\n", 6102, {}},
      {"exponent letter without digits", "1 1.5e\n", 6103, {}},
      {"letters for a real", "1 abc\n", 6103, {}},
      {"count of zero", "0*5\n", 6502, {}},
      {"star without count", "*5\n", 6502, {}},
      {"star without count after a blank", "5 *\n", 6502, {}},
      {"count after the first statement", "1 2\n0*5\n", 6502, {{1, 2.0f}}},
      {"second count", "2*3*4\n", 6503, {}},
      {"double star", "2**5\n", 6503, {}},
      {"second count after a count of one", "1*1*5\n", 6503, {}},
      {"parenthesised integer", "(1,2)\n", 6504, {}},
      {"quoted integer", "'7'\n", 6504, {}},
      {"parenthesised real", "1 (2)\n", 6504, {}},
      {"quoted real", "1 \"x\"\n", 6504, {}},
      {"parenthesised value over two lines", "(1,\n2) 3\n", 6504, {}},
      {"integer longer than 260 bytes", long_digits + "5 2\n", 6101, {}},
      {"real longer than 260 bytes", "1 " + long_digits + "5\n", 6103, {}},
      {"count longer than 260 bytes", long_digits + "2*4\n", 6101, {}},
      {"long quoted value", "'" + long_digits + long_digits + "'\n", 6504, {}},
  };
  for (const error_case& c : cases) {
    const int statements = int(c.before.size()) + 1;
    const test_support::child_result result = test_support::run_in_child(
        [statements] {
          test_support::make_units();
          test_support::read_requests(statements);
        },
        c.input);
    // Only the completed statements leave their texts; the failure gives the report on standard
    // error and status 1.
    EXPECT_EQ(result.out, expected_text(c.before)) << c.edge;
    EXPECT_EQ(result.err, test_support::read_error_report(c.error)) << c.edge;
    EXPECT_EQ(result.exit_status, 1) << c.edge;
  }
}

}  // namespace
}  // namespace console
