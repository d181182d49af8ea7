/*
 * Pads table cells to widths counted in characters rather than bytes, on the left for right
 * alignment and on the right for left alignment. Carried headings and cells both pass through
 * shown_text, and each column's width is column_width of the shown heading and carried_width. This
 * keeps the headings and the cells of a column the same width. A text wider than its column gets
 * no padding and pushes the rest of its row right.
 */
#include "command_line/table_cells.hpp"

#include "command_line/quoted_text.hpp"

namespace command_line {

namespace {

void append_left_aligned(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  const std::size_t own = display_width(text);
  if (own < width) out.append(width - own, ' ');
}

}  // namespace

// "été" is five bytes, two of them continuation bytes, so its width is 3.
std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) {
    // Every byte but a UTF-8 continuation byte starts a character.
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++width;
  }
  return width;
}

void append_right_aligned(std::string& out, std::string_view text, std::size_t width) {
  const std::size_t own = display_width(text);
  if (own < width) out.append(width - own, ' ');
  out += text;
}

void append_carried_headings(std::string& out, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string shown = shown_text(name);
    append_left_aligned(out, shown, column_width(shown, carried_width));
    out += column_gap;
  }
}

void append_carried_cells(std::string& out, const std::vector<std::string>& names,
                          std::span<const std::string_view> texts) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string heading = shown_text(names[i]);
    // A record shorter than the list of names gets a blank cell, padded to the full width, for
    // each missing field.
    append_left_aligned(out, i < texts.size() ? shown_text(texts[i]) : std::string(),
                        column_width(heading, carried_width));
    out += column_gap;
  }
}

}  // namespace command_line
