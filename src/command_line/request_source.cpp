#include "command_line/request_source.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "command_line/quoted_text.hpp"

namespace command_line {

opened_inputs open_inputs(const std::vector<std::string>& names, bool input_closed) {
  opened_inputs result;
  for (const std::string& name : names) {
    input_file file{name, STDIN_FILENO, false};
    if (name == "-" && input_closed) {
      result.error = "cannot read '-' (standard input): " + std::string(std::strerror(EBADF));
      break;
    }
    if (name != "-") {
      file.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (file.fd < 0) {
        result.error = "cannot open " + quoted_name(name) + ": " + std::strerror(errno);
        break;
      }
      file.owned = true;
    }
    struct stat info {};
    const bool directory = ::fstat(file.fd, &info) == 0 && S_ISDIR(info.st_mode);
    result.files.push_back(std::move(file));
    if (directory) {
      result.error = "cannot read " + quoted_name(name) + ": " + std::strerror(EISDIR);
      break;
    }
  }
  if (!result.error.empty()) close_inputs(result.files);
  return result;
}

void close_inputs(std::vector<input_file>& files) {
  for (input_file& file : files) {
    if (file.owned) ::close(file.fd);
    file.owned = false;
  }
  files.clear();
}

namespace {

// Whether a read of `fd` would return at once: data, its end or an error
// waits there.  A stream of requests in a pipe is then read on without the
// output being flushed (and the blocks in flight waited for) every 64 KiB.
bool input_ready(int fd) {
  pollfd watched{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&watched, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

line_reader::line_reader(int fd, std::function<void()> before_waiting)
    : fd_(fd), buffer_(buffer_size) {
  struct stat info {};
  // A regular file never makes a read wait; anything else (a terminal, a
  // pipe) may, and then what was answered so far must already be out.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    before_waiting_ = std::move(before_waiting);
  }
}

line_reader::status line_reader::next(std::string_view& line) {
  if (begin_ < end_) {
    const char* const first = buffer_.data() + begin_;
    const char* const last = buffer_.data() + end_;
    const char* const line_end = std::find(first, last, '\n');
    const auto length = std::size_t(line_end - first);
    if (line_end != last && length <= max_line_length) {
      line = std::string_view(first, length);
      begin_ += length + 1;
      ++line_number_;
      return status::line;
    }
  }
  const status got = next(spanning_);
  line = spanning_;
  return got;
}

line_reader::status line_reader::next(std::string& line) {
  line.clear();
  bool any = false;
  bool too_long = false;
  for (;;) {
    if (begin_ == end_) {
      if (at_end_) {
        if (!any) return status::end;
        break;
      }
      if (before_waiting_ && !input_ready(fd_)) before_waiting_();
      ssize_t n;
      do {
        n = ::read(fd_, buffer_.data(), buffer_.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        error_number_ = errno;
        at_end_ = true;
        return status::failed;
      }
      begin_ = 0;
      end_ = std::size_t(n);
      if (bytes_read_ == 0) {
        first_bytes_.assign(buffer_.data(), std::min(end_, first_bytes_kept));
      }
      bytes_read_ += std::uint64_t(n);
      if (n == 0) at_end_ = true;
      continue;
    }
    any = true;
    const char* const first = buffer_.data() + begin_;
    const char* const last = buffer_.data() + end_;
    const char* const line_end = std::find(first, last, '\n');
    // One byte more than the limit is kept, for a CR that does not count.
    const std::size_t room = max_line_length + 1 - std::min(max_line_length + 1, line.size());
    const std::size_t length = std::size_t(line_end - first);
    line.append(first, std::min(length, room));
    if (length > room) too_long = true;
    if (line_end != last) {
      begin_ += length + 1;
      break;
    }
    begin_ = end_;
  }
  if (line.size() > max_line_length &&
      !(line.size() == max_line_length + 1 && line.back() == '\r' && !too_long)) {
    too_long = true;
  }
  if (too_long) line.resize(max_line_length);
  ++line_number_;
  return too_long ? status::too_long : status::line;
}

}  // namespace command_line
