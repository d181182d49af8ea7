// Where requests are read from: the files of -i ("-" is standard input),
// opened all before any is read, and read line by line through a fixed
// buffer so that memory stays flat however long the input or its lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

/// The most bytes of a line that are kept, a CR before its LF not counted; a
/// longer line is reported.
inline constexpr std::size_t max_line_length = 4096;

/// An input opened for reading.
struct input_file {
  std::string name;    ///< as given: a path, or "-" for standard input
  int fd = -1;         ///< its descriptor
  bool owned = false;  ///< whether it is closed after reading (not standard input)
};

/// The inputs named, opened; or an error message quoting the first that
/// cannot be opened or is a directory, with the others closed again.
struct opened_inputs {
  std::vector<input_file> files;
  std::string error;
};

/// Opens every input in `names` (the order kept); "-" cannot be read when
/// `input_closed` (standard input was closed at the start).
opened_inputs open_inputs(const std::vector<std::string>& names, bool input_closed = false);

/// Closes the inputs that were opened here.
void close_inputs(std::vector<input_file>& files);

/// Reads the lines of one descriptor.
class line_reader {
 public:
  /// What next() found.
  enum class status {
    line,      ///< a line
    too_long,  ///< a line longer than max_line_length: its first bytes, the rest skipped
    end,       ///< the end of the input
    failed,    ///< a read failed: error_number() says why
  };

  /// Reads `fd`; when it is not a regular file, calls `before_waiting` before
  /// every read that would wait for input (so output can be flushed first).
  line_reader(int fd, std::function<void()> before_waiting);

  /// Reads the next line into `line`, without its LF.  The last line of an
  /// input needs no LF.
  status next(std::string& line);

  /// As next(std::string&), the line a view valid until the next call: into
  /// the read buffer where the line lies whole in it, so most lines are not copied.
  status next(std::string_view& line);

  /// The number of the line last read, from 1.
  std::int64_t line_number() const { return line_number_; }

  /// The errno of a failed read.
  int error_number() const { return error_number_; }

  /// The input's first bytes (up to first_bytes_kept), once a read has returned some.
  std::string_view first_bytes() const { return first_bytes_; }
  /// The bytes of the lines returned so far (not those read ahead).
  std::uint64_t bytes_consumed() const { return bytes_read_ - (end_ - begin_); }

  /// How many of the input's first bytes first_bytes() keeps.
  static constexpr std::size_t first_bytes_kept = 128;

 private:
  static constexpr std::size_t buffer_size = 65536;

  int fd_;
  std::function<void()> before_waiting_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::int64_t line_number_ = 0;
  int error_number_ = 0;
  std::string first_bytes_;
  std::uint64_t bytes_read_ = 0;
  std::string spanning_;  ///< a line that crosses the buffer's end, or is too long
};

}  // namespace command_line
