// The records of one input: its lines cut into fields.  A UTF-8 byte-order
// mark at its start is skipped; a CR before a line end is ignored; blank
// lines and comments are skipped.  The delimiter is found from the first
// line with content unless one is forced; then a line that does not hold it
// (outside quotes) is cut at blanks, as lines always were.  A quoted field
// may run over lines, up to max_line_length bytes in all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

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
  /// The record's text, its comment removed, for messages.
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

 private:
  status start_record(std::string_view line);
  status go_on(std::string_view line);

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
};

}  // namespace command_line
