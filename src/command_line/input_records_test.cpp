/*
 * Tests input_records end to end. Each case writes text to a scratch file and opens it. Every
 * record next() returns is rendered as its first line number with its fields, or with '!' and the
 * error. The cases cover a byte-order mark and CR LF, lines cut at blanks, quoted fields over
 * several lines, and each way a record can fail. They check that the lines a failed record took
 * come back as records of their own. Tab-delimited rows with empty end fields and the line-length
 * limit are covered too.
 */
#include "command_line/input_records.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/scratch_file.hpp"

namespace command_line {
namespace {

// Every record of `text` as "LINE: field|field" or "LINE! error".
std::vector<std::string> records_of(const std::string& text,
                                    std::optional<delimiter> forced = std::nullopt) {
  // The scratch file outlives the descriptor, which is closed only after input_records is
  // destroyed at the end of the inner block.
  const test_support::scratch_file file(text);
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  std::vector<std::string> out;
  {
    input_records records(
        fd, [] {}, forced);
    for (;;) {
      const input_records::status status = records.next();
      // failed ends the loop like end, so a read failure shows only as missing records.
      if (status == input_records::status::end || status == input_records::status::failed) break;
      std::string line = std::to_string(records.line_number());
      if (status == input_records::status::error) {
        out.push_back(line + "! " + records.error());
        // Reading goes on after an error, so the records after a bad one appear in the result.
        continue;
      }
      line += ":";
      // Each field is written after a space and before '|', so an empty field shows as " |" and
      // blanks kept inside a field stay visible.
      for (const std::string& field : records.fields()) line += " " + field + "|";
      out.push_back(line);
    }
  }
  ::close(fd);
  return out;
}

using strings = std::vector<std::string>;

// The mark is removed only from the first line read, and the CR before LF is dropped, so b carries
// no '\r'.
TEST(InputRecords, ByteOrderMarkAndCrLfAreDropped) {
  EXPECT_EQ(records_of("\xEF\xBB\xBFNm,b\r\n5,1\r\n"), (strings{"1: Nm| b|", "2: 5| 1|"}));
  // Only at the start: elsewhere it is text.
  EXPECT_EQ(records_of("5 1\n\xEF\xBB\xBF"
                       "5 1\n"),
            (strings{"1: 5| 1|",
                     "2: \xEF\xBB\xBF"
                     "5| 1|"}));
}

TEST(InputRecords, LinesWithoutTheDelimiterAreCutAtBlanks) {
  // The comma is found from the header, and comment and blank lines give no record. The fourth and
  // fifth lines hold no comma and are cut at blanks, while "7, 2" is cut at its comma with the
  // blank trimmed.
  EXPECT_EQ(records_of("Nm,b\n# note\n\n5 1\n0\t0  # none\n7, 2\n"),
            (strings{"1: Nm| b|", "4: 5| 1|", "5: 0| 0|", "6: 7| 2|"}));
  // Not when the delimiter is forced.
  EXPECT_EQ(records_of("5 1\n", delimiter::comma), (strings{"1: 5 1|"}));
}

TEST(InputRecords, QuotedFieldsRunOverLinesAndAreClosedByTheEnd) {
  // Each line loses its CR before the parser sees it, so the field spanning two lines holds only
  // '\n' between them. The quote still open at the end is an error at its own first line, 4.
  EXPECT_EQ(records_of("id,Nm,b\n\"two\r\nlines\",5,1\n\"open,5,1\n"),
            (strings{"1: id| Nm| b|", "2: two\nlines| 5| 1|",
                     "4! a quoted field is not closed by the end of the input: '\"open,5,1'"}));
}

// A record that cannot be read is an error at its first line, and every
// line after that one is read again: no request is swallowed into a field.
TEST(InputRecords, MalformedQuotesLoseNoLaterLine) {
  // Each case names its edge, then gives the input and the records expected. Lines after a failed
  // record keep their own numbers.
  const struct {
    const char* edge;
    std::string text;
    strings records;
  } cases[] = {
      {"text after a closing quote",
       "Nm,b,ID\n5,1,\"x\"y\n7,3,\"z\"\n8,4,w\n",
       {"1: Nm| b| ID|",
        "2! a closing quote is followed by 'y', not by a comma or the line end: '5,1,\"x\"y'",
        "3: 7| 3| z|", "4: 8| 4| w|"}},
      {"a second CR after a closing quote (CR LF made twice)",
       "Nm,b\r\n5,\"1\"\r\r\n7,2\r\n8,\"3\"\r\n9,4\r\n",
       {"1: Nm| b|",
        "2! a closing quote is followed by '\\r', not by a comma or the line end: '5,\"1\"\\r'",
        "3: 7| 2|", "4: 8| 3|", "5: 9| 4|"}},
      {"a quote after the blanks that follow a closing quote",
       "a;b\n\"x\" \"y\";1\n",
       {"1: a| b|",
        "2! a closing quote is followed by '\"', not by a semicolon or the line end: '\"x\" "
        "\"y\";1'"}},
      {"a whole character after a closing quote",
       "a\tb\n\"x\"\xC3\xA9\t1\n",
       {"1: a| b|",
        "2! a closing quote is followed by '\xC3\xA9', not by a tab or the line end: "
        "'\"x\"\xC3\xA9\\t1'"}},
      {"a quote left open, closed badly lines later",
       "id,Nm,b\n\"x,5,1\n7,3\n\"y\",8,4\n",
       {"1: id| Nm| b|",
        "2! the quoted field begun on this line ends on line 4 in a quote followed by 'y', not by "
        "a "
        "comma or the line end: '\"x,5,1'",
        "3: 7| 3|", "4: y| 8| 4|"}},
      {"a quote left open to the end of the input",
       "id,Nm,b\n\"open,5,1\n7,3\n# note\n8,4",
       {"1: id| Nm| b|", "2! a quoted field is not closed by the end of the input: '\"open,5,1'",
        "3: 7| 3|", "5: 8| 4|"}},
      {"a line read again opens a quote that fails in turn",
       "Nm,b\n\"a,1\n\"b,2\n3,4\n",
       {"1: Nm| b|",
        "2! the quoted field begun on this line ends on line 3 in a quote followed by 'b', not by "
        "a "
        "comma or the line end: '\"a,1'",
        "3! a quoted field is not closed by the end of the input: '\"b,2'", "4: 3| 4|"}},
      {"a quote left open before a line too long",
       "Nm,b\n\"a,1\n2,3\n" + std::string(max_line_length + 1, '7') + "\n5,1\n",
       {"1: Nm| b|", "2! a quoted field runs over 4096 bytes: '\"a,1'", "3: 2| 3|",
        "4! line longer than 4096 bytes: '" + std::string(40, '7') + "...'", "5: 5| 1|"}},
      {"quoted fields as RFC 4180 writes them",
       "a,b\n\" 10 \" , \"say \"\"hi\"\"\"\t\n\"x\"\n",
       {"1: a| b|", "2:  10 | say \"hi\"|", "3: x|"}},
      {"a quote inside a field that does not start with one",
       "a,b\n12\" pipe,5\"\"\n",
       {"1: a| b|", "2: 12\" pipe| 5\"\"|"}},
  };
  for (const auto& c : cases) EXPECT_EQ(records_of(c.text), c.records) << c.edge;
}

// Past a record that runs over the limit, every line it took is read again.
TEST(InputRecords, QuoteLeftOpenForThousandsOfLinesLosesNone) {
  std::string text = "Nm,b\n\"open,1\n";
  // The opening line has 7 bytes and each taken line adds 4, a '\n' and a three-byte line. So the
  // 1023rd taken line would pass the 4096-byte limit the messages name. The record drops there,
  // and every line it took is read again.
  for (int i = 0; i < 3000; ++i) text += std::to_string(i % 10) + ",1\n";
  const strings records = records_of(text);
  // 3002 records: the header, the error and the 3000 lines as records of their own.
  ASSERT_EQ(records.size(), 3002u);
  EXPECT_EQ(records[1], "2! a quoted field runs over 4096 bytes: '\"open,1'");
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(records[std::size_t(i) + 2],
              std::to_string(i + 3) + ": " + std::to_string(i % 10) + "| 1|");
  }
}

// In a tab-separated input a tab at either end of a line is a delimiter,
// around an empty field: the row keeps its fields, its error is theirs.
TEST(InputRecords, TabsAtTheEndsOfALineAreDelimiters) {
  // Only spaces are trimmed here, so a leading or trailing tab stays and makes an empty field. A
  // line of spaces has no content and gives no record.
  EXPECT_EQ(records_of("Nm\tb\n\t3\n5\t\n\t\n  \n"),
            (strings{"1: Nm| b|", "2: | 3|", "3: 5| |", "4: | |"}));
  // With commas a line of delimiters alone still has content: "," gives two empty fields and ",,"
  // three.
  EXPECT_EQ(records_of("Nm,b\n,\n,,\n"), (strings{"1: Nm| b|", "2: | |", "3: | | |"}));
}

TEST(InputRecords, LineLimitLeavesOutTheCr) {
  // "5 " plus longest fills max_line_length exactly and the CR is not counted. One more digit
  // makes the line too long, and its error quotes the first 40 bytes followed by "...".
  const std::string longest(max_line_length - 2, '1');
  EXPECT_EQ(records_of("5 " + longest + "\r\n"), (strings{"1: 5| " + longest + "|"}));
  EXPECT_EQ(
      records_of("5 " + longest + "1\r\n5 1\n"),
      (strings{"1! line longer than 4096 bytes: '5 " + std::string(38, '1') + "...'", "2: 5| 1|"}));
}

}  // namespace
}  // namespace command_line
