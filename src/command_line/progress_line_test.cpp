#include "command_line/progress_line.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace command_line {
namespace {

using seconds = std::chrono::duration<double>;

TEST(ProgressLine, TextShowsTheRateAndWithAKnownSizeTheShareAndTimeLeft) {
  EXPECT_EQ(progress_line::text(seconds(0), 0, 0, 0, 0), "effect-limit: 0 answered");
  // Size unknown (a pipe): the count and the rate only.
  EXPECT_EQ(progress_line::text(seconds(2), 1000, 1500, 0, 0),
            "effect-limit: 1000 answered, 500/s");
  // 2000 records in the first 5000 of 10000 bytes: 4000 to answer, a
  // quarter done, 3000 left at 500/s.
  EXPECT_EQ(progress_line::text(seconds(2), 1000, 2000, 5000, 10000),
            "effect-limit: 1000 answered, 500/s, 25%, 0:06 left");
  // 10000 to answer, 9900 of them left at 10/s: 990 s.
  EXPECT_EQ(progress_line::text(seconds(10), 100, 100, 1000, 100000),
            "effect-limit: 100 answered, 10/s, 1%, 16:30 left");
  // Every record read and answered.
  EXPECT_EQ(progress_line::text(seconds(4), 4000, 4000, 10000, 10000),
            "effect-limit: 4000 answered, 1000/s, 100%, 0:00 left");
}

}  // namespace
}  // namespace command_line
