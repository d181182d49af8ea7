/*
 * Turns results into table, csv or json text. The constructor builds each level's text once: its
 * separator, the level value where lines are long, and the key in json. append_rows and
 * append_error_rows pick either the aligned table row or append_lines, which writes one line per
 * level, or a single line per request when wide. The free helpers quote csv fields, escape json
 * strings and swap the decimal mark in text just appended.
 */
#include "command_line/result_writer.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "command_line/quoted_text.hpp"
#include "command_line/significant_text.hpp"

namespace command_line {

namespace {

// Room for any double in any of the forms used here.
constexpr std::size_t number_buffer_size = 64;

// With no format arguments to_chars gives the shortest text that reads back to the same value;
// result.ptr ends the text in the fixed buffer.
template <typename T, typename... Format>
void append_number(std::string& out, T value, Format... format) {
  char buffer[number_buffer_size];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  out.append(buffer, result.ptr);
}

template <typename T, typename... Format>
std::string to_text(T value, Format... format) {
  std::string text;
  append_number(text, value, format...);
  return text;
}

// As append_significant, but an exact decimal tie is rounded up, as the
// dialogue rounds it, where to_chars rounds it to even.  The value is a float
// widened to double, whose decimal expansion has at most 112 significant
// digits: 120 more digits hold all of it, so the tie test is exact.
void append_significant_ties_up(std::string& out, double value, int digits) {
  // A tie is found from 120 extra digits. For example, 0.125 at 2 digits is "1.25000...e-01": the
  // first dropped digit is 5 and only zeros follow, so it is a tie. kept "12" becomes "13" with
  // exponent -1, and the output is "0.13" where to_chars would give "0.12".
  constexpr int exact_digits = 120;
  char buffer[number_buffer_size + exact_digits];
  const auto exact = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::scientific, digits - 1 + exact_digits);
  // buffer holds d.ddd...e±XX, always with its point; the first digit
  // dropped is at digits + 1.
  const char* const e = std::find(buffer, exact.ptr, 'e');
  // buffer[0] is the first digit and buffer[1] the point, so the digits kept are buffer[0] and
  // buffer[2] up to buffer[digits]; the first digit dropped is buffer[digits + 1].
  const char* const next = buffer + digits + 1;
  const bool tie = *next == '5' && std::all_of(next + 1, e, [](char c) { return c == '0'; });
  if (!tie) {
    append_significant(out, value, digits);
    return;
  }
  std::string kept(1, buffer[0]);
  kept.append(buffer + 2, static_cast<std::size_t>(next - (buffer + 2)));
  int exponent = 0;
  // from_chars refuses a leading '+', so it is skipped; a '-' is read as part of the exponent.
  std::from_chars(e + (e[1] == '+' ? 2 : 1), exact.ptr, exponent);
  std::size_t i = kept.size();
  while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
  if (i == 0) {
    kept.insert(kept.begin(), '1');
    kept.pop_back();
    ++exponent;
  } else {
    ++kept[i - 1];
  }
  // The form is chosen as %g chooses it: scientific when the exponent is below -4 or at least
  // digits, with at least two exponent digits.
  if (exponent < -4 || exponent >= digits) {
    out += kept[0];
    if (digits > 1) out.append(".").append(kept, 1);
    char exponent_text[8];
    const auto written = std::to_chars(exponent_text, exponent_text + sizeof exponent_text,
                                       exponent < 0 ? -exponent : exponent);
    out += exponent < 0 ? "e-" : "e+";
    if (written.ptr - exponent_text < 2) out += '0';
    out.append(exponent_text, written.ptr);
  } else if (exponent >= 0) {
    // The integer part is exponent + 1 digits, and the remaining kept digits follow the point; for
    // example kept "13" with exponent 0 gives "1.3".
    out.append(kept, 0, std::size_t(exponent) + 1);
    if (std::size_t(exponent) + 1 < kept.size())
      out.append(".").append(kept, std::size_t(exponent) + 1);
  } else {
    // A negative exponent needs -exponent - 1 zeros after "0." before the kept digits.
    out.append("0.").append(std::size_t(-exponent - 1), '0').append(kept);
  }
}

}  // namespace

std::string shortest_text(double value) {
  return to_text(value);
}

// Each name is followed by the separator, and the last separator becomes the line's newline; with
// no names at all the header is empty.
std::string csv_header(const std::vector<std::string>& carried_names,
                       const std::vector<std::string>& own_names, char separator) {
  std::string line;
  for (const std::vector<std::string>* names : {&carried_names, &own_names}) {
    for (const std::string& name : *names) {
      append_csv_field(line, name, separator);
      line += separator;
    }
  }
  if (!line.empty()) line.back() = '\n';
  return line;
}

// Only what lies from `from` on is changed, so callers pass the offset where the number they just
// appended starts.
void set_decimal_mark(std::string& out, std::size_t from, char decimal) {
  if (decimal == '.') return;
  for (std::size_t i = from; i < out.size(); ++i) {
    if (out[i] == '.') out[i] = decimal;
  }
}

