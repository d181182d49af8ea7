// A record of delimited text as RFC 4180 writes it, read by libcsv: fields
// separated by one character, a field in double quotes may hold the
// delimiter, a line break, or a quote written twice; blanks around a field
// outside its quotes are dropped.  Lines are given one at a time, so a
// quoted field may run over several.
#pragma once

#include <cstddef>
#include <string_view>

#include "command_line/field_split.hpp"

struct csv_parser;

namespace command_line {

/// Builds one record at a time from lines.
class delimited_record {
 public:
  /// Fields separated by `separator` (',', ';' or a tab).
  explicit delimited_record(char separator);
  ~delimited_record();
  delimited_record(const delimited_record&) = delete;
  delimited_record& operator=(const delimited_record&) = delete;

  /// Adds `line` (without its line end; not empty when no record is open)
  /// to the record; returns true when it
  /// ends the record, false when a quoted field goes on past it.  Then
  /// fields() holds the record's fields; they are cleared when the next
  /// record starts.
  bool add_line(std::string_view line);

  /// Whether a record was started and is not yet ended.
  bool open() const { return open_; }

  /// Drops a record that is open (at the end of the input, or when it runs
  /// too long), so that the next line starts a new one.
  void reset();

  /// The fields of the record.
  field_list& fields() { return fields_; }

 private:
  static void on_field(void* text, std::size_t length, void* self);
  static void on_record_end(int terminator, void* self);

  csv_parser* parser_;
  field_list fields_;
  bool open_ = false;
  bool ended_ = false;
  char separator_;
};

}  // namespace command_line
