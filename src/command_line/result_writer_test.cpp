/*
 * Checks result_writer's exact text in each format, for writers built from a format, a list of
 * levels, a digit count, an arithmetic and, optionally, wide and a csv style. Some cases call
 * carry() first, then header(). Rows come from rows(), which returns what append_rows would
 * append, or from append_error_rows for a request that was not answered. The table cases pin
 * column widths, significant digits and legacy tie rounding. The csv and json cases pin shortest
 * numbers, quoting, carried columns, error lines, wide columns and the decimal comma.
 */
#include "command_line/result_writer.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

namespace command_line {
namespace {

using effect_limit::arithmetic;
using effect_limit::limit_result;

// Three levels whose labels become the table's headings and whose values become the cl fields.
std::vector<confidence_level> default_levels() {
  return {{0.6827, "68.27%"}, {0.9, "90%"}, {0.9545, "95.45%"}};
}

// In the header, "    Nm" fills a 6-wide cell, "b" sits in an 8-wide cell and each label in a
// 9-wide cell, all after two-space gaps. In the row, 0.12345678 at 7 significant digits is
// "0.1234568", nine characters, so it exactly fills its cell.
TEST(ResultWriter, TableColumnsLineUpAtTypicalValues) {
  const result_writer writer(output_format::table, default_levels(), 7, arithmetic::exact);
  //                     Nm(6) gap b(8) gap limits(9 each, gap 2)
  EXPECT_EQ(writer.header(), "    Nm         b     68.27%        90%     95.45%\n");
  const std::vector<limit_result> small = {{5.8738328, {}}, {8.2757832, {}}, {0.12345678, {}}};
  EXPECT_EQ(writer.rows({999999, 1234.567}, small),
            "999999  1234.567   5.873833   8.275783  0.1234568\n");
}

// 2147483647 at 7 digits has decimal exponent 9, and 9 >= 7, so it is written "2.147484e+09".
// Every oversized cell pushes the rest of its row right, and the next row falls back to the
// typical widths.
TEST(ResultWriter, TableValueWiderThanTypicalWidensItsOwnRowOnly) {
  const result_writer writer(output_format::table, default_levels(), 7, arithmetic::exact);
  // The widest of each column: the largest Nm, the longest shortest double,
  // limits in exponent form with a three-digit exponent.
  const std::vector<limit_result> wide = {
      {2147483647.0, {}}, {12.407329999, {}}, {1.2345678e-300, {}}};
  EXPECT_EQ(writer.rows({2147483647, 1.2345678901234567e-308}, wide),
            "2147483647  1.2345678901234567e-308  2.147484e+09   12.40733  1.234568e-300\n");
  const std::vector<limit_result> small = {{5.8738328, {}}, {8.2757832, {}}, {9.6754242, {}}};
  EXPECT_EQ(writer.rows({5, 1.0}, small), "     5         1   5.873833   8.275783   9.675424\n");
}

// Carried headings and cells are left-aligned, and shown_text makes a tab visible as backslash-t.
// The second carried column takes the width of its 14-character heading.
TEST(ResultWriter, TableShowsCarriedColumnsFirstLeftAlignedAndVisible) {
  result_writer writer(output_format::table, {{0.9, "90%"}}, 7, arithmetic::exact);
  writer.carry({"ID", "a long heading"});
  EXPECT_EQ(writer.header(), "ID        a long heading      Nm         b        90%\n");
  const std::vector<std::string_view> texts = {"A-1", "tab\there"};
  const std::vector<limit_result> limit = {{8.2757832, {}}};
  EXPECT_EQ(writer.rows({5, 1.0}, limit, carried_fields{texts}),
            "A-1       tab\\there            5         1   8.275783\n");
  // A text wider than its column widens its row; a short record's missing
  // fields are blank; UTF-8 characters count one each.
  const std::vector<std::string_view> longer = {"run-000001"};
  // "run-000001" overflows the first column, so only the gap follows it. The missing second field
  // is 14 blanks plus the gap, which makes the 23 spaces before "5".
  EXPECT_EQ(writer.rows({5, 1.0}, limit, carried_fields{longer}),
            "run-000001                       5         1   8.275783\n");
  // "été" is five bytes but three characters, so it is padded as three wide.
  const std::vector<std::string_view> accented = {"\xc3\xa9t\xc3\xa9"};
  std::string out;
  request_line read;
  read.has_Nm = true;
  read.value.Nm = 5;
  writer.append_error_rows(out, read, "b is empty", carried_fields{accented});
  // With has_b false the b cell is blank, and the message starts where the limit columns would.
  EXPECT_EQ(out, "\xc3\xa9t\xc3\xa9                            5            b is empty\n");
}

// The exponent is taken after rounding. 9.9999996 becomes 10.00000, exponent 1, fixed form.
// 9999999.6 rounds to exponent 7, and 7 >= 7 gives exponent form. 0.000099999999 rounds to
// 1.000000e-04, and exponent -4 is still fixed. 0.000099999 stays at exponent -5, so it is written
// in exponent form.
TEST(ResultWriter, TableShowsExactlyTheDigitsAsked) {
  const result_writer writer(output_format::table, {{0.9, "90%"}}, 7, arithmetic::exact);
  const struct {
    double limit;
    const char* text;
  } cases[] = {
      {3.8897201, "3.889720"},
      {2.5, "2.500000"},
      {9.9999996, "10.00000"},
      {9999999.4, "9999999"},
      {9999999.6, "1.000000e+07"},
      {0.00012345678, "0.0001234568"},
      {0.000099999999, "0.0001000000"},
      {0.000099999, "9.999900e-05"},
      {0.0, "0.000000"},
  };
  for (const auto& c : cases) {
    const std::string row = writer.rows({1, 0.0}, std::vector<limit_result>{{c.limit, {}}});
    // The limit is the last cell of the row, so the text after the last space is that cell with
    // its line end.
    EXPECT_EQ(row.substr(row.find_last_of(' ') + 1), std::string(c.text) + "\n") << c.limit;
  }
}

// In legacy arithmetic a tie at the last shown digit rounds up. For 77373.125 at 7 digits that
// gives 77373.13, where ties-to-even gives 77373.12. 9.5 at one digit becomes 10, whose exponent 1
// is not below 1, so it is written "1e+01".
TEST(ResultWriter, LegacyTableRoundsExactTiesUpAsTheDialogue) {
  // Each limit is a float whose decimal expansion ends in a 5 just after
  // the digits shown: to even it would round down.
  const struct {
    double limit;
    int digits;
    const char* text;
  } cases[] = {
      {77373.125, 7, "77373.13"},  // the dialogue prints 77373.130000
      {2.5, 1, "3"},
      {0.5, 1, "0.5"},    // no tie
      {9.5, 1, "1e+01"},  // the carry reaches the exponent
      {99.5, 2, "1.0e+02"},
      {1.25, 2, "1.3"},
      {0.00048828125, 7, "0.0004882813"},
      {1.0 / 1048576, 6, "9.53674e-07"},  // 9.5367431640625e-07: no tie
      {98765.4296875, 10, "98765.42969"},
      {0.25, 1, "0.3"},
  };
  for (const auto& c : cases) {
    const result_writer writer(output_format::table, {{0.9, "90%"}}, c.digits, arithmetic::legacy);
    const std::string row = writer.rows({1, 0.0}, std::vector<limit_result>{{c.limit, {}}});
    EXPECT_EQ(row.substr(row.find_last_of(' ') + 1), std::string(c.text) + "\n") << c.limit;
  }
  // The exact arithmetic keeps correct rounding, ties to even.
  const result_writer exact(output_format::table, {{0.9, "90%"}}, 7, arithmetic::exact);
  const std::string row = exact.rows({1, 0.0}, std::vector<limit_result>{{77373.125, {}}});
  EXPECT_EQ(row.substr(row.find_last_of(' ') + 1), "77373.12\n");
}

// "12.3456789%" is 11 characters, wider than "0.13", so the limit cell is 11 wide after its
// two-space gap. At 17 digits, 0.1 shows the binary double's expansion, 0.10000000000000001.
TEST(ResultWriter, TableDigitsAndLongLabels) {
  const result_writer writer(output_format::table, {{0.123456789, "12.3456789%"}}, 2,
                             arithmetic::exact);
  // The label is wider than a 2-digit value (4 characters): it sets the width.
  EXPECT_EQ(writer.header(), "    Nm         b  12.3456789%\n");
  EXPECT_EQ(writer.rows({0, 0.5}, std::vector<limit_result>{{0.13169, {}}}),
            "     0       0.5         0.13\n");
  const result_writer full(output_format::table, {{0.9, "90%"}}, 17, arithmetic::exact);
  EXPECT_EQ(full.rows({1, 0.0}, std::vector<limit_result>{{0.1, {}}}),
            "     1         0  0.10000000000000001\n");
}

// Each level gets its own line, and the error field stays empty when the request was answered.
TEST(ResultWriter, CsvLinePerLevelWithShortestNumbers) {
  const result_writer writer(output_format::csv, {{0.6827, "68.27%"}, {0.95, "95%"}}, 7,
                             arithmetic::exact);
  EXPECT_EQ(writer.header(), "Nm,b,cl,limit,error\n");
  // 0.1f widened: the exact double is printed with all the digits it needs.
  EXPECT_EQ(writer.rows({3, 1.2}, std::vector<limit_result>{{double(0.1f), {}}, {2.5, {}}}),
            "3,1.2,0.6827,0.10000000149011612,\n"
            "3,1.2,0.95,2.5,\n");
}

// A legacy limit is printed as the shortest text of its float, so double(0.1f) reads "0.1".
// 16777217 is not representable as a float, so the float is 16777216.
TEST(ResultWriter, LegacyLimitsArePrintedAsTheirFloat) {
  const result_writer writer(output_format::csv, {{0.9, "90%"}}, 7, arithmetic::legacy);
  EXPECT_EQ(writer.rows({3, 0.1}, std::vector<limit_result>{{double(0.1f), {}}}),
            "3,0.1,0.9,0.1,\n");
  const result_writer json(output_format::json, {{0.9, "90%"}}, 7, arithmetic::legacy);
  EXPECT_EQ(json.rows({3, 0.1}, std::vector<limit_result>{{double(16777217.0f), {}}}),
            "{\"Nm\":3,\"b\":0.1,\"cl\":0.9,\"limit\":16777216,\"error\":null}\n");
}

// JSON Lines has no header. 1e20 and 1e-7 come out as to_chars' shortest forms, "1e+20" and
// "1e-07".
TEST(ResultWriter, JsonLinePerLevel) {
  const result_writer writer(output_format::json, {{0.6827, "68.27%"}, {0.9, "90%"}}, 7,
                             arithmetic::exact);
  EXPECT_EQ(writer.header(), "");
  EXPECT_EQ(writer.rows({10, 1e20}, std::vector<limit_result>{{1e-7, {}}, {12.5, {}}}),
            "{\"Nm\":10,\"b\":1e+20,\"cl\":0.6827,\"limit\":1e-07,\"error\":null}\n"
            "{\"Nm\":10,\"b\":1e+20,\"cl\":0.9,\"limit\":12.5,\"error\":null}\n");
}

// The carried fields of a record "id, note, Nm, b".
const std::vector<std::string_view> record = {"7", "say \"hi\", then\nleave"};

// In csv, a field holding a comma, a quote or a line end is quoted with its quotes doubled, and
// the newline is kept inside the quotes. In json, the tab, the quotes and the newline are escaped
// instead.
TEST(ResultWriter, CarriedColumnsComeFirstQuotedWhereNeeded) {
  result_writer csv(output_format::csv, {{0.9, "90%"}}, 7, arithmetic::exact);
  csv.carry({"id", "a, b"});
  EXPECT_EQ(csv.header(), "id,\"a, b\",Nm,b,cl,limit,error\n");
  EXPECT_EQ(csv.rows({5, 1.0}, std::vector<limit_result>{{8.5, {}}}, {record}),
            "7,\"say \"\"hi\"\", then\nleave\",5,1,0.9,8.5,\n");
  result_writer json(output_format::json, {{0.9, "90%"}}, 7, arithmetic::exact);
  json.carry({"id", "a\tb"});
  EXPECT_EQ(json.rows({5, 1.0}, std::vector<limit_result>{{8.5, {}}}, {record}),
            "{\"id\":\"7\",\"a\\tb\":\"say \\\"hi\\\", then\\nleave\",\"Nm\":5,\"b\":1,"
            "\"cl\":0.9,\"limit\":8.5,\"error\":null}\n");
}

// Only Nm was read, so Nm is written and b and every limit are left empty. The message is quoted
// because it holds a comma, and each level still gets its own line.
TEST(ResultWriter, FailedRequestKeepsItsRowsWithTheValuesRead) {
  request_line read;
  read.value.Nm = 5;
  read.has_Nm = true;
  const std::vector<confidence_level> levels = {{0.9, "90%"}, {0.95, "95%"}};
  result_writer csv(output_format::csv, levels, 7, arithmetic::exact);
  csv.carry({"id", "note"});
  std::string out;
  csv.append_error_rows(out, read, "b 'x, y' is not a number", {record});
  const std::string start = "7,\"say \"\"hi\"\", then\nleave\",5,,";
  EXPECT_EQ(out, start + "0.9,,\"b 'x, y' is not a number\"\n" + start +
                     "0.95,,\"b 'x, y' is not a number\"\n");
  out.clear();
  // A record too short for its carried fields leaves them empty.
  csv.append_error_rows(out, request_line{}, "expected 4 fields", {});
  EXPECT_EQ(out, ",,,,0.9,,expected 4 fields\n,,,,0.95,,expected 4 fields\n");

  const result_writer wide(output_format::json, levels, 7, arithmetic::exact, true);
  out.clear();
  wide.append_error_rows(out, read, "b \"x\"", {});
  EXPECT_EQ(
      out,
      "{\"Nm\":5,\"b\":null,\"limit_90%\":null,\"limit_95%\":null,\"error\":\"b \\\"x\\\"\"}\n");

  const result_writer table(output_format::table, levels, 7, arithmetic::exact);
  out.clear();
  table.append_error_rows(out, read, "b 'x' is not a number", {});
  EXPECT_EQ(out, "     5            b 'x' is not a number\n");
}

// With ';' as separator, "a;b" needs quotes but "1,5" does not. Numbers take ',' as their mark, as
// in 1,25 and 0,9, while 1e-05 has no mark to change. The refusal message holds ';', so it is
// quoted.
TEST(ResultWriter, DecimalCommaCsvHasSemicolonsAndCommasInEveryNumber) {
  const std::vector<confidence_level> levels = {{0.9, "90%"}, {0.95, "95%"}};
  const std::vector<limit_result> limits = {{8.5, {}}, {1e-5, {}}};
  const std::vector<std::string_view> texts = {"a;b", "1,5"};
  result_writer narrow(output_format::csv, levels, 7, arithmetic::exact, false,
                       decimal_comma_style);
  narrow.carry({"ID", "note"});
  EXPECT_EQ(narrow.header(), "ID;note;Nm;b;cl;limit;error\n");
  EXPECT_EQ(narrow.rows({5, 1.25}, limits, carried_fields{texts}),
            "\"a;b\";1,5;5;1,25;0,9;8,5;\n"
            "\"a;b\";1,5;5;1,25;0,95;1e-05;\n");
  result_writer wide(output_format::csv, levels, 7, arithmetic::legacy, true, decimal_comma_style);
  EXPECT_EQ(wide.header(), "Nm;b;limit_90%;limit_95%;error\n");
  EXPECT_EQ(wide.rows({5, 0.5}, limits), "5;0,5;8,5;1e-05;\n");
  std::string out;
  request_line read;
  read.has_Nm = true;
  read.value.Nm = 3;
  wide.append_error_rows(out, read, "b '-0,5' is negative; refused", {});
  EXPECT_EQ(out, "3;;;;\"b '-0,5' is negative; refused\"\n");
  // The other formats keep their '.'.
  const result_writer json(output_format::json, levels, 7, arithmetic::exact, false,
                           decimal_comma_style);
  // Only one limit is passed for two levels, and the second level's line has a null limit.
  EXPECT_EQ(json.rows({5, 0.5}, std::span(limits).first(1)),
            "{\"Nm\":5,\"b\":0.5,\"cl\":0.9,\"limit\":8.5,\"error\":null}\n"
            "{\"Nm\":5,\"b\":0.5,\"cl\":0.95,\"limit\":null,\"error\":null}\n");
}

// own_columns includes each "limit_" level column, so a carried column cannot reuse those names.
TEST(ResultWriter, WideCsvHasAColumnPerLevel) {
  const result_writer csv(output_format::csv, {{0.6827, "68.27%"}, {0.9, "90%"}}, 7,
                          arithmetic::exact, true);
  EXPECT_EQ(csv.header(), "Nm,b,limit_68.27%,limit_90%,error\n");
  EXPECT_EQ(csv.rows({5, 1.0}, std::vector<limit_result>{{5.5, {}}, {8.25, {}}}),
            "5,1,5.5,8.25,\n");
  EXPECT_EQ(csv.own_columns(),
            (std::vector<std::string>{"Nm", "b", "limit_68.27%", "limit_90%", "error"}));
}

TEST(ResultWriter, JsonStringsAreValidUtf8) {
  std::string out;
  append_json_string(out, "caf\xC3\xA9 \x01 \xFF \x7f");
  EXPECT_EQ(out, "\"caf\xC3\xA9 \\u0001 \\ufffd \x7f\"");
}

}  // namespace
}  // namespace command_line
