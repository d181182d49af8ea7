#include "command_line/delimited_record.hpp"

#include <csv.h>

#include <algorithm>
#include <new>

#include "command_line/quoted_text.hpp"

namespace command_line {

namespace {

// With a tab as the separator only the blank is space around a field.
int is_blank_only(unsigned char c) {
  return c == CSV_SPACE ? 1 : 0;
}

int is_blank_or_tab(unsigned char c) {
  return c == CSV_SPACE || c == CSV_TAB ? 1 : 0;
}

// Only the line feed ends a record: lines come without their CR, and a CR
// inside a quoted field is its text.
int is_line_feed(unsigned char c) {
  return c == CSV_LF ? 1 : 0;
}

}  // namespace

delimited_record::delimited_record(char separator)
    : parser_(new csv_parser), separator_(separator) {
  // Not strict: a quote inside an unquoted field is text, as spreadsheets
  // read it.
  if (csv_init(parser_, 0) != 0) {
    delete parser_;
    throw std::bad_alloc();
  }
  csv_set_delim(parser_, static_cast<unsigned char>(separator));
  csv_set_space_func(parser_, separator == '\t' ? is_blank_only : is_blank_or_tab);
  csv_set_term_func(parser_, is_line_feed);
}

delimited_record::~delimited_record() {
  csv_free(parser_);
  delete parser_;
}

void delimited_record::on_field(void* text, std::size_t length, void* self) {
  auto& record = *static_cast<delimited_record*>(self);
  record.fields_.push(
      std::string_view(text != nullptr ? static_cast<const char*>(text) : "", length));
}

void delimited_record::on_record_end(int, void* self) {
  static_cast<delimited_record*>(self)->ended_ = true;
}

std::size_t delimited_record::find_fault(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    switch (state_) {
      case quoting::field_start:
        if (c == '"') {
          state_ = quoting::quoted;
        } else if (c != separator_ && !is_blank(c)) {
          state_ = quoting::unquoted;
        }
        break;
      case quoting::unquoted:
        if (c == separator_) state_ = quoting::field_start;
        break;
      case quoting::quoted:
        if (c == '"') state_ = quoting::quote_seen;
        break;
      case quoting::quote_seen:
        if (c == '"') {
          state_ = quoting::quoted;
          break;
        }
        [[fallthrough]];
      case quoting::closed:
        if (c == separator_) {
          state_ = quoting::field_start;
        } else if (is_blank(c)) {
          state_ = quoting::closed;
        } else {
          return i;
        }
        break;
    }
  }
  // A line end inside quotes is the field's text; anywhere else it ends the record.
  if (state_ != quoting::quoted) state_ = quoting::field_start;
  return line.npos;
}

delimited_record::step delimited_record::add_line(std::string_view line) {
  if (!open_) {
    fields_.clear();
    open_ = true;
  }
  ended_ = false;
  const std::size_t fault = find_fault(line);
  if (fault != line.npos) {
    const std::size_t length = utf8_length(line.substr(fault));
    fault_ = line.substr(fault, std::max<std::size_t>(length, 1));
    reset();
    return step::faulted;
  }
  static constexpr char line_feed = '\n';
  std::size_t parsed = csv_parse(parser_, line.data(), line.size(), on_field, on_record_end, this);
  parsed += csv_parse(parser_, &line_feed, 1, on_field, on_record_end, this);
  if (parsed != line.size() + 1) throw std::bad_alloc();  // libcsv's only failure here
  if (ended_) open_ = false;
  return ended_ ? step::ended : step::goes_on;
}

void delimited_record::reset() {
  csv_fini(parser_, nullptr, nullptr, nullptr);
  fields_.clear();
  state_ = quoting::field_start;
  open_ = false;
  ended_ = false;
}

}  // namespace command_line
