// A regular file for a test to read, removed when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace test_support {

/// A file in /tmp holding `text`, removed at the end of its scope.
class scratch_file {
 public:
  explicit scratch_file(const std::string& text) {
    char name[] = "/tmp/effect-limit-testXXXXXX";
    const int fd = ::mkstemp(name);
    EXPECT_GE(fd, 0) << "mkstemp failed";
    path_ = name;
    EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
  }
  ~scratch_file() { ::unlink(path_.c_str()); }
  scratch_file(const scratch_file&) = delete;
  scratch_file& operator=(const scratch_file&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace test_support
