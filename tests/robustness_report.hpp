// What every failing run must leave on standard error: exactly one
// well-formed run-time error report.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/report_texts.hpp"

namespace robustness {

/// Success when `err` is exactly one report: "\r\nrun-time error ", the class
/// letter and four digits, the statement label, one line of message text
/// (the literal text of test_support::report_text for class F), then CR LF, and nothing else.
inline ::testing::AssertionResult is_one_report(const std::string& err) {
  const std::string head = "\r\nrun-time error ";
  if (err.compare(0, head.size(), head) != 0 || err.size() < head.size() + 9) {
    return ::testing::AssertionFailure() << "no report head in \"" << err << "\"";
  }
  const char letter = err[head.size()];
  const std::string digits = err.substr(head.size() + 1, 4);
  if ((letter != 'F' && letter != 'M') ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return ::testing::AssertionFailure() << "bad number in \"" << err << "\"";
  }
  const int number = std::atoi(digits.c_str());
  const std::string rest = err.substr(head.size() + 5);
  if (letter == 'M') {
    const std::string label = ": MATH\r\n- ";
    const std::size_t text_end = rest.find("\r\n", label.size());
    if (rest.compare(0, label.size(), label) != 0 || text_end == std::string::npos ||
        text_end == label.size() || text_end + 2 != rest.size() ||
        rest.find('\n', label.size()) != text_end + 1) {
      return ::testing::AssertionFailure() << "bad MATH report \"" << err << "\"";
    }
    return ::testing::AssertionSuccess();
  }
  const std::string message = test_support::report_text(number);
  if (message.empty())
    return ::testing::AssertionFailure() << "unknown number in \"" << err << "\"";
  for (const std::string label : {": READ(CON)\r\n- ", ": WRITE(CON)\r\n- ", "\r\n- "}) {
    if (rest == label + message + "\r\n") return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "malformed report \"" << err << "\"";
}

/// The current environment with the pause's command interpreter pointed at
/// a program that does not exist, so that no input can ever run a command.
inline std::vector<std::string> environment_without_commands() {
  std::vector<std::string> env = {"COMSPEC=/nonexistent/effect-limit-no-interpreter",
                                  "PATH=/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

}  // namespace robustness
