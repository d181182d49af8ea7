// The cells of the table format.  A column is as wide as its heading or a
// typical value, whichever is wider: a count 6 characters (999999), a real
// 8 (1234.567), a limit with D significant digits D + 2 (0.1234567), a
// carried text 8 (run-0042), so a typical request fits 80 columns.  A longer
// value widens its own row only: the rows are formatted apart (over
// threads, and before later rows are read), so no row can wait for the
// widest.  Numbers are right-aligned, carried texts left-aligned and shown
// with anything invisible written out, so a row stays one line.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

/// The table's typical widths and the gap between its columns.
inline constexpr std::size_t count_width = 6;
inline constexpr std::size_t real_width = 8;
inline constexpr std::size_t carried_width = 8;
inline constexpr std::size_t limit_extra_width = 2;
inline constexpr const char* column_gap = "  ";

/// The characters `text` takes on a terminal: its UTF-8 characters.
std::size_t display_width(std::string_view text);

/// Appends `text` right-aligned in `width` characters (more when it is longer).
void append_right_aligned(std::string& out, std::string_view text, std::size_t width);

/// The width of a column headed `heading` whose values are typically `typical` wide.
inline std::size_t column_width(std::string_view heading, std::size_t typical) {
  const std::size_t own = display_width(heading);
  return own > typical ? own : typical;
}

/// Appends the headings of the carried columns, each followed by column_gap.
void append_carried_headings(std::string& out, const std::vector<std::string>& names);

/// Appends a row's carried texts (`texts`, fewer than `names` when its
/// record was short), each followed by column_gap.
void append_carried_cells(std::string& out, const std::vector<std::string>& names,
                          std::span<const std::string_view> texts);

}  // namespace command_line
