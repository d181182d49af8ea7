// One line of request input: Nm and b separated by blanks or tabs, or by
// one comma with blanks or tabs around it.  A '#' starts a comment that runs
// to the end of the line; a carriage return before the line end is ignored,
// so files with CR LF line ends read the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

/// A line read as a request.
struct request_line {
  line_kind kind = line_kind::nothing;  ///< what the line holds
  request value;                        ///< the request, when it is one
  std::string error;                    ///< why it is not one, when it is an error
};

/// Reads one line (without its LF).
request_line read_request_line(std::string_view line);

/// Whether `line` is a header of column names: two fields (separated as the
/// values are) that both begin with a letter and are neither "inf",
/// "infinity" nor "nan" in any case, e.g. "Nm,b" or "Nm b  # counts".
bool is_header_line(std::string_view line);

}  // namespace command_line