// The field is quoted when it holds the separator, a quote, CR or LF, or starts or ends with a
// space or tab; each quote inside is doubled.
void append_csv_field(std::string& out, std::string_view text, char separator) {
  const char specials[] = {separator, '"', '\r', '\n', '\0'};
  const bool quote = text.find_first_of(specials) != text.npos ||
                     (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                        text.back() == ' ' || text.back() == '\t'));
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  out += '"';
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    if (c >= 0x80) {
      const std::size_t length = utf8_length(text);
      if (length == 0) {
        out += "\\ufffd";
        text.remove_prefix(1);
      } else {
        out += text.substr(0, length);
        text.remove_prefix(length);
      }
      continue;
    }
    text.remove_prefix(1);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex_digits[c >> 4];
          out += hex_digits[c & 0xf];
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

// Only csv keeps the style passed in. Each level's text starts with the separator and follows the
// field before it. Long csv with separator ';' and decimal ',' gives ";0,9;" for level 0.9; wide
// csv gives the separator alone.
result_writer::result_writer(output_format format, std::vector<confidence_level> levels, int digits,
                             effect_limit::arithmetic how, bool wide, csv_style style)
    : format_(format),
      levels_(std::move(levels)),
      digits_(digits),
      how_(how),
      wide_(wide),
      style_(format == output_format::csv ? style : csv_style{}) {
  const bool json = format_ == output_format::json;
  for (const confidence_level& level : levels_) {
    std::string text(1, style_.separator);
    if (wide_) {
      if (json) {
        append_json_string(text, "limit_" + level.label);
        text += ':';
      }
    } else {
      text += json ? "\"cl\":" : "";
      append_number(text, level.value);
      // The mark is set from index 1 so the leading separator is left untouched.
      set_decimal_mark(text, 1, style_.decimal);
      text += json ? std::string(",\"limit\":") : std::string(1, style_.separator);
    }
    level_texts_.push_back(std::move(text));
  }
}

// The table has no level or error columns of its own, only Nm and b.
std::vector<std::string> result_writer::own_columns() const {
  std::vector<std::string> names = {"Nm", "b"};
  if (format_ == output_format::table) return names;
  if (wide_) {
    for (const confidence_level& level : levels_) names.push_back("limit_" + level.label);
  } else {
    names.emplace_back("cl");
    names.emplace_back("limit");
  }
  names.emplace_back("error");
  return names;
}

// json has no header, so the empty string is returned.
std::string result_writer::header() const {
  std::string line;
  switch (format_) {
    case output_format::table:
      append_carried_headings(line, carried_names_);
      append_right_aligned(line, "Nm", column_width("Nm", count_width));
      line += column_gap;
      append_right_aligned(line, "b", column_width("b", real_width));
      for (std::size_t i = 0; i < levels_.size(); ++i) {
        line += column_gap;
        append_right_aligned(line, levels_[i].label, limit_width(i));
      }
      return line + "\n";
    case output_format::csv:
      return csv_header(carried_names_, own_columns(), style_.separator);
    case output_format::json:
      break;
  }
  return {};
}

std::size_t result_writer::limit_width(std::size_t level) const {
  return column_width(levels_[level].label, std::size_t(digits_) + limit_extra_width);
}

void result_writer::append_limit(std::string& out, double limit) const {
  // A legacy limit is a float widened to double: its own shortest text is
  // the float's, which is as many digits as it has.
  const std::size_t start = out.size();
  if (how_ == effect_limit::arithmetic::legacy) {
    append_number(out, float(limit));
  } else {
    append_number(out, limit);
  }
  // The decimal mark is swapped only in the limit just appended.
  set_decimal_mark(out, start, style_.decimal);
}

void result_writer::append_csv_number(std::string& out, double value) const {
  const std::size_t start = out.size();
  append_number(out, value);
  set_decimal_mark(out, start, style_.decimal);
}

// Nm and b are right-aligned in their shortest text. Each limit has digits_ significant digits,
// rounded with ties up in the legacy arithmetic, and is padded on the left to its level's width; a
// longer limit is not cut. Levels beyond the limits given are left out.
void result_writer::append_table_row(std::string& out, const request& r,
                                     std::span<const effect_limit::limit_result> limits,
                                     const carried_fields& carried) const {
  char buffer[number_buffer_size];
  append_carried_cells(out, carried_names_, carried.texts);
  append_right_aligned(
      out, std::string_view(buffer, std::to_chars(buffer, buffer + sizeof buffer, r.Nm).ptr),
      count_width);
  out += column_gap;
  append_right_aligned(
      out, std::string_view(buffer, std::to_chars(buffer, buffer + sizeof buffer, r.b).ptr),
      real_width);
  for (std::size_t i = 0; i < limits.size() && i < levels_.size(); ++i) {
    out += column_gap;
    const std::size_t start = out.size();
    if (how_ == effect_limit::arithmetic::legacy) {
      append_significant_ties_up(out, limits[i].limit, digits_);
    } else {
      append_significant(out, limits[i].limit, digits_);
    }
    const std::size_t length = out.size() - start;
    const std::size_t width = limit_width(i);
    if (length < width) out.insert(start, width - length, ' ');
  }
  out += '\n';
}

