// What every failing run must leave on standard error: exactly one
// well-formed run-time error report.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace robustness {

/// The message line of each numbered report of class F, written out here so
/// that a changed text fails the tests; empty for an unknown number.
inline std::string report_message(int number) {
  static const struct {
    int number;
    const char* text;
  } messages[] = {
      {6100, "integer value out of range: the value or repeat count exceeds 32 bits"},
      {6101, "invalid character in an integer value or repeat count"},
      {6102, "real value out of range: the magnitude exceeds the double-precision range"},
      {6103, "invalid real value: the text is not a number"},
      {6104, "real value too large for single precision"},
      {6302, "more than one '#' in an integer value"},
      {6303, "radix outside the range 2 to 36"},
      {6407, "input line longer than 130 characters"},
      {6421, "write refused: access denied"},
      {6422, "write failed: no space left on the device"},
      {6500, "standard input cannot be read"},
      {6501, "end of input"},
      {6502, "repeat count of zero"},
      {6503, "more than one repeat count in a value"},
      {6504, "a parenthesised or quoted value cannot be read as a number"},
      {6602, "numeric field wider than the output line"},
      {6700, "not enough memory for the console unit"},
  };
  for (const auto& m : messages) {
    if (m.number == number) return m.text;
  }
  return "";
}

/// Success when `err` is exactly one report: "\r\nrun-time error ", the class
/// letter and four digits, the statement label, one line of message text
/// (the text of report_message for class F), then CR LF, and nothing else.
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
  const std::string message = report_message(number);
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
