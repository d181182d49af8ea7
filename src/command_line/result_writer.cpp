#include "command_line/result_writer.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace command_line {

namespace {

// Room for any double in any of the forms used here.
constexpr std::size_t number_buffer_size = 64;

template <typename T, typename... Format>
std::string to_text(T value, Format... format) {
  char buffer[number_buffer_size];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  return std::string(buffer, result.ptr);
}

// `value` with exactly `digits` significant digits, trailing zeros kept (as
// printf's "%#.*g" without a bare trailing point): fixed form for decimal
// exponents -4 to digits - 1, exponent form otherwise.  The exponent is the
// one of the value rounded to `digits` digits (9.9999996 is 10.00000).
std::string significant_text(double value, int digits) {
  std::string scientific = to_text(value, std::chars_format::scientific, digits - 1);
  int exponent = 0;
  const std::size_t e = scientific.find('e');
  std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1),
                  scientific.data() + scientific.size(), exponent);
  if (exponent < -4 || exponent >= digits) return scientific;
  return to_text(value, std::chars_format::fixed, digits - 1 - exponent);
}

void append_right_aligned(std::string& line, const std::string& text, std::size_t width) {
  if (text.size() < width) line.append(width - text.size(), ' ');
  line += text;
}

}  // namespace

std::string shortest_text(double value) {
  return to_text(value);
}

result_writer::result_writer(output_format format, std::vector<confidence_level> levels, int digits,
                             effect_limit::arithmetic how)
    : format_(format), levels_(std::move(levels)), digits_(digits), how_(how) {}

std::string result_writer::header() const {
  switch (format_) {
    case output_format::table: {
      std::string line;
      append_right_aligned(line, "Nm", Nm_width);
      line += column_gap;
      append_right_aligned(line, "b", b_width);
      for (std::size_t i = 0; i < levels_.size(); ++i) {
        line += column_gap;
        append_right_aligned(line, levels_[i].label, limit_width(i));
      }
      return line + "\n";
    }
    case output_format::csv:
      return "Nm,b,cl,limit\n";
    case output_format::json:
      break;
  }
  return {};
}

std::size_t result_writer::limit_width(std::size_t level) const {
  return std::max(levels_[level].label.size(), std::size_t(digits_) + limit_extra_width);
}

std::string result_writer::limit_text(double limit) const {
  // A legacy limit is a float widened to double: its own shortest text is
  // the float's, which is as many digits as it has.
  return how_ == effect_limit::arithmetic::legacy ? to_text(float(limit)) : to_text(limit);
}

std::string result_writer::table_row(const request& r,
                                     std::span<const effect_limit::limit_result> limits) const {
  std::string line;
  append_right_aligned(line, to_text(r.Nm), Nm_width);
  line += column_gap;
  append_right_aligned(line, shortest_text(r.b), b_width);
  for (std::size_t i = 0; i < limits.size() && i < levels_.size(); ++i) {
    line += column_gap;
    append_right_aligned(line, significant_text(limits[i].limit, digits_), limit_width(i));
  }
  return line + "\n";
}

std::string result_writer::rows(const request& r,
                                std::span<const effect_limit::limit_result> limits) const {
  if (format_ == output_format::table) return table_row(r, limits);
  const std::string Nm = to_text(r.Nm);
  const std::string b = shortest_text(r.b);
  std::string text;
  for (std::size_t i = 0; i < limits.size() && i < levels_.size(); ++i) {
    const std::string cl = shortest_text(levels_[i].value);
    const std::string limit = limit_text(limits[i].limit);
    if (format_ == output_format::csv) {
      text += Nm + "," + b + "," + cl + "," + limit + "\n";
    } else {
      text += "{\"Nm\":" + Nm + ",\"b\":" + b + ",\"cl\":" + cl + ",\"limit\":" + limit + "}\n";
    }
  }
  return text;
}

}  // namespace command_line
