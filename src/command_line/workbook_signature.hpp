// Spreadsheet workbooks given as input, found by their first bytes: an
// .xlsx or .ods file is a zip archive (an .ods one's first entry is its
// "mimetype"), an .xls file an OLE2 compound document.  Read as text they
// would only give a header without 'Nm' quoting binary bytes; no library in
// the distribution reads them from C++, so the program says what they are
// and how to read them.
#pragma once

#include <string>
#include <string_view>

namespace command_line {

/// The workbook format `first_bytes` (an input's first bytes) begin: ".xlsx",
/// ".ods" or ".xls"; empty for anything else.
std::string_view workbook_format(std::string_view first_bytes);

/// The message refusing an input of workbook format `format`.
std::string workbook_message(std::string_view format);

}  // namespace command_line
