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
  const test_support::scratch_file file(text);
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  std::vector<std::string> out;
  {
    input_records records(
        fd, [] {}, forced);
    for (;;) {
      const input_records::status status = records.next();
      if (status == input_records::status::end || status == input_records::status::failed) break;
      std::string line = std::to_string(records.line_number());
      if (status == input_records::status::error) {
        out.push_back(line + "! " + records.error());
        continue;
      }
      line += ":";
      for (const std::string& field : records.fields()) line += " " + field + "|";
      out.push_back(line);
    }
  }
  ::close(fd);
  return out;
}

using strings = std::vector<std::string>;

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
  EXPECT_EQ(records_of("Nm,b\n# note\n\n5 1\n0\t0  # none\n7, 2\n"),
            (strings{"1: Nm| b|", "4: 5| 1|", "5: 0| 0|", "6: 7| 2|"}));
  // Not when the delimiter is forced.
  EXPECT_EQ(records_of("5 1\n", delimiter::comma), (strings{"1: 5 1|"}));
}

TEST(InputRecords, QuotedFieldsRunOverLinesAndAreClosedByTheEnd) {
  EXPECT_EQ(records_of("id,Nm,b\n\"two\r\nlines\",5,1\n\"open,5,1\n"),
            (strings{"1: id| Nm| b|", "2: two\nlines| 5| 1|",
                     "4! a quoted field is not closed by the end of the input: '\"open,5,1'"}));
}

TEST(InputRecords, LineLimitLeavesOutTheCr) {
  const std::string longest(max_line_length - 2, '1');
  EXPECT_EQ(records_of("5 " + longest + "\r\n"), (strings{"1: 5| " + longest + "|"}));
  EXPECT_EQ(
      records_of("5 " + longest + "1\r\n5 1\n"),
      (strings{"1! line longer than 4096 bytes: '5 " + std::string(38, '1') + "...'", "2: 5| 1|"}));
}

}  // namespace
}  // namespace command_line
