/*
 * Builds the text of a real analysis's answers as a fixed-width table, as csv or as JSON Lines.
 * The constructor fixes the format, the levels, the interval kind and the expected-limit mode, and
 * it works out each level's cl text once. show() and carry() must be called before header() and
 * the row writers, because value_columns() and the carried names shape every line. For csv and
 * json, append_rows and append_error_rows both go through append_lines. That method starts each
 * line with append_start (the carried fields, then the request's values) and ends it with the
 * error field, so a failed request keeps the same lines with empty or null results. The table path
 * instead right-aligns each cell to the width header() gives its heading.
 */
#include "command_line/analysis_writer.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "command_line/significant_text.hpp"

namespace command_line {

namespace {

using value_column = analysis_writer::value_column;

// The band's column in the table: "band", "-2".
constexpr std::size_t band_width = 4;

// Writes the shortest text std::to_chars gives for `value`; for a double that is the shortest that
// reads back exactly, so 4.0 gives "4" and 0.5 gives "0.5".
template <typename T>
void append_number(std::string& out, T value) {
  char buffer[64];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The same name serves as the table and csv heading and the json key, and own_columns() builds
// from it, so renaming one changes all of them.
const char* name_of(value_column column) {
  switch (column) {
    case value_column::Nm:
      return "Nm";
    case value_column::b:
      return "b";
    case value_column::b_sd:
      return "b_sd";
    case value_column::Noff:
      return "Noff";
    case value_column::tau:
      return "tau";
    case value_column::eff:
      return "eff";
    case value_column::eff_sd:
      return "eff_sd";
  }
  return "";
}

// A count's typical width, or a real's, or the heading's where that is wider.
std::size_t width_of(value_column column) {
  // Nm and Noff are counts and are sized with count_width; every other value column is a real and
  // is sized with real_width.
  return column_width(name_of(column), column == value_column::Nm || column == value_column::Noff
                                           ? count_width
                                           : real_width);
}

// The shortest text of the value in `column`, or nothing when absent.
std::optional<std::string> text_of(const analysis_request& r, value_column column) {
  // An absent field gives nothing, which csv writes as an empty field, json as null and the table
  // as blank padding.
  const auto shown = [](const auto& value) -> std::optional<std::string> {
    if (!value) return std::nullopt;
    std::string text;
    append_number(text, *value);
    return text;
  };
  switch (column) {
    case value_column::Nm:
      return shown(r.Nm);
    case value_column::b:
      return shown(r.b);
    case value_column::b_sd:
      return shown(r.b_sd);
    case value_column::Noff:
      return shown(r.Noff);
    case value_column::tau:
      return shown(r.tau);
    case value_column::eff:
      return shown(r.eff);
    case value_column::eff_sd:
      return shown(r.eff_sd);
  }
  return std::nullopt;
}

// The carried field at `i`, or nothing when the record has none.
std::string_view carried_at(const carried_fields& carried, std::size_t i) {
  // A record with fewer fields than there are carried names yields empty texts for the rest,
  // rather than reading past its end.
  return i < carried.texts.size() ? carried.texts[i] : std::string_view();
}

}  // namespace

// style_ is kept only for csv, so the table and json always use the default separator and decimal
// mark. two_sided_ holds for every interval kind except upper, which gives a single "limit"
// column. Each cl text is made here once, e.g. 0.9 gives "0.9", or "0,9" under decimal_comma_style
// as the tests show.
analysis_writer::analysis_writer(output_format format, std::vector<confidence_level> levels,
                                 int digits, bool wide, const analysis_options& options,
                                 csv_style style)
    : format_(format),
      levels_(std::move(levels)),
      digits_(digits),
      wide_(wide),
      style_(format == output_format::csv ? style : csv_style{}),
      expected_(options.expected),
      two_sided_(options.kind != effect_limit::interval::upper) {
  // The b_sd and efficiency groups start from the options. The sideband group starts off and is
  // turned on only by show(), which replaces all three flags.
  shown_.b_sd = options.b_sd.has_value();
  shown_.eff = options.eff.has_value() || options.eff_sd.has_value();
  for (const confidence_level& level : levels_) {
    cl_texts_.push_back(shortest_text(level.value));
    set_decimal_mark(cl_texts_.back(), 0, style_.decimal);
  }
}

// This order is the column order in every format. b is always pushed, so the list is never empty;
// append_start relies on that when it writes separators only between values. Nm is left out for
// expected limits because there it follows the band as the band's count, e.g.
// "b,band,Nm,limit_90%,limit_95%,error".
std::vector<value_column> analysis_writer::value_columns() const {
  std::vector<value_column> columns;
  if (!expected_) columns.push_back(value_column::Nm);
  columns.push_back(value_column::b);
  if (shown_.b_sd) columns.push_back(value_column::b_sd);
  if (shown_.sideband) {
    columns.push_back(value_column::Noff);
    columns.push_back(value_column::tau);
  }
  if (shown_.eff) {
    columns.push_back(value_column::eff);
    columns.push_back(value_column::eff_sd);
  }
  return columns;
}

// The names of a level's result columns in csv and json: with `level` the
// wide format's, suffixed with its label.
std::vector<std::string> analysis_writer::result_names(std::size_t level) const {
  // With --wide each level gets its own names, e.g. "limit_90%" or "lower_95%". Without it the
  // names have no suffix, and a "cl" field tells the levels apart.
  const std::string suffix = wide_ ? "_" + levels_[level].label : "";
  if (two_sided_) return {"lower" + suffix, "upper" + suffix};
  return {"limit" + suffix};
}

// The same width is used for a level's heading and for each of its limit cells, so they line up.
std::size_t analysis_writer::level_width(const std::string& heading) const {
  return column_width(heading, std::size_t(digits_) + limit_extra_width);
}

// The table's list stops at the value columns. csv and json add cl (narrow only), band and Nm
// (expected only), the result names and error, in the order append_lines writes them.
std::vector<std::string> analysis_writer::own_columns() const {
  std::vector<std::string> names;
  for (const value_column column : value_columns()) names.emplace_back(name_of(column));
  if (format_ == output_format::table) return names;
  if (!wide_) names.emplace_back("cl");
  if (expected_) {
    names.emplace_back("band");
    names.emplace_back("Nm");
  }
  // Narrow output has one set of unsuffixed names, so only level 0's are listed.
  for (std::size_t i = 0; i < (wide_ ? levels_.size() : std::size_t(1)); ++i) {
    for (std::string& name : result_names(i)) names.push_back(std::move(name));
  }
  names.emplace_back("error");
  return names;
}

std::string analysis_writer::header() const {
  std::string line;
  switch (format_) {
    case output_format::table: {
      // Carried headings come first. Each value heading is right-aligned to the width
      // append_table_values uses for its cells.
      append_carried_headings(line, carried_names_);
      bool first = true;
      for (const value_column column : value_columns()) {
        if (!first) line += column_gap;
        first = false;
        append_right_aligned(line, name_of(column), width_of(column));
      }
      // Expected limits add the band and its count between the values and the level columns.
      if (expected_) {
        line += column_gap;
        append_right_aligned(line, "band", band_width);
        line += column_gap;
        append_right_aligned(line, "Nm", count_width);
      }
      for (const confidence_level& level : levels_) {
        // An interval has two headings per level, e.g. "lower 68.27%" and "upper 68.27%"; an upper
        // limit has the bare label.
        for (const char* side : two_sided_ ? std::vector<const char*>{"lower ", "upper "}
                                           : std::vector<const char*>{""}) {
          const std::string heading = side + level.label;
          line += column_gap;
          append_right_aligned(line, heading, level_width(heading));
        }
      }
      return line + "\n";
    }
    case output_format::csv:
      return csv_header(carried_names_, own_columns(), style_.separator);
    // JSON Lines has no header, so this case falls through to the empty string.
    case output_format::json:
      break;
  }
  return {};
}

// The carried fields and the request's values, each followed by a separator
// but the last.
void analysis_writer::append_start(std::string& out, const analysis_request& r,
                                   const carried_fields& carried, bool json) const {
  // Each carried field always gets a trailing separator, because at least the b column follows it.
  // In json each field becomes a "name":"text" pair, both parts written as json strings.
  for (std::size_t i = 0; i < carried_names_.size(); ++i) {
    if (json) {
      append_json_string(out, carried_names_[i]);
      out += ':';
      append_json_string(out, carried_at(carried, i));
    } else {
      append_csv_field(out, carried_at(carried, i), style_.separator);
    }
    out += json ? ',' : style_.separator;
  }
  bool first = true;
  for (const value_column column : value_columns()) {
    if (!first) out += json ? ',' : style_.separator;
    first = false;
    if (json) {
      out += '"';
      out += name_of(column);
      out += "\":";
    }
    // An absent value leaves an empty csv field but a json null. The decimal mark is rewritten
    // only from `start`, so only the number just appended changes and carried text keeps its
    // characters.
    const std::optional<std::string> text = text_of(r, column);
    if (text) {
      const std::size_t start = out.size();
      out += *text;
      set_decimal_mark(out, start, style_.decimal);
    } else if (json) {
      out += "null";
    }
  }
}

void analysis_writer::append_table_values(std::string& out, const analysis_request& r,
                                          const carried_fields& carried) const {
  append_carried_cells(out, carried_names_, carried.texts);
  bool first = true;
  // Cells take the widths header() uses; a missing value is padded with blanks.
  for (const value_column column : value_columns()) {
    if (!first) out += column_gap;
    first = false;
    append_right_aligned(out, text_of(r, column).value_or(""), width_of(column));
  }
}

void analysis_writer::append_lines(std::string& out, const analysis_request& r,
                                   const analysis_answer* answer, std::string_view message,
                                   const carried_fields& carried) const {
  // A null answer marks a failed request. Its result fields are then empty (csv) or null (json),
  // while cl and band are still written, so a failure yields as many lines as a success.
  const bool json = format_ == output_format::json;
  // ',"name":value' (json) or ',value' (csv); a null or empty field for none.
  const char separator = json ? ',' : style_.separator;
  // Every field writes its own leading separator, which is why append_start leaves none after its
  // last value.
  const auto field = [&](const std::string& name, const auto& value, bool present) {
    out += separator;
    if (json) {
      append_json_string(out, name);
      out += ':';
    }
    if (present) {
      const std::size_t start = out.size();
      append_number(out, value);
      set_decimal_mark(out, start, style_.decimal);
    } else if (json) {
      out += "null";
    }
  };
  const auto begin_line = [&] {
    if (json) out += '{';
    append_start(out, r, carried, json);
  };
  // The error field closes each line. An empty message means success and is written as null in
  // json and as an empty field in csv.
  const auto end_line = [&] {
    out += separator;
    if (json) {
      out += "\"error\":";
      if (message.empty()) {
        out += "null";
      } else {
        append_json_string(out, message);
      }
      out += "}\n";
    } else {
      append_csv_field(out, message, style_.separator);
      out += '\n';
    }
  };
  // cl_texts_ already carries the style's decimal mark, so the text is appended as it is.
  const auto cl_field = [&](std::size_t level) {
    out += separator;
    if (json) out += "\"cl\":";
    out += cl_texts_[level];
  };
  const auto range_fields = [&](std::size_t level) {
    const std::vector<std::string> names = result_names(level);
    // Without an answer the range is default-constructed and never written, since present is
    // false. An upper limit writes only range.upper.
    const bool present = answer != nullptr;
    const effect_limit::credible_range range =
        present ? answer->ranges[level] : effect_limit::credible_range{};
    if (two_sided_) {
      field(names[0], range.lower, present);
      field(names[1], range.upper, present);
    } else {
      field(names[0], range.upper, present);
    }
  };
  if (expected_) {
    // The band and its count, which is the count's quantile whatever the level.
    const bool present = answer != nullptr;
    const auto band_fields = [&](std::size_t band) {
      // Band indices 0..4 are written as -2..2 and are always present, so even error lines show
      // which band they belong to.
      field("band", int(band) - 2, true);
      field("Nm", present ? answer->bands[0][band].Nm : 0, present);
    };
    const auto limit_field = [&](std::size_t level, std::size_t band) {
      field(result_names(level)[0], present ? answer->bands[level][band].limit : 0.0, present);
    };
    // Wide output has one line per band with each level's limit in its own column, e.g.
    // "3,-2,0,1.5,2.5," for two levels.
    if (wide_) {
      for (std::size_t band = 0; band < 5; ++band) {
        begin_line();
        band_fields(band);
        for (std::size_t level = 0; level < levels_.size(); ++level) limit_field(level, band);
        end_line();
      }
      return;
    }
    // Narrow output loops over levels outermost, so a request gives five lines per level, each
    // with its cl ahead of the band.
    for (std::size_t level = 0; level < levels_.size(); ++level) {
      for (std::size_t band = 0; band < 5; ++band) {
        begin_line();
        cl_field(level);
        band_fields(band);
        limit_field(level, band);
        end_line();
      }
    }
    return;
  }
  // Without expected limits, wide output puts all levels on one line and narrow output writes one
  // line per level.
  if (wide_) {
    begin_line();
    for (std::size_t level = 0; level < levels_.size(); ++level) range_fields(level);
    end_line();
    return;
  }
  for (std::size_t level = 0; level < levels_.size(); ++level) {
    begin_line();
    cl_field(level);
    range_fields(level);
    end_line();
  }
}

void analysis_writer::append_rows(std::string& out, const analysis_request& r,
                                  const analysis_answer& answer,
                                  const carried_fields& carried) const {
  // csv and json go through append_lines; only the table is built here.
  if (format_ != output_format::table) {
    append_lines(out, r, &answer, {}, carried);
    return;
  }
  // append_significant writes the number first, then padding is inserted in front of it to
  // right-align it under its heading. With 7 digits, 7.5 becomes "7.500000", one short of the
  // width of "upper 90%", so it gets one leading space. A number wider than its column is left
  // unpadded and pushes later cells right.
  const auto append_limit = [&](double value, const std::string& heading) {
    out += column_gap;
    const std::size_t start = out.size();
    append_significant(out, value, digits_);
    const std::size_t length = out.size() - start;
    const std::size_t width = level_width(heading);
    if (length < width) out.insert(start, width - length, ' ');
  };
  // Expected limits give five table rows. Each repeats the request's values, then the band, the
  // band's count taken from the first level, and one limit per level, sized by the level's bare
  // label.
  if (expected_) {
    for (std::size_t band = 0; band < 5; ++band) {
      append_table_values(out, r, carried);
      out += column_gap;
      std::string text;
      append_number(text, int(band) - 2);
      append_right_aligned(out, text, band_width);
      out += column_gap;
      text.clear();
      append_number(text, answer.bands[0][band].Nm);
      append_right_aligned(out, text, count_width);
      for (std::size_t level = 0; level < levels_.size(); ++level) {
        append_limit(answer.bands[level][band].limit, levels_[level].label);
      }
      out += '\n';
    }
    return;
  }
  // Each level writes lower and then upper, matching header()'s order; the heading passed only
  // sets the width.
  append_table_values(out, r, carried);
  for (std::size_t level = 0; level < levels_.size(); ++level) {
    if (two_sided_) {
      append_limit(answer.ranges[level].lower, "lower " + levels_[level].label);
      append_limit(answer.ranges[level].upper, "upper " + levels_[level].label);
    } else {
      append_limit(answer.ranges[level].upper, levels_[level].label);
    }
  }
  out += '\n';
}

void analysis_writer::append_error_rows(std::string& out, const analysis_request& r,
                                        std::string_view message,
                                        const carried_fields& carried) const {
  // csv and json keep every line of a success by passing a null answer.
  if (format_ != output_format::table) {
    append_lines(out, r, nullptr, message, carried);
    return;
  }
  // The table writes the request's values and then the message after one gap, with no cells for
  // the levels or bands.
  append_table_values(out, r, carried);
  out += column_gap;
  out += message;
  out += '\n';
}

}  // namespace command_line
