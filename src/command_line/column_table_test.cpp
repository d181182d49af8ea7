/*
 * Tests column_table's handling of headers and --column. They cover what counts as a header,
 * finding known columns in any order and case while carrying the rest, and --column mapping with
 * its refusals. They also check each header error message, the sideband standing in for b, and
 * background-only requests that skip Nm.
 */
#include "command_line/column_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_line {
namespace {

// Passed as `reserved` to read_header, so a carried column named "limit" (or, once remapped, "Nm")
// is refused.
const std::vector<std::string> csv_columns = {"Nm", "b", "cl", "limit", "error"};

// Each line is a header for a different reason: a known name, a known name after an empty field
// that is skipped, a leading letter, a leading letter in the second field only, a leading '_', and
// a first byte of 0x80 or more.
TEST(ColumnTable, HeaderIsALineWithANameInIt) {
  const column_names names = default_column_names();
  for (const std::vector<std::string>& fields :
       std::vector<std::vector<std::string>>{{"Nm", "b"},
                                             {"", "Nm", "b"},
                                             {"counts", "background"},
                                             {"5", "x"},
                                             {"_id", "1"},
                                             {"\xc3\xa9t\xc3\xa9", "1"}}) {
    EXPECT_TRUE(is_header(fields, names)) << fields[0] << "," << fields[1];
  }
  // None is a header: digits, number words in mixed case, empty fields, and values starting with a
  // digit, '+' or '.'.
  for (const std::vector<std::string>& fields : std::vector<std::vector<std::string>>{
           {"5", "1"}, {"nan", "inf"}, {"Infinity", "NaN"}, {"", ""}, {"1e3", "+.5"}}) {
    EXPECT_FALSE(is_header(fields, names)) << fields[0] << "," << fields[1];
  }
}

// "B" is found at 1 and "nm" at 3; "id" and "note" keep their positions 0 and 2, and field_count
// counts all four fields.
TEST(ColumnTable, ColumnsAreFoundInAnyOrderAndCaseAndTheOthersCarried) {
  const header_layout read = read_header(std::vector<std::string>{"id", "B", "note", "nm"},
                                         default_column_names(), csv_columns);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.layout.field_count, 4u);
  EXPECT_EQ(read.layout.position[index_of(column_id::Nm)], 3u);
  EXPECT_EQ(read.layout.position[index_of(column_id::b)], 1u);
  EXPECT_EQ(read.layout.carried, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(read.layout.carried_name, (std::vector<std::string>{"id", "note"}));
}

TEST(ColumnTable, ColumnOptionMapsNames) {
  column_names names = default_column_names();
  // Spaces around '=' are trimmed and "nm" and "B" match Nm and b ignoring case; the new names are
  // then matched in any case too.
  ASSERT_EQ(read_column_names({"nm = counts", "B=expected background"}, names), "");
  EXPECT_TRUE(names.mapped);
  const header_layout read = read_header(
      std::vector<std::string>{"Expected Background", "id", "COUNTS"}, names, csv_columns);
  ASSERT_EQ(read.error, "") << read.error;
  EXPECT_EQ(read.layout.position[index_of(column_id::Nm)], 2u);
  EXPECT_EQ(read.layout.position[index_of(column_id::b)], 0u);
  EXPECT_EQ(read.layout.carried_name, (std::vector<std::string>{"id"}));
  // A column named Nm is then no longer the request's, and the output has one.
  EXPECT_EQ(read_header(std::vector<std::string>{"expected background", "Nm", "counts"}, names,
                        csv_columns)
                .error,
            "the header's column 'Nm' would be carried into the output, which has a column of "
            "that name");
}

TEST(ColumnTable, BadColumnOptionsAreRefused) {
  // Traced in order: no '='; the empty item after a trailing comma; an unknown column, with the
  // known ones listed; an empty name; and two names equal ignoring case across separate texts.
  const struct {
    std::vector<std::string> texts;
    const char* error;
  } cases[] = {
      {{"Nm"}, "'Nm' is not COLUMN=NAME (e.g. Nm=counts)"},
      {{"Nm=a,"}, "'' is not COLUMN=NAME (e.g. Nm=counts)"},
      {{"rate=x"}, "'rate' is not a column of a request (Nm, b, b_sd, eff, eff_sd, Noff, tau)"},
      {{"b="}, "no name for b"},
      {{"Nm=x", "b=X"}, "Nm and b cannot both be read from 'x'"},
  };
  for (const auto& c : cases) {
    column_names names = default_column_names();
    EXPECT_EQ(read_column_names(c.texts, names), c.error);
  }
}

TEST(ColumnTable, BadHeadersAreRefusedNamingTheColumn) {
  // With b mapped to "bg", a header holding "b" lacks bg, and that missing column is reported
  // first.
  column_names mapped = default_column_names();
  ASSERT_EQ(read_column_names({"b=bg"}, mapped), "");
  // An optional column named by --column is as wanted as a required one.
  column_names sigma = default_column_names();
  ASSERT_EQ(read_column_names({"b_sd=sigma"}, sigma), "");
  column_names ratio = default_column_names();
  ASSERT_EQ(read_column_names({"tau=ratio,Noff=off,b=bg"}, ratio), "");
  // The cases in order: Nm missing, with the --column hint; a mapped b; a named optional column; a
  // named b despite a sideband; Nm twice ignoring case; a carried name twice; and a carried name
  // that is reserved.
  const struct {
    std::vector<std::string> fields;
    const column_names names;
    const char* error;
  } cases[] = {
      {{"id", "b"},
       default_column_names(),
       "the header has no column 'Nm' ('id', 'b'); --column Nm=NAME reads it from another"},
      {{"Nm", "b"}, mapped, "the header has no column 'bg' for b ('Nm', 'b')"},
      {{"Nm", "b", "sd"}, sigma, "the header has no column 'sigma' for b_sd ('Nm', 'b', 'sd')"},
      {{"Nm", "off", "ratio"}, ratio, "the header has no column 'bg' for b ('Nm', 'off', 'ratio')"},
      {{"Nm", "b", "NM"},
       default_column_names(),
       "the header has two columns 'Nm' ('Nm', 'b', 'NM')"},
      {{"x", "Nm", "b", "x"},
       default_column_names(),
       "the header has two columns 'x' ('x', 'Nm', 'b', 'x')"},
      {{"limit", "Nm", "b"},
       default_column_names(),
       "the header's column 'limit' would be carried into the output, which has a column of "
       "that name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_header(c.fields, c.names, csv_columns).error, c.error);
  }
}

TEST(ColumnTable, SidebandStandsInForBAndNeedsBothItsColumns) {
  // All four fields are known, so nothing is carried, and b may be absent because Noff and tau are
  // both there.
  const header_layout sideband = read_header(std::vector<std::string>{"nm", "TAU", "noff", "eff"},
                                             default_column_names(), csv_columns);
  ASSERT_EQ(sideband.error, "");
  EXPECT_FALSE(sideband.layout.has(column_id::b));
  EXPECT_EQ(sideband.layout.position[index_of(column_id::Noff)], 2u);
  EXPECT_EQ(sideband.layout.position[index_of(column_id::tau)], 1u);
  EXPECT_EQ(sideband.layout.position[index_of(column_id::eff)], 3u);
  EXPECT_TRUE(sideband.layout.carried.empty());
  EXPECT_EQ(
      read_header(std::vector<std::string>{"Nm", "tau"}, default_column_names(), csv_columns).error,
      "the header has a column 'tau' but no column 'Noff': a sideband is given by Noff and "
      "tau ('Nm', 'tau')");
}

// For expected limits a request is its background: lines hold b alone, and
// a header's Nm column is skipped, neither read nor carried.
TEST(ColumnTable, BackgroundOnlyRequestsSkipNm) {
  // Without a header a line holds b alone at position 0, so field_count is 1.
  const column_needs background_only{true};
  const column_layout plain = layout_without_header(background_only);
  EXPECT_EQ(plain.field_count, 1u);
  EXPECT_EQ(plain.position[index_of(column_id::b)], 0u);
  EXPECT_FALSE(plain.has(column_id::Nm));
  // The header's Nm is skipped, leaving only "id" carried; a header of b alone is accepted because
  // Nm is not wanted.
  const header_layout named = read_header(std::vector<std::string>{"id", "Nm", "b"},
                                          default_column_names(), csv_columns, background_only);
  ASSERT_EQ(named.error, "");
  EXPECT_FALSE(named.layout.has(column_id::Nm));
  EXPECT_EQ(named.layout.carried_name, (std::vector<std::string>{"id"}));
  EXPECT_EQ(read_header(std::vector<std::string>{"b"}, default_column_names(), csv_columns,
                        background_only)
                .error,
            "");
}

}  // namespace
}  // namespace command_line
