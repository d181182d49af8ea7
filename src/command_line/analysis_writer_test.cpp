/*
 * Checks the exact text analysis_writer writes in each format. The cases cover json nulls for
 * values a sideband request lacks, csv expected-limit bands kept through a failed request, and the
 * table's two columns per level for intervals. A last case covers decimal-comma csv with quoting,
 * beside a table with a carried column. bands_of gives every level five bands whose written count
 * and limit follow simply from band and level, so the expected lines can be read off by hand.
 */
#include "command_line/analysis_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace command_line {
namespace {

// Made-up answers: these tests are about the text, not the numbers.
analysis_answer bands_of(std::size_t levels) {
  analysis_answer answer;
  for (std::size_t level = 0; level < levels; ++level) {
    std::array<effect_limit::expected_limit, 5> bands{};
    for (int band = 0; band < 5; ++band) {
      // For band index k and level l the written count is 2k and the limit is 1.5 + k + l. With
      // two levels, band -2 therefore gives "0,1.5,2.5" and band 2 gives "8,5.5,6.5".
      bands[std::size_t(band)] = {band - 2, 0.0, 2 * std::int64_t(band),
                                  1.5 + band + double(level)};
    }
    answer.bands.push_back(bands);
  }
  return answer;
}

TEST(AnalysisWriter, SidebandRowsShowNullWhereAValueDoesNotApply) {
  analysis_options options;
  options.eff = 0.5;
  analysis_writer json(output_format::json, {{0.9, "90%"}}, 7, false, options);
  // show() turns on the sideband and efficiency groups but leaves b_sd off, so there is no b_sd
  // column. b still has a column, and since the request has no b it writes null.
  json.show({false, true, true});
  json.carry({"id"});
  analysis_request sideband;
  sideband.Nm = 12;
  sideband.Noff = 20;
  sideband.tau = 4.0;
  sideband.eff = 0.5;
  sideband.eff_sd = 0.0;
  std::string out;
  const std::string_view id = "A";
  json.append_rows(out, sideband, {{{0.0, 25.5}}, {}}, carried_fields{{&id, 1}});
  // tau 4.0 is written as "4". The carried "id" leads the line but is not among own_columns().
  EXPECT_EQ(out,
            "{\"id\":\"A\",\"Nm\":12,\"b\":null,\"Noff\":20,\"tau\":4,\"eff\":0.5,\"eff_sd\":0,"
            "\"cl\":0.9,\"limit\":25.5,\"error\":null}\n");
  EXPECT_EQ(json.own_columns(), (std::vector<std::string>{"Nm", "b", "Noff", "tau", "eff", "eff_sd",
                                                          "cl", "limit", "error"}));
}

TEST(AnalysisWriter, ExpectedLimitsKeepTheirBandsThroughAFailure) {
  analysis_options options;
  options.expected = true;
  analysis_writer wide(output_format::csv, {{0.9, "90%"}, {0.95, "95%"}}, 7, true, options);
  // For expected limits Nm moves from before b to after band, and each level gets one suffixed
  // limit column.
  EXPECT_EQ(wide.header(), "b,band,Nm,limit_90%,limit_95%,error\n");
  analysis_request background;
  background.b = 3.0;
  std::string out;
  wide.append_rows(out, background, bands_of(2));
  // A failed request with no values still gets its five band lines, with b, the count and the
  // limits empty and the message in error.
  wide.append_error_rows(out, analysis_request{}, "b 'x' is not a number");
  EXPECT_EQ(out,
            "3,-2,0,1.5,2.5,\n"
            "3,-1,2,2.5,3.5,\n"
            "3,0,4,3.5,4.5,\n"
            "3,1,6,4.5,5.5,\n"
            "3,2,8,5.5,6.5,\n"
            ",-2,,,,b 'x' is not a number\n"
            ",-1,,,,b 'x' is not a number\n"
            ",0,,,,b 'x' is not a number\n"
            ",1,,,,b 'x' is not a number\n"
            ",2,,,,b 'x' is not a number\n");
}

TEST(AnalysisWriter, IntervalTableHasTwoColumnsPerLevel) {
  analysis_options options;
  options.kind = effect_limit::interval::central;
  // A central interval gives lower and upper columns; at 3 digits, 2.6236 is shown as "2.62".
  analysis_writer table(output_format::table, {{0.6827, "68.27%"}}, 3, false, options);
  EXPECT_EQ(table.header(), "    Nm         b  lower 68.27%  upper 68.27%\n");
  analysis_request r;
  r.Nm = 5;
  r.b = 1.0;
  std::string out;
  table.append_rows(out, r, {{{2.6236, 7.3837}}, {}});
  table.append_error_rows(out, r, "no limits");
  // The error row puts the message right after the values, with no level cells.
  EXPECT_EQ(out,
            "     5         1          2.62          7.38\n"
            "     5         1  no limits\n");
}

TEST(AnalysisWriter, DecimalCommaCsvAndTheTablesCarriedColumns) {
  analysis_options options;
  options.kind = effect_limit::interval::central;
  options.b_sd = 0.5;
  // Decimal-comma csv separates fields with ';' and writes numbers with a comma mark.
  analysis_writer csv(output_format::csv, {{0.9, "90%"}}, 7, false, options, decimal_comma_style);
  csv.carry({"id"});
  EXPECT_EQ(csv.header(), "id;Nm;b;b_sd;cl;lower;upper;error\n");
  analysis_request r;
  r.Nm = 5;
  r.b = 1.5;
  r.b_sd = 0.5;
  const std::vector<std::string_view> id = {"x;1"};
  std::string out;
  csv.append_rows(out, r, {{{0.25, 7.5}}, {}}, carried_fields{id});
  csv.append_error_rows(out, r, "no limits, here", carried_fields{id});
  // "x;1" is quoted because it holds the separator, while "no limits, here" is not quoted because
  // a comma is not the separator in this style.
  EXPECT_EQ(out,
            "\"x;1\";5;1,5;0,5;0,9;0,25;7,5;\n"
            "\"x;1\";5;1,5;0,5;0,9;;;no limits, here\n");

  // The table built from the same options keeps '.' and writes "x;1" unquoted, since the style
  // applies to csv only.
  analysis_writer table(output_format::table, {{0.9, "90%"}}, 7, false, options);
  table.carry({"id"});
  EXPECT_EQ(table.header(), "id            Nm         b      b_sd  lower 90%  upper 90%\n");
  out.clear();
  table.append_rows(out, r, {{{0.25, 7.5}}, {}}, carried_fields{id});
  EXPECT_EQ(out, "x;1            5       1.5       0.5  0.2500000   7.500000\n");
}

}  // namespace
}  // namespace command_line
