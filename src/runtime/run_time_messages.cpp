#include "runtime/run_time_messages.hpp"

namespace runtime {
namespace {

struct numbered_message {
  int number;
  const char* text;
};

// One line each; the report adds the number, the statement and the unit.
constexpr numbered_message run_time_message_table[] = {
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
    {6602, "numeric field wider than the output line"},
    {6700, "not enough memory for the console unit"},
};

}  // namespace

const char* run_time_message(int number) {
  for (const numbered_message& entry : run_time_message_table) {
    if (entry.number == number) return entry.text;
  }
  return "";
}

}  // namespace runtime
