// The message line of every numbered report of class F, written out
// literally, so that a changed text fails the unit and end-to-end tests alike.
#pragma once

#include <string>

namespace test_support {

struct literal_report_text {
  int number;
  const char* text;
};

constexpr literal_report_text report_texts[] = {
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
    {6505, "measured number of events must not be negative"},
    {6506, "background must not be negative"},
    {6700, "not enough memory for the console unit"},
};

/// The literal text of report F`number`; empty for a number with none.
inline std::string report_text(int number) {
  for (const literal_report_text& entry : report_texts) {
    if (entry.number == number) return entry.text;
  }
  return "";
}

/// The whole report a failed console statement of `kind` ("READ" or
/// "WRITE") writes to standard error for report F`number`.
inline std::string statement_report(int number, const std::string& kind) {
  return "\r\nrun-time error F" + std::to_string(number) + ": " + kind + "(CON)\r\n- " +
         report_text(number) + "\r\n";
}

/// The whole report of a failed READ statement.
inline std::string read_error_report(int number) {
  return statement_report(number, "READ");
}

}  // namespace test_support
