// Checks and inputs shared by the robustness tests: the common end of every
// finite run, and long runs of one byte to build streams from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "robustness_report.hpp"
#include "robustness_stream.hpp"

namespace robustness {

/// Checks the common end of every finite run: status 1 by exit, exactly one
/// report, and the output's open line closed; `what` names the run.
inline void expect_one_report_and_status_1(const stream_result& result, const std::string& what) {
  EXPECT_FALSE(result.timed_out) << what;
  EXPECT_EQ(result.signal_number, 0) << what;
  EXPECT_EQ(result.exit_status, 1) << what;
  EXPECT_TRUE(is_one_report(result.err)) << what;
  // The process end closes the output line it left open.
  EXPECT_EQ(result.out_tail.substr(result.out_tail.size() -
                                   std::min<std::size_t>(2, result.out_tail.size())),
            "\r\n")
      << what;
}

/// `head`, then `count` copies of `byte`, then `tail`.
inline std::string run_of(const std::string& head, std::size_t count, char byte,
                          const std::string& tail = "") {
  std::string text = head;
  text.append(count, byte);
  text.append(tail);
  return text;
}

}  // namespace robustness