// The carried fields and Nm and b, each followed by a separator.
void result_writer::append_start(std::string& out, const request_line& values,
                                 const carried_fields& carried, bool json) const {
  // A carried field with no text is written empty; in json each one is a key and value pair.
  for (std::size_t i = 0; i < carried_names_.size(); ++i) {
    const std::string_view text = i < carried.texts.size() ? carried.texts[i] : "";
    if (json) {
      append_json_string(out, carried_names_[i]);
      out += ':';
      append_json_string(out, text);
    } else {
      append_csv_field(out, text, style_.separator);
    }
    out += json ? ',' : style_.separator;
  }
  if (json) out += "\"Nm\":";
  // A missing value leaves an empty csv field, or null in json. b goes through append_csv_number
  // so it takes the decimal mark.
  if (values.has_Nm) {
    append_number(out, values.value.Nm);
  } else if (json) {
    out += "null";
  }
  if (json) {
    out += ",\"b\":";
  } else {
    out += style_.separator;
  }
  if (values.has_b) {
    append_csv_number(out, values.value.b);
  } else if (json) {
    out += "null";
  }
}

void result_writer::append_lines(std::string& out, const request_line& values,
                                 std::span<const effect_limit::limit_result> limits,
                                 std::string_view message, const carried_fields& carried) const {
  const bool json = format_ == output_format::json;
  // The error closes the row. In json an empty message is null and the brace is closed; in csv an
  // empty message leaves an empty last field.
  const auto append_error = [&] {
    if (json) {
      out += ",\"error\":";
      if (message.empty()) {
        out += "null";
      } else {
        append_json_string(out, message);
      }
      out += "}\n";
    } else {
      out += style_.separator;
      append_csv_field(out, message, style_.separator);
      out += '\n';
    }
  };
  const auto append_limit_value = [&](std::size_t i) {
    if (i < limits.size()) {
      append_limit(out, limits[i].limit);
    } else if (json) {
      out += "null";
    }
  };
  // Wide: a single line carries every level, one limit each, then one error.
  if (wide_) {
    if (json) out += '{';
    append_start(out, values, carried, json);
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      out += level_texts_[i];
      append_limit_value(i);
    }
    append_error();
    return;
  }
  // Every level's line starts alike: the start is formatted once, then copied.
  const std::size_t start = out.size();
  if (json) out += '{';
  append_start(out, values, carried, json);
  const std::size_t start_length = out.size() - start;
  // Long: one line per level. For example, "800000,0" plus ",0.6827," plus "1.5" plus an empty
  // error gives "800000,0,0.6827,1.5,".
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    if (i > 0) {
      // With the room reserved first the copy's source stays in place.
      out.reserve(out.size() + start_length);
      out.append(out.data() + start, start_length);
    }
    out += level_texts_[i];
    append_limit_value(i);
    append_error();
  }
}

void result_writer::append_rows(std::string& out, const request& r,
                                std::span<const effect_limit::limit_result> limits,
                                const carried_fields& carried) const {
  if (format_ == output_format::table) {
    append_table_row(out, r, limits, carried);
    return;
  }
  // Both values are marked as present, the limits are trimmed to the number of levels, and an
  // empty message gives a null or empty error field.
  request_line values;
  values.value = r;
  values.has_Nm = true;
  values.has_b = true;
  append_lines(out, values, limits.subspan(0, std::min(limits.size(), levels_.size())), {},
               carried);
}

void result_writer::append_error_rows(std::string& out, const request_line& read,
                                      std::string_view message,
                                      const carried_fields& carried) const {
  if (format_ != output_format::table) {
    // With no limits, every limit field is null or empty, and the message goes in the error column
    // of each line.
    append_lines(out, read, {}, message, carried);
    return;
  }
  // In the table, a value that could not be read is a blank padded cell; the message follows the
  // last gap without alignment.
  char buffer[number_buffer_size];
  append_carried_cells(out, carried_names_, carried.texts);
  append_right_aligned(
      out,
      read.has_Nm ? std::string_view(
                        buffer, std::to_chars(buffer, buffer + sizeof buffer, read.value.Nm).ptr)
                  : std::string_view(),
      count_width);
  out += column_gap;
  append_right_aligned(
      out,
      read.has_b ? std::string_view(buffer,
                                    std::to_chars(buffer, buffer + sizeof buffer, read.value.b).ptr)
                 : std::string_view(),
      real_width);
  out += column_gap;
  out += message;
  out += '\n';
}

// The rows for one request, in a new string.
std::string result_writer::rows(const request& r,
                                std::span<const effect_limit::limit_result> limits,
                                const carried_fields& carried) const {
  std::string out;
  append_rows(out, r, limits, carried);
  return out;
}

}  // namespace command_line
