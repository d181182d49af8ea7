// Fuzz target: a whole request file through the command line's reader, as
// a file of any bytes is read: the byte-order mark, delimiter detection
// (or a delimiter forced by the first byte), libcsv's records over one or
// more lines, comments, the header, decimal commas and the values.
//   - every record starts on a later line than the one before, and no field
//     is longer than a line may be;
//   - a record without quotes, which the reader cuts itself, has the fields
//     libcsv finds in it;
//   - the byte-order mark that starts the input never reaches a field;
//   - a value accepted is in its domain, and with a decimal comma it is the
//     C library's reading of the field with a point in place of the comma;
//   - every message quotes the text (an empty field has none) and holds no
//     control byte;
//   - no line is lost: each is a record's, an error's, or holds no value
//     (blanks alone, or a '#' that may start a comment).  A record that
//     cannot be read is an error at its first line alone; the lines after
//     it are read again.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/column_table.hpp"
#include "command_line/delimited_record.hpp"
#include "command_line/field_split.hpp"
#include "command_line/input_records.hpp"
#include "command_line/request_line.hpp"
#include "command_line/request_source.hpp"
#include "fuzz_check.hpp"

namespace {

const std::uint8_t* input_data;
std::size_t input_size;

[[noreturn]] void fail(const std::string& what) {
  fuzz::fail(what, input_data, input_size);
}

void check_message(const std::string& message, const char* what) {
  // An empty field has no text to quote.
  const bool empty_field = message.size() > 9 && message.ends_with(" is empty");
  if (message.find('\'') == std::string::npos && !empty_field) {
    fail(std::string(what) + ": unquoted: " + message);
  }
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) fail(std::string(what) + ": control byte in: " + message);
  }
}

