#include "command_line/input_records.hpp"

#include <utility>

#include "command_line/quoted_text.hpp"

namespace command_line {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Cuts `line` at every `separator`, each field without the `blanks` around it.
void cut_plain(std::string_view line, char separator, std::string_view blanks, field_list& fields) {
  fields.clear();
  for (;;) {
    const std::size_t at = line.find(separator);
    std::string_view field = line.substr(0, at);
    const std::size_t first = field.find_first_not_of(blanks);
    field = first == field.npos ? std::string_view()
                                : field.substr(first, field.find_last_not_of(blanks) + 1 - first);
    fields.push(field);
    if (at == line.npos) return;
    line.remove_prefix(at + 1);
  }
}

}  // namespace

input_records::input_records(int fd, std::function<void()> before_waiting,
                             std::optional<delimiter> forced)
    : lines_(fd, std::move(before_waiting)), forced_(forced) {}

std::span<const std::string> input_records::fields() const {
  if (cut_here_) return cut_fields_.view();
  return const_cast<delimited_record&>(*record_).fields().view();
}

input_records::status input_records::next() {
  for (;;) {
    std::string_view line;
    const line_reader::status got = lines_.next(line);
    if (got == line_reader::status::failed) return status::failed;
    if (got == line_reader::status::end) {
      if (record_ && record_->open()) {
        record_->reset();
        error_ = "a quoted field is not closed by the end of the input: " + quoted_text(text_);
        return status::error;
      }
      return status::end;
    }
    if (first_line_) {
      first_line_ = false;
      if (line.substr(0, byte_order_mark.size()) == byte_order_mark) {
        line.remove_prefix(byte_order_mark.size());
      }
    }
    if (got == line_reader::status::too_long) {
      const bool open = record_ && record_->open();
      if (open) record_->reset();
      line_number_ = lines_.line_number();
      error_ =
          "line longer than " + std::to_string(max_line_length) + " bytes: " + quoted_text(line);
      if (found_ || open) return status::error;
      // Too long to find the delimiter from: the next line will.
      return status::error;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const status result = record_ && record_->open() ? go_on(line) : start_record(line);
    if (result != status::end) return result;
  }
}

// `end` here means: no record yet, read on.
input_records::status input_records::start_record(std::string_view line) {
  std::string_view uncommented = without_comment(line, rule_);
  std::string_view content = trimmed_blanks(uncommented);
  if (content.empty()) return status::end;
  if (!found_) {
    found_ = forced_ ? *forced_ : detect_delimiter(content);
    if (*found_ == delimiter::blanks && rule_ == comment_rule::after_blank) {
      content = trimmed_blanks(without_comment(line, comment_rule::anywhere));
      if (content.empty()) return status::end;
    } else if (*found_ != delimiter::blanks) {
      record_.emplace(delimiter_char(*found_));
    }
    reading_.decimal_comma = *found_ == delimiter::semicolon;
  }
  line_number_ = lines_.line_number();
  reading_.decimal_comma_split = false;
  // A line with no delimiter and no quote is cut at blanks; without quotes
  // a delimiter is one wherever it stands.
  const bool quoted = content.find('"') != content.npos;
  const bool cut_at_blanks =
      *found_ == delimiter::blanks ||
      (!forced_ && !quoted && content.find(delimiter_char(*found_)) == content.npos);
  if (cut_at_blanks) {
    text_.assign(content);
    cut_here_ = true;
    reading_.delimited = false;
    const blank_split split = split_at_blanks(content, cut_fields_);
    if (split.missing_value) {
      error_ = "missing value next to a comma in " + quoted_text(content);
      return status::error;
    }
    reading_.decimal_comma_split = split.decimal_comma;
    return status::record;
  }
  cut_here_ = false;
  reading_.delimited = true;
  // The line goes to the parser with the blanks at its end, which belong to
  // a quoted field that runs on.  With tabs as the delimiter a tab at either
  // end is one, around an empty field: only spaces are dropped.
  const char* const blanks = *found_ == delimiter::tab ? " " : " \t";
  const std::size_t start = uncommented.find_first_not_of(blanks);
  const std::size_t end = uncommented.find_last_not_of(blanks);
  text_.assign(uncommented.substr(start, end + 1 - start));
  if (!quoted) {
    // Without quotes RFC 4180 has nothing to read but the delimiters: the
    // line is cut at once (the fuzz target holds this cut to libcsv's).
    cut_here_ = true;
    cut_plain(text_, delimiter_char(*found_), blanks, cut_fields_);
    return status::record;
  }
  return record_->add_line(uncommented.substr(start)) ? status::record : status::end;
}

input_records::status input_records::go_on(std::string_view line) {
  if (text_.size() + 1 + line.size() > max_line_length) {
    record_->reset();
    error_ = "a quoted field runs over " + std::to_string(max_line_length) +
             " bytes: " + quoted_text(text_);
    return status::error;
  }
  const std::string_view uncommented = without_comment(line, rule_, true);
  text_ += '\n';
  text_ += uncommented;
  return record_->add_line(uncommented) ? status::record : status::end;
}

}  // namespace command_line
