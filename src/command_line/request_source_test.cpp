#include "command_line/request_source.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_file.hpp"

namespace command_line {
namespace {

using test_support::scratch_file;

struct read_line {
  line_reader::status status;
  std::string text;
  std::int64_t number;
  bool operator==(const read_line&) const = default;
};

// Line is std::string (a copy of each line) or std::string_view (a view
// into the reader's buffer where the line lies whole in it).
template <typename Line = std::string>
std::vector<read_line> all_lines(int fd, int* waits = nullptr) {
  line_reader reader(fd, [waits] {
    if (waits != nullptr) ++*waits;
  });
  std::vector<read_line> lines;
  Line line;
  for (;;) {
    const auto status = reader.next(line);
    if (status == line_reader::status::end) return lines;
    lines.push_back({status, std::string(line), reader.line_number()});
  }
}

using status = line_reader::status;

TEST(LineReader, LinesWithAndWithoutTheLastLineEnd) {
  const scratch_file file("5 1\n\n10 3\r\nlast");
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  int waits = 0;
  const std::vector<read_line> expected = {{status::line, "5 1", 1},
                                           {status::line, "", 2},
                                           {status::line, "10 3\r", 3},
                                           {status::line, "last", 4}};
  EXPECT_EQ(all_lines(fd, &waits), expected);
  // A regular file never waits, so nothing is flushed for it.
  EXPECT_EQ(waits, 0);
  ::close(fd);
}

TEST(LineReader, LongLineKeepsItsStartAndSkipsTheRest) {
  const std::string start(max_line_length, 'x');
  const scratch_file file("1 2\n" + start + std::string(200000, 'y') + "\n3 4\n" + start + "\n");
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  const std::vector<read_line> expected = {{status::line, "1 2", 1},
                                           {status::too_long, start, 2},
                                           {status::line, "3 4", 3},
                                           {status::line, start, 4}};
  EXPECT_EQ(all_lines(fd), expected);
  ::close(fd);
}

// Views and copies read the same lines, where a line crosses the end of the
// 64 KiB buffer and where one is as long as allowed with a CR beyond.
TEST(LineReader, ViewsReadWhatCopiesRead) {
  std::string text;
  std::vector<read_line> expected;
  for (std::int64_t n = 1; text.size() < 200000; ++n) {
    std::string line = std::to_string(n * 7919) + "," + std::string(std::size_t(n % 97), '5');
    if (n == 1000) line = std::string(max_line_length, 'x') + "\r";
    text += line + "\n";
    expected.push_back({status::line, line, n});
  }
  const scratch_file file(text);
  for (const bool views : {false, true}) {
    const int fd = ::open(file.path().c_str(), O_RDONLY);
    EXPECT_EQ(views ? all_lines<std::string_view>(fd) : all_lines(fd), expected) << views;
    ::close(fd);
  }
}

// Before a read of a pipe that would wait, and only then, the reader says
// so: here the other end writes the second line only once it is told.
TEST(LineReader, PipeSaysWhenItWouldWait) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "1 2\n", 4), 4);
  int waits = 0;
  std::vector<std::string> seen_before_wait;
  std::vector<std::string> lines;
  line_reader reader(ends[0], [&] {
    ++waits;
    seen_before_wait = lines;
    ASSERT_EQ(::write(ends[1], "3 4\n", 4), 4);
    ::close(ends[1]);
  });
  std::string line;
  while (reader.next(line) == status::line) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"1 2", "3 4"}));
  // Once, after the first line: the end of the input waits for nothing.
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(seen_before_wait, std::vector<std::string>{"1 2"});
  ::close(ends[0]);
}

TEST(LineReader, FailedReadIsReported) {
  line_reader reader(-1, nullptr);
  std::string line;
  EXPECT_EQ(reader.next(line), status::failed);
  EXPECT_EQ(reader.error_number(), EBADF);
  EXPECT_EQ(reader.next(line), status::end);
}

TEST(OpenInputs, AllOpenOrTheFirstFailureNamed) {
  const scratch_file file("5 1\n");
  opened_inputs good = open_inputs({file.path(), "-"});
  ASSERT_EQ(good.error, "");
  ASSERT_EQ(good.files.size(), 2u);
  EXPECT_TRUE(good.files[0].owned);
  EXPECT_EQ(good.files[1].fd, STDIN_FILENO);
  EXPECT_FALSE(good.files[1].owned);
  close_inputs(good.files);

  const opened_inputs missing = open_inputs({file.path(), "/nonexistent/requests.txt"});
  EXPECT_EQ(missing.error, "cannot open '/nonexistent/requests.txt': No such file or directory");
  EXPECT_TRUE(missing.files.empty());
  const opened_inputs directory = open_inputs({"/tmp"});
  EXPECT_EQ(directory.error, "cannot read '/tmp': Is a directory");
}

}  // namespace
}  // namespace command_line
