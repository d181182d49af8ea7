// The records of one input: its lines cut into fields.  A UTF-8 byte-order
// mark at its start is skipped; a CR before a line end is ignored; blank
// lines and comments are skipped.  The delimiter is found from the first
// line with content unless one is forced; then a line that does not hold it
// (outside quotes) is cut at blanks, as lines always were.  A quoted field
// may run over lines, its record up to max_line_length bytes in all.
//
// A record never swallows a request: one that cannot be read (a closing
// quote followed by anything but the delimiter or the line end, a quote
// still open at the end of the input or after max_line_length bytes) is an
// error at its first line, and the lines after that one that it had taken
// are read again, each from its start, as records of their own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command_line/delimited_record.hpp"
#include "command_line/field_split.hpp"
#include "command_line/request_line.hpp"
#include "command_line/request_source.hpp"

namespace command_line {

/// Reads records from one descriptor.
class input_records {
 public:
  /// What next() found.
  enum class status {
    record,  ///< a record: fields(), text(), reading()
    error,   ///< a record that cannot be cut into fields: error()
    end,     ///< the end of the input
    failed,  ///< a read failed: error_number() says why
  };

  /// Reads `fd` (see line_reader for `before_waiting`), cutting records at
  /// `forced`, or at the delimiter found from the first line.
  input_records(int fd, std::function<void()> before_waiting, std::optional<delimiter> forced);

  /// Reads the next record with content.
  status next();

  /// After the header: where a '#' starts a comment from now on.
  void set_comment_rule(comment_rule rule) { rule_ = rule; }

  /// The fields of the record.
  std::span<const std::string> fields() const;
  /// The record's text, its comment removed, for messages; for an error,
  /// the text of its first line.
  const std::string& text() const { return text_; }
  /// How its values are read.
  const field_reading& reading() const { return reading_; }
  /// The delimiter, once the first line with content has set it.
  std::optional<delimiter> found_delimiter() const { return found_; }
  /// Why it cannot be cut into fields.
  const std::string& error() const { return error_; }
  /// The number of its first line, from 1.
  std::int64_t line_number() const { return line_number_; }
  /// The errno of a failed read.
  int error_number() const { return lines_.error_number(); }
  /// The input's first bytes (see line_reader).
  std::string_view first_bytes() const { return lines_.first_bytes(); }
  /// The bytes of the lines read so far.
  std::uint64_t bytes_consumed() const { return lines_.bytes_consumed(); }

 private:
  // A line taken by a record that may still fail, as it was read (its CR
  // kept): read again if the record fails.
  struct held_line {
    std::string text;
    std::int64_t number = 0;
    bool too_long = false;
  };

  line_reader::status read_line(std::string_view& line, std::int64_t& number);
  status start_record(std::string_view line, std::int64_t number);
  status go_on(std::string_view line, std::string_view raw, std::int64_t number);
  status drop_record(std::string message);

  line_reader lines_;
  std::optional<delimiter> forced_;
  std::optional<delimiter> found_;
  std::optional<delimited_record> record_;
  comment_rule rule_ = comment_rule::after_blank;
  bool first_line_ = true;
  bool cut_here_ = false;  // the record's fields are cut_fields_, not libcsv's
  field_list cut_fields_;
  std::string text_;
  std::string error_;
  field_reading reading_;
  std::int64_t line_number_ = 0;
  std::string first_text_;        // the open record's first line, for its messages
  std::vector<held_line> taken_;  // the open record's lines after its first
  std::deque<held_line> again_;   // lines to read again, in order
  std::string again_text_;        // the line being read again
};

}  // namespace command_line
