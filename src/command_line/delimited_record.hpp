// A record of delimited text as RFC 4180 writes it, read by libcsv: fields
// separated by one character, a field in double quotes may hold the
// delimiter, a line break, or a quote written twice; blanks around a field
// outside its quotes are dropped.  Lines are given one at a time, so a
// quoted field may run over several.  A quote that closes a field must be
// followed (after blanks) by the delimiter or the line end: anything else
// there is a fault of the record, never text run into the next field or
// line.  A quote inside a field that does not start with one is text, as
// spreadsheets read it.
#pragma once

#include <cstddef>
#include <string_view>

#include "command_line/field_split.hpp"

struct csv_parser;

namespace command_line {

/// Builds one record at a time from lines.
class delimited_record {
 public:
  /// What a line did to the record.
  enum class step {
    ended,    ///< it ends the record: fields() holds its fields
    goes_on,  ///< a quoted field goes on past it
    faulted,  ///< a closing quote in it is followed by fault(): the record is dropped
  };

  /// Fields separated by `separator` (',', ';' or a tab).
  explicit delimited_record(char separator);
  ~delimited_record();
  delimited_record(const delimited_record&) = delete;
  delimited_record& operator=(const delimited_record&) = delete;

  /// Adds `line` (without its line end; not empty when no record is open)
  /// to the record.  The fields are cleared when the next record starts.
  step add_line(std::string_view line);

  /// Whether a record was started and is not yet ended.
  bool open() const { return open_; }

  /// Drops a record that is open (at the end of the input, or when it runs
  /// too long), so that the next line starts a new one.
  void reset();

  /// The fields of the record.
  field_list& fields() { return fields_; }

  /// After step::faulted: the character that follows the closing quote (one
  /// byte where it is not UTF-8), a view into the line added.
  std::string_view fault() const { return fault_; }

 private:
  // Where a line leaves the quotes: the states of RFC 4180's grammar that
  // decide whether a quote is text, opens, closes or is written twice.
  enum class quoting { field_start, unquoted, quoted, quote_seen, closed };

  static void on_field(void* text, std::size_t length, void* self);
  static void on_record_end(int terminator, void* self);
  bool is_blank(char c) const { return c == ' ' || (c == '\t' && separator_ != '\t'); }
  // The offset of the first character that follows a closing quote other
  // than a blank or the delimiter, or npos; moves state_ over `line`.
  std::size_t find_fault(std::string_view line);

  csv_parser* parser_;
  field_list fields_;
  std::string_view fault_;
  quoting state_ = quoting::field_start;
  bool open_ = false;
  bool ended_ = false;
  char separator_;
};

}  // namespace command_line
