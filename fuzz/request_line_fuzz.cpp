// Fuzz target: the command line's readers of a request line, of each of its
// values and of a --cl list, on any bytes.  What each accepts must be in its
// domain and read back to itself from its own shortest text; values must
// agree with the C library's strtod; every error must quote the text and
// carry no control byte; a header line must never be a request.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "command_line/column_table.hpp"
#include "command_line/confidence_list.hpp"
#include "command_line/field_split.hpp"
#include "command_line/request_line.hpp"
#include "command_line/request_values.hpp"
#include "fuzz_check.hpp"

namespace {

const std::uint8_t* input_data;
std::size_t input_size;

[[noreturn]] void fail(const std::string& what) {
  fuzz::fail(what, input_data, input_size);
}

template <typename T>
std::string shortest(T value) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void check_error(const std::string& error, const char* reader) {
  if (error.find('\'') == std::string::npos)
    fail(std::string(reader) + ": unquoted error: " + error);
  for (const char c : error) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f)
      fail(std::string(reader) + ": control byte in error: " + error);
  }
}

bool b_in_domain(double b) {
  return std::isfinite(b) && b >= 0.0 && !std::signbit(b);
}

// Only blanks and tabs before the first '#', and a CR at most just before the end.
bool is_blank_or_comment(std::string_view line) {
  line = line.substr(0, line.find('#'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

void check_line(std::string_view text) {
  const command_line::request_line read = command_line::read_request_line(text);
  switch (read.kind) {
    case command_line::line_kind::nothing:
      if (!is_blank_or_comment(text)) fail("a line with values read as nothing");
      break;
    case command_line::line_kind::error:
      check_error(read.error, "line");
      break;
    case command_line::line_kind::request: {
      if (read.value.Nm < 0 || read.value.Nm > 2147483647) fail("Nm out of range accepted");
      if (!b_in_domain(read.value.b))
        fail("b out of its domain accepted: " + shortest(read.value.b));
      const std::string again = std::to_string(read.value.Nm) + "," + shortest(read.value.b);
      const command_line::request_line reread = command_line::read_request_line(again);
      if (reread.kind != command_line::line_kind::request || reread.value.Nm != read.value.Nm ||
          shortest(reread.value.b) != shortest(read.value.b)) {
        fail("accepted request does not read back from " + again);
      }
      command_line::field_list fields;
      std::string_view content =
          command_line::without_comment(text, command_line::comment_rule::anywhere);
      if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
      command_line::split_at_blanks(content, fields);
      if (command_line::is_header(fields.view(), command_line::default_column_names())) {
        fail("a request taken for a header");
      }
      break;
    }
  }
}

void check_values(std::string_view text) {
  const std::string terminated(text);
  const bool has_nul = terminated.find('\0') != std::string::npos;

  const command_line::Nm_value Nm = command_line::read_Nm(text);
  if (!Nm.error.empty()) {
    check_error(Nm.error, "Nm");
  } else {
    if (Nm.value < 0 || Nm.value > 2147483647) fail("Nm out of range accepted");
    // An accepted Nm is exactly an integer, which strtod reads exactly.
    if (!has_nul && std::strtod(terminated.c_str(), nullptr) != double(Nm.value)) {
      fail("Nm differs from strtod: " + std::to_string(Nm.value));
    }
  }

  const command_line::b_value b = command_line::read_b(text);
  if (!b.error.empty()) {
    check_error(b.error, "b");
  } else {
    if (!b_in_domain(b.value)) fail("b out of its domain accepted: " + shortest(b.value));
    // Both round the decimal correctly: the same double ("-0" is 0 for both).
    if (!has_nul && std::strtod(terminated.c_str(), nullptr) != b.value) {
      fail("b differs from strtod: " + shortest(b.value));
    }
    const command_line::b_value again = command_line::read_b(shortest(b.value));
    if (!again.error.empty() || shortest(again.value) != shortest(b.value)) {
      fail("b does not read back from " + shortest(b.value));
    }
  }
}

void check_confidence_list(std::string_view text) {
  const command_line::confidence_list list = command_line::read_confidence_list(text);
  if (!list.error.empty()) {
    check_error(list.error, "--cl");
    if (!list.levels.empty()) fail("--cl: levels with an error");
    return;
  }
  if (list.levels.empty()) fail("--cl: no level and no error");
  for (const command_line::confidence_level& level : list.levels) {
    if (!(level.value > 0.0 && level.value < 1.0)) fail("--cl: level outside (0, 1) accepted");
    // The label is a percentage that reads back to the same level and label,
    // and the level's shortest text reads back to the same level.
    const command_line::confidence_list from_label =
        command_line::read_confidence_list(level.label);
    if (level.label.empty() || level.label.back() != '%' || from_label.levels.size() != 1 ||
        from_label.levels[0].value != level.value || from_label.levels[0].label != level.label) {
      fail("--cl: label " + level.label + " does not read back");
    }
    const command_line::confidence_list from_value =
        command_line::read_confidence_list(shortest(level.value));
    const std::string value_text = shortest(level.value);
    if (value_text.find('e') == std::string::npos &&
        (from_value.levels.size() != 1 || from_value.levels[0].value != level.value)) {
      fail("--cl: level " + value_text + " does not read back");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input_data = data;
  input_size = size;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_line(text);
  check_values(text);
  check_confidence_list(text);
  return 0;
}
