// The request a record of input holds: its values read from the fields the
// column layout names, each field without blanks around it.  A line without
// a header holds Nm and b separated by blanks or tabs, or by one comma with
// blanks or tabs around it; '#' starts a comment; a CR before the line end is
// ignored, so files with CR LF line ends read the same.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "command_line/analysis_values.hpp"
#include "command_line/column_table.hpp"

namespace command_line {

/// A request: Nm measured events over the expected background b.
struct request {
  std::int64_t Nm = 0;  ///< measured events
  double b = 0.0;       ///< expected background
};

/// What a line holds.
enum class line_kind {
  request,  ///< a request, in `value`
  nothing,  ///< only blanks and a comment: skipped
  error,    ///< not a request: `error` says why, quoting the text
};

/// A line read as a request.  For an error, the values that could be read
/// are kept, so that its row can show them.
struct request_line {
  line_kind kind = line_kind::nothing;  ///< what the line holds
  request value;                        ///< the request, or the values read
  bool has_Nm = false;                  ///< whether value.Nm was read
  bool has_b = false;                   ///< whether value.b was read
  std::string error;                    ///< why it is not one, when it is an error
  analysis_values more;                 ///< the analysis columns' values read (none without them)
};

/// How the fields of a record are read.
struct field_reading {
  bool decimal_comma = false;        ///< a ',' in a value is its decimal mark (semicolon files)
  bool delimited = false;            ///< cut at a comma, semicolon or tab (a spreadsheet's record)
  bool decimal_comma_split = false;  ///< blanks split a number at a comma ("4 1,5")
};

/// Reads the request in `fields` (of the record `text`, for the messages).
request_line read_request_fields(std::span<const std::string> fields, std::string_view text,
                                 const column_layout& layout, const field_reading& how);

/// Reads one line without header in the blanks grammar (without its LF).
request_line read_request_line(std::string_view line);

}  // namespace command_line
