// The text of the answers, in one of three formats:
//   table  a header line, then a row per request: Nm, b and one column per
//          level, right-aligned in fixed widths that any value fits, the
//          limits with exactly the chosen number of significant digits;
//   csv    "Nm,b,cl,limit", then a line per request and level;
//   json   JSON Lines: an object {"Nm","b","cl","limit"} per request and level.
// In csv and json every number is the shortest text that reads back to the
// same value: the double, or in legacy arithmetic the float the limit is.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "command_line/confidence_list.hpp"
#include "command_line/request_line.hpp"
#include "effect-limit/limit.hpp"

namespace command_line {

/// The output formats.
enum class output_format { table, csv, json };

/// Significant digits of the table's limits unless --digits says otherwise.
inline constexpr int default_digits = 7;
/// The most significant digits --digits allows: enough for any double.
inline constexpr int max_digits = 17;

/// The table's column widths: Nm up to 2147483647; b up to the longest
/// shortest text of a double ("1.2345678901234567e-308"); a limit with D
/// significant digits takes at most D + 6 characters ("1.234567e-308").
inline constexpr std::size_t Nm_width = 10;
inline constexpr std::size_t b_width = 23;
inline constexpr std::size_t limit_extra_width = 6;
inline constexpr const char* column_gap = "  ";

/// Writes answers in one format for one list of levels.
class result_writer {
 public:
  /// `digits` (1..max_digits) is used by the table only.
  result_writer(output_format format, std::vector<confidence_level> levels, int digits,
                effect_limit::arithmetic how);

  /// What comes before the first answer: the table's or the CSV's header
  /// line; nothing for JSON Lines.
  std::string header() const;

  /// The lines answering `r`, whose limits at the levels, in order, are `limits`.
  std::string rows(const request& r, std::span<const effect_limit::limit_result> limits) const;

  /// The levels, in order.
  const std::vector<confidence_level>& levels() const { return levels_; }

 private:
  std::size_t limit_width(std::size_t level) const;
  std::string limit_text(double limit) const;
  std::string table_row(const request& r, std::span<const effect_limit::limit_result> limits) const;

  output_format format_;
  std::vector<confidence_level> levels_;
  int digits_;
  effect_limit::arithmetic how_;
};

/// The shortest text that reads back to `value` (std::to_chars).
std::string shortest_text(double value);

}  // namespace command_line
