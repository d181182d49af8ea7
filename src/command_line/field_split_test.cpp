/*
 * Tests the field-splitting helpers and the delimited_record parser. The helpers covered are
 * delimiter detection from a first line and from an option's text, comment removal under each
 * comment_rule, and the blanks grammar with its decimal-comma and missing-value flags. Each
 * delimited_record case feeds add_line and checks the step it returns, then fields() or fault().
 * The cases also show that reset() or a fault leaves the record closed, so the next add_line
 * starts a fresh record.
 */
#include "command_line/field_split.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line/delimited_record.hpp"

namespace command_line {
namespace {

// Copies the span from view() into owned strings so EXPECT_EQ can compare it with a strings
// literal.
std::vector<std::string> fields_of(const field_list& fields) {
  return {fields.view().begin(), fields.view().end()};
}

using strings = std::vector<std::string>;

// As the cases show, a tab is picked over a semicolon, and a semicolon over a comma. A semicolon
// inside quotes does not count. "4 1,5" stays blanks, read as a decimal comma.
TEST(FieldSplit, DelimiterIsFoundFromTheFirstLine) {
  const struct {
    const char* line;
    delimiter expected;
  } cases[] = {
      {"Nm b", delimiter::blanks},
      {"5 1", delimiter::blanks},
      {"5,1", delimiter::comma},
      {"5, 1", delimiter::comma},
      {"4 1,5", delimiter::blanks},  // a decimal comma among blanks, as always
      {"id,expected background,Nm", delimiter::comma},
      {"5;1,2", delimiter::semicolon},
      {"\"a;b\",Nm,b", delimiter::comma},
      {"Nm\tb", delimiter::tab},
      {"x;y\tz", delimiter::tab},
  };
  // The line is streamed into each failure message so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(detect_delimiter(c.line), c.expected) << c.line;
}

// read_delimiter takes a name in any case or the delimiter character itself; an unknown name or
// empty text yields nullopt, which parse_options turns into a usage error.
TEST(FieldSplit, DelimiterOption) {
  EXPECT_EQ(read_delimiter("Semicolon"), delimiter::semicolon);
  EXPECT_EQ(read_delimiter(";"), delimiter::semicolon);
  EXPECT_EQ(read_delimiter("\t"), delimiter::tab);
  EXPECT_EQ(read_delimiter("TAB"), delimiter::tab);
  EXPECT_EQ(read_delimiter(","), delimiter::comma);
  EXPECT_EQ(read_delimiter("blanks"), delimiter::blanks);
  EXPECT_EQ(read_delimiter("pipe"), std::nullopt);
  EXPECT_EQ(read_delimiter(""), std::nullopt);
}

// Under anywhere a '#' starts a comment even with no blank before it, but not inside quotes.
// after_blank cuts only at a '#' preceded by a blank, so ",# events" stays. none keeps the line
// whole, and the text before a cut keeps its trailing blank.
TEST(FieldSplit, CommentsByRule) {
  EXPECT_EQ(without_comment("5,1 # x", comment_rule::anywhere), "5,1 ");
  EXPECT_EQ(without_comment("5,1# x", comment_rule::anywhere), "5,1");
  EXPECT_EQ(without_comment("\"#1\",5,1", comment_rule::anywhere), "\"#1\",5,1");
  EXPECT_EQ(without_comment("a,# events,b #x", comment_rule::after_blank), "a,# events,b ");
  EXPECT_EQ(without_comment("#3,5,1 # x", comment_rule::none), "#3,5,1 # x");
  // The third argument true reads the line as the continuation of an open quoted field: the quote
  // in x" closes it, so the later '#' starts a comment.
  EXPECT_EQ(without_comment("x\" # y", comment_rule::anywhere, true), "x\" ");
}

TEST(FieldSplit, BlanksGrammar) {
  field_list fields;
  // A blank, a tab and a comma between them count as one separator, so no value is missing.
  EXPECT_FALSE(split_at_blanks(" 5 \t, 1 ", fields).missing_value);
  EXPECT_EQ(fields_of(fields), (strings{"5", "1"}));
  // A comma with digits on both sides splits 1,5 in two and raises decimal_comma; with a blank
  // after the comma the flag stays down.
  EXPECT_TRUE(split_at_blanks("4 1,5", fields).decimal_comma);
  EXPECT_EQ(fields_of(fields), (strings{"4", "1", "5"}));
  EXPECT_FALSE(split_at_blanks("4 1, 5", fields).decimal_comma);
  // Two commas with nothing between them, or a comma at the end, leave a value missing.
  EXPECT_TRUE(split_at_blanks("5,,1", fields).missing_value);
  EXPECT_TRUE(split_at_blanks("5 1,", fields).missing_value);
}

using step = delimited_record::step;

TEST(DelimitedRecord, QuotesAsRfc4180) {
  delimited_record record(',');
  // A quoted field keeps its comma and a doubled quote becomes one. Blanks around unquoted and
  // quoted fields are trimmed, and an empty quoted field gives an empty string.
  ASSERT_EQ(record.add_line(R"("a,b", "say ""hi""" ,  c d  ,,"")"), step::ended);
  EXPECT_EQ(fields_of(record.fields()), (strings{"a,b", "say \"hi\"", "c d", "", ""}));
  // A quoted field runs over lines; a CR inside it is its text.
  EXPECT_EQ(record.add_line("1,\"two"), step::goes_on);
  EXPECT_TRUE(record.open());
  EXPECT_EQ(record.add_line(""), step::goes_on);
  EXPECT_EQ(record.add_line("lines\r\",3"), step::ended);
  EXPECT_EQ(fields_of(record.fields()), (strings{"1", "two\n\nlines\r", "3"}));
  // An open record dropped leaves the parser ready for the next.
  EXPECT_EQ(record.add_line("\"open"), step::goes_on);
  // reset() drops the open quote without a fault, so the next line parses as a record of its own.
  record.reset();
  EXPECT_EQ(record.add_line("5,1"), step::ended);
  EXPECT_EQ(fields_of(record.fields()), (strings{"5", "1"}));
}

// A closing quote is followed by blanks and the delimiter or the line end;
// anything else drops the record, which never runs on into the next line.
TEST(DelimitedRecord, TextAfterAClosingQuoteIsAFault) {
  // fault() holds what follows the closing quote and any blanks after it, as each case lists it.
  const struct {
    char separator;
    const char* line;
    const char* fault;
  } cases[] = {
      {',', "5,1,\"x\"y", "y"},         {',', "5,\"1\"\r", "\r"},
      {',', "\"a\" \"b\"", "\""},       {';', "\"a\"\t;\"b\",c", ","},
      {'\t', "\"a\" \t\"b\"x\t1", "x"}, {',', "\"x\"\xC3\xA9", "\xC3\xA9"},
      {',', "\"x\"\xC3", "\xC3"},
  };
  for (const auto& c : cases) {
    delimited_record record(c.separator);
    EXPECT_EQ(record.add_line(c.line), step::faulted) << c.line;
    EXPECT_EQ(record.fault(), c.fault) << c.line;
    // A fault closes the record, so open() is false and the next line starts a new record rather
    // than joining the quoted field.
    EXPECT_FALSE(record.open()) << c.line;
    // The next line starts a record of its own.
    EXPECT_EQ(record.add_line("7"), step::ended) << c.line;
    EXPECT_EQ(fields_of(record.fields()), (strings{"7"})) << c.line;
  }
  // On a later line of a quoted field too.
  delimited_record record(',');
  EXPECT_EQ(record.add_line("1,\"two"), step::goes_on);
  // The first quote on this line closes the field begun on the previous one, so the z after it is
  // the fault.
  EXPECT_EQ(record.add_line("7,3,\"z\"w"), step::faulted);
  EXPECT_EQ(record.fault(), "z");
  EXPECT_FALSE(record.open());
}

TEST(DelimitedRecord, TabsAndSemicolons) {
  delimited_record tabs('\t');
  // A blank inside a field is kept and spaces around one are trimmed. Two tabs in a row give an
  // empty field, and a quoted tab stays text.
  ASSERT_EQ(tabs.add_line("a b\t\t 5 \t\"x\ty\""), step::ended);
  EXPECT_EQ(fields_of(tabs.fields()), (strings{"a b", "", "5", "x\ty"}));
  delimited_record semicolons(';');
  // With ';' as the delimiter a comma is plain text, so 1,2 stays one field.
  ASSERT_EQ(semicolons.add_line("5;1,2;\"a;b\""), step::ended);
  EXPECT_EQ(fields_of(semicolons.fields()), (strings{"5", "1,2", "a;b"}));
}

}  // namespace
}  // namespace command_line