std::string_view trimmed(std::string_view text, bool tab_is_blank) {
  const auto blank = [&](char c) { return c == ' ' || (tab_is_blank && c == '\t'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

void check_value_reading(std::span<const std::string> fields,
                         const command_line::request_line& read,
                         const command_line::column_layout& layout,
                         const command_line::field_reading& how) {
  if (read.kind == command_line::line_kind::error) check_message(read.error, "request");
  if (read.has_Nm && (read.value.Nm < 0 || read.value.Nm > 2147483647)) fail("Nm out of range");
  if (!read.has_b) return;
  if (!std::isfinite(read.value.b) || read.value.b < 0.0 || std::signbit(read.value.b)) {
    fail("b out of its domain");
  }
  if (!how.decimal_comma || fields.size() != layout.field_count) return;
  std::string pointed(trimmed(fields[layout.position[1]], true));
  for (char& c : pointed) {
    if (c == ',') c = '.';
  }
  if (pointed.find('\0') == std::string::npos &&
      std::strtod(pointed.c_str(), nullptr) != read.value.b) {
    fail("b with a decimal comma differs from strtod of " + pointed);
  }
}

// Fails when a line of `text` that no record or error covered holds a value.
void check_no_line_lost(std::string_view text, const std::vector<bool>& covered) {
  std::int64_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
    ++number;
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const bool covered_line = std::size_t(number) < covered.size() && covered[std::size_t(number)];
    if (!covered_line && line.find_first_not_of(" \t") != line.npos &&
        line.find('#') == line.npos) {
      fail("line " + std::to_string(number) + " was lost: " + std::string(line));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input_data = data;
  input_size = size;
  if (size == 0) return 0;
  // The first byte picks the delimiter: found from the first line, or forced.
  std::optional<command_line::delimiter> forced;
  switch (data[0] % 8) {
    case 1:
      forced = command_line::delimiter::comma;
      break;
    case 2:
      forced = command_line::delimiter::semicolon;
      break;
    case 3:
      forced = command_line::delimiter::tab;
      break;
    case 4:
      forced = command_line::delimiter::blanks;
      break;
    default:
      break;
  }
  const int fd = ::memfd_create("requests", 0);
  if (fd < 0) return 0;
  const char* const text = reinterpret_cast<const char*>(data + 1);
  std::size_t written = 0;
  while (written < size - 1) {
    const ssize_t n = ::write(fd, text + written, size - 1 - written);
    if (n <= 0) break;
    written += std::size_t(n);
  }
  ::lseek(fd, 0, SEEK_SET);

  command_line::input_records records(
      fd, [] {}, forced);
  command_line::column_layout layout = command_line::layout_without_header();
  const command_line::column_names names = command_line::default_column_names();
  std::int64_t last_line = 0;
  bool first = true;
  bool read_to_the_end = true;
  std::vector<bool> covered;
  const auto cover = [&covered](std::int64_t from, std::int64_t to) {
    if (covered.size() <= std::size_t(to)) covered.resize(std::size_t(to) + 1);
    for (std::int64_t line = from; line <= to; ++line) covered[std::size_t(line)] = true;
  };
  for (;;) {
    const command_line::input_records::status status = records.next();
    if (status == command_line::input_records::status::end) break;
    if (status == command_line::input_records::status::failed) fail("a read from memory failed");
    if (records.line_number() <= last_line) fail("a record does not start on a later line");
    last_line = records.line_number();
    if (status == command_line::input_records::status::error) {
      check_message(records.error(), "record");
      cover(last_line, last_line);
      first = false;
      continue;
    }
    const std::string& lines_text = records.text();
    cover(last_line, last_line + std::count(lines_text.begin(), lines_text.end(), '\n'));
    const std::span<const std::string> fields = records.fields();
    for (const std::string& field : fields) {
      if (field.size() > command_line::max_line_length) fail("a field longer than a line");
    }
    // The mark that starts the input never reaches the first field, unless
    // another follows it (blanks and quotes aside).
    const std::string_view all(text, size - 1);
    const std::string_view mark = "\xEF\xBB\xBF";
    std::string_view after = all.substr(std::min(all.size(), mark.size()));
    after.remove_prefix(std::min(after.size(), after.find_first_not_of(" \t\"")));
    if (records.line_number() == 1 && all.starts_with(mark) && !after.starts_with(mark) &&
        !fields.empty() && fields[0].starts_with(mark)) {
      fail("the byte-order mark in the first field");
    }
    const command_line::field_reading& how = records.reading();
    const std::string& record_text = records.text();
    if (how.delimited && record_text.find('"') == std::string::npos) {
      // The reader cuts such a record itself: libcsv must find the same fields.
      const char separator = command_line::delimiter_char(*records.found_delimiter());
      if (record_text.find(separator) != std::string::npos) {
        command_line::delimited_record parsed(separator);
        if (parsed.add_line(record_text) != command_line::delimited_record::step::ended) {
          fail("libcsv leaves a record without quotes open");
        }
        const std::span<const std::string> expected = parsed.fields().view();
        bool same = expected.size() == fields.size();
        for (std::size_t i = 0; same && i < fields.size(); ++i) same = expected[i] == fields[i];
        if (!same) fail("the reader's fields differ from libcsv's for " + record_text);
      }
    }
    if (first) {
      first = false;
      if (command_line::is_header(fields, names)) {
        command_line::header_layout read = command_line::read_header(fields, names, {});
        if (!read.error.empty()) {
          check_message(read.error, "header");
          read_to_the_end = false;
          break;
        }
        layout = std::move(read.layout);
        records.set_comment_rule(layout.carried.empty() ? command_line::comment_rule::anywhere
                                                        : command_line::comment_rule::none);
        continue;
      }
      records.set_comment_rule(command_line::comment_rule::anywhere);
    }
    const command_line::request_line read =
        command_line::read_request_fields(fields, record_text, layout, how);
    check_value_reading(fields, read, layout, how);
  }
  if (read_to_the_end) check_no_line_lost(std::string_view(text, size - 1), covered);
  ::close(fd);
  return 0;
}
