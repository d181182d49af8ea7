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

std::string_view trimmed_spaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// "a comma", "a semicolon", "a tab": what must follow a closing quote.
std::string delimiter_article(delimiter d) {
  return "a " + std::string(delimiter_name(d));
}

}  // namespace

input_records::input_records(int fd, std::function<void()> before_waiting,
                             std::optional<delimiter> forced)
    : lines_(fd, std::move(before_waiting)), forced_(forced) {}

std::span<const std::string> input_records::fields() const {
  if (cut_here_) return cut_fields_.view();
  return const_cast<delimited_record&>(*record_).fields().view();
}

// The next line: one to read again, else the input's.
line_reader::status input_records::read_line(std::string_view& line, std::int64_t& number) {
  if (!again_.empty()) {
    held_line& held = again_.front();
    again_text_.swap(held.text);
    number = held.number;
    const bool too_long = held.too_long;
    again_.pop_front();
    line = again_text_;
    return too_long ? line_reader::status::too_long : line_reader::status::line;
  }
  const line_reader::status got = lines_.next(line);
  number = lines_.line_number();
  if (first_line_ && got != line_reader::status::end && got != line_reader::status::failed) {
    first_line_ = false;
    if (line.substr(0, byte_order_mark.size()) == byte_order_mark) {
      line.remove_prefix(byte_order_mark.size());
    }
  }
  return got;
}

input_records::status input_records::next() {
  for (;;) {
    std::string_view line;
    std::int64_t number = 0;
    const line_reader::status got = read_line(line, number);
    if (got == line_reader::status::failed) return status::failed;
    const bool open = record_ && record_->open();
    if (got == line_reader::status::end) {
      if (!open) return status::end;
      return drop_record("a quoted field is not closed by the end of the input: " +
                         quoted_text(first_text_));
    }
    if (got == line_reader::status::too_long) {
      if (open) {
        taken_.push_back({std::string(line), number, true});
        return drop_record("a quoted field runs over " + std::to_string(max_line_length) +
                           " bytes: " + quoted_text(first_text_));
      }
      // Too long to find the delimiter from: the next line will.
      line_number_ = number;
      text_.assign(line);
      error_ =
          "line longer than " + std::to_string(max_line_length) + " bytes: " + quoted_text(line);
      return status::error;
    }
    const std::string_view raw = line;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const status result = open ? go_on(line, raw, number) : start_record(line, number);
    if (result != status::end) return result;
  }
}

// The open record cannot be read: `message` is its error, at its first line,
// and the lines it took after that one are read again.
input_records::status input_records::drop_record(std::string message) {
  record_->reset();
  for (auto held = taken_.rbegin(); held != taken_.rend(); ++held) {
    again_.push_front(std::move(*held));
  }
  taken_.clear();
  text_ = first_text_;
  error_ = std::move(message);
  return status::error;
}

// `end` here means: no record yet, read on.
input_records::status input_records::start_record(std::string_view line, std::int64_t number) {
  const std::string_view uncommented = without_comment(line, rule_);
  // With tabs as the delimiter a tab at either end of a line is one, around
  // an empty field: only spaces are blanks there.
  const auto content_of = [&] {
    return found_ == delimiter::tab ? trimmed_spaces(uncommented) : trimmed_blanks(uncommented);
  };
  std::string_view content = content_of();
  if (content.empty()) return status::end;
  if (!found_) {
    found_ = forced_ ? *forced_ : detect_delimiter(content);
    if (*found_ == delimiter::blanks && rule_ == comment_rule::after_blank) {
      content = trimmed_blanks(without_comment(line, comment_rule::anywhere));
      if (content.empty()) return status::end;
    } else if (*found_ != delimiter::blanks) {
      record_.emplace(delimiter_char(*found_));
      content = content_of();
    }
    reading_.decimal_comma = *found_ == delimiter::semicolon;
  }
  const char* const blanks = *found_ == delimiter::tab ? " " : " \t";
  line_number_ = number;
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
  // a quoted field that runs on.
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
  switch (record_->add_line(uncommented.substr(start))) {
    case delimited_record::step::ended:
      return status::record;
    case delimited_record::step::goes_on:
      first_text_ = text_;
      taken_.clear();
      return status::end;
    case delimited_record::step::faulted:
      break;
  }
  error_ = "a closing quote is followed by " + quoted_text(record_->fault()) + ", not by " +
           delimiter_article(*found_) + " or the line end: " + quoted_text(text_);
  return status::error;
}

input_records::status input_records::go_on(std::string_view line, std::string_view raw,
                                           std::int64_t number) {
  taken_.push_back({std::string(raw), number, false});
  if (text_.size() + 1 + line.size() > max_line_length) {
    return drop_record("a quoted field runs over " + std::to_string(max_line_length) +
                       " bytes: " + quoted_text(first_text_));
  }
  const std::string_view uncommented = without_comment(line, rule_, true);
  text_ += '\n';
  text_ += uncommented;
  switch (record_->add_line(uncommented)) {
    case delimited_record::step::ended:
      taken_.clear();
      return status::record;
    case delimited_record::step::goes_on:
      return status::end;
    case delimited_record::step::faulted:
      break;
  }
  return drop_record("the quoted field begun on this line ends on line " + std::to_string(number) +
                     " in a quote followed by " + quoted_text(record_->fault()) + ", not by " +
                     delimiter_article(*found_) + " or the line end: " + quoted_text(first_text_));
}

}  // namespace command_line
