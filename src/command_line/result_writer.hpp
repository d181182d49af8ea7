// The text of the answers, in one of three formats:
//   table  a header line, then a row per request: the carried columns, Nm,
//          b and one column per level, in the widths of table_cells.hpp, the
//          limits with exactly the chosen number of significant digits; a
//          request not answered shows its message in place of the limits;
//   csv    the carried columns, then "Nm,b,cl,limit,error", then a line per
//          request and level (RFC 4180);
//   json   JSON Lines: an object with the carried columns, then
//          "Nm","b","cl","limit","error", per request and level.
// --wide writes csv and json with one line per request and a column
// "limit_90%" per level.  A request not answered keeps its lines: its limits
// empty (csv) or null (json), its message in "error", which is empty (csv)
// or null (json) otherwise.  In csv and json every number is the shortest
// text that reads back to the same value: the double, or in legacy
// arithmetic the float the limit is.  With --decimal-comma csv has ';'
// between fields and ',' as the decimal mark.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/confidence_list.hpp"
#include "command_line/request_line.hpp"
#include "command_line/table_cells.hpp"
#include "effect-limit/limit.hpp"

namespace command_line {

/// The output formats.
enum class output_format { table, csv, json };

/// Significant digits of the table's limits unless --digits says otherwise.
inline constexpr int default_digits = 7;
/// The most significant digits --digits allows: enough for any double.
inline constexpr int max_digits = 17;

/// How csv separates its fields and writes decimals: RFC 4180 with '.', or
/// as spreadsheets in locales with a decimal comma read it.
struct csv_style {
  char separator = ',';  ///< between fields
  char decimal = '.';    ///< the decimal mark of every number
};

/// The csv style of --decimal-comma.
inline constexpr csv_style decimal_comma_style{';', ','};

/// The texts of an input record's carried columns, in the order of their
/// names; a record too short for some has fewer, and the rest are empty.
struct carried_fields {
  std::span<const std::string_view> texts;
};

/// Writes answers in one format for one list of levels.
class result_writer {
 public:
  /// `digits` (1..max_digits) is used by the table only; `wide` by csv and
  /// json; `style` by csv.
  result_writer(output_format format, std::vector<confidence_level> levels, int digits,
                effect_limit::arithmetic how, bool wide = false, csv_style style = {});

  /// The names of the columns the output has itself, which a carried column
  /// may not take.
  std::vector<std::string> own_columns() const;

  /// Sets the names of the carried columns, before header().
  void carry(std::vector<std::string> names) { carried_names_ = std::move(names); }

  /// What comes before the first answer: the table's or the CSV's header
  /// line; nothing for JSON Lines.
  std::string header() const;

  /// Appends the lines answering `r`, whose limits at the levels, in order,
  /// are `limits`.
  void append_rows(std::string& out, const request& r,
                   std::span<const effect_limit::limit_result> limits,
                   const carried_fields& carried = {}) const;

  /// Appends the lines of a request not answered: the values of `read`
  /// that were read, and `message`.
  void append_error_rows(std::string& out, const request_line& read, std::string_view message,
                         const carried_fields& carried = {}) const;

  /// append_rows into a new string.
  std::string rows(const request& r, std::span<const effect_limit::limit_result> limits,
                   const carried_fields& carried = {}) const;

  /// The levels, in order.
  const std::vector<confidence_level>& levels() const { return levels_; }

 private:
  std::size_t limit_width(std::size_t level) const;
  void append_limit(std::string& out, double limit) const;
  void append_start(std::string& out, const request_line& values, const carried_fields& carried,
                    bool json) const;
  void append_table_row(std::string& out, const request& r,
                        std::span<const effect_limit::limit_result> limits,
                        const carried_fields& carried) const;
  void append_csv_number(std::string& out, double value) const;
  void append_lines(std::string& out, const request_line& values,
                    std::span<const effect_limit::limit_result> limits, std::string_view message,
                    const carried_fields& carried) const;

  output_format format_;
  std::vector<confidence_level> levels_;
  int digits_;
  effect_limit::arithmetic how_;
  bool wide_;
  csv_style style_;
  std::vector<std::string> carried_names_;
  // What stands before each level's limit, formatted once: its cl field
  // (",0.9," or ",\"cl\":0.9,\"limit\":"), or in wide json its key.
  std::vector<std::string> level_texts_;
};

/// The shortest text that reads back to `value` (std::to_chars).
std::string shortest_text(double value);

/// `text` as a CSV field: between double quotes, its quotes doubled, when it
/// holds the separator, a quote, a line end, or blanks at either end.
void append_csv_field(std::string& out, std::string_view text, char separator = ',');

/// The CSV header line: the carried columns' names, then the writer's own.
std::string csv_header(const std::vector<std::string>& carried_names,
                       const std::vector<std::string>& own_names, char separator = ',');

/// Writes the decimal points of out[from..] as `decimal`: the numbers
/// appended there, in a csv style.
void set_decimal_mark(std::string& out, std::size_t from, char decimal);

/// `text` as a JSON string, quotes included; a byte that is not UTF-8 becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

}  // namespace command_line
