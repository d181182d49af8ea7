#include "command_line/workbook_signature.hpp"

namespace command_line {

namespace {

// A zip archive's local file header, and where its first entry's name
// starts: after 26 bytes of sizes and dates.
constexpr std::string_view zip_signature("PK\x03\x04", 4);
constexpr std::size_t zip_name_offset = 30;
constexpr std::string_view ods_first_entry = "mimetype";
// An OLE2 compound document's header.
constexpr std::string_view ole2_signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

}  // namespace

std::string_view workbook_format(std::string_view first_bytes) {
  if (first_bytes.substr(0, ole2_signature.size()) == ole2_signature) return ".xls";
  if (first_bytes.substr(0, zip_signature.size()) != zip_signature) return {};
  if (first_bytes.size() >= zip_name_offset &&
      first_bytes.substr(zip_name_offset, ods_first_entry.size()) == ods_first_entry) {
    return ".ods";
  }
  return ".xlsx";
}

std::string workbook_message(std::string_view format) {
  return "this is a spreadsheet workbook (" + std::string(format) +
         "): save it as CSV, or read it with pandas (see the README)";
}

}  // namespace command_line
