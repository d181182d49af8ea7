#include "command_line/request_runner.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

namespace command_line {
namespace {

using effect_limit::arithmetic;
using effect_limit::limit_result;
using effect_limit::search_end;

// Collects what is written to a FILE*.
class captured {
 public:
  // open_memstream points data_ and size_ at its growing buffer; both are declared before file_,
  // so they are set before their addresses are taken.
  captured() : file_(::open_memstream(&data_, &size_)) {}
  // The stream is closed before its buffer is freed, since closing may still write to it and
  // update data_.
  ~captured() {
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string text() {
    // data_ and size_ only describe what has been flushed, so the text is flushed before it is
    // read.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// Stand-ins for the library, each with a known outcome for every request.
void stopped_searches(const effect_limit::limit_request*, std::size_t count, const double*,
                      std::size_t, limit_result* limits, std::exception_ptr* errors, arithmetic) {
  // Three results per request, one per level of csv_writer(), at 3*i, 3*i+1 and 3*i+2; the second
  // and third search ends each give one warning expected below.
  for (std::size_t i = 0; i < count; ++i) {
    limits[3 * i] = {1.5, search_end::converged};
    limits[3 * i + 1] = {2.5, search_end::too_many_bisections};
    limits[3 * i + 2] = {3.5, search_end::not_bracketed};
    errors[i] = nullptr;
  }
}

// Only the errors are set: each request gets the same invalid_argument, and its limits are left as
// they were.
void refusing(const effect_limit::limit_request*, std::size_t count, const double*, std::size_t,
              limit_result*, std::exception_ptr* errors, arithmetic) {
  for (std::size_t i = 0; i < count; ++i) {
    errors[i] = std::make_exception_ptr(std::invalid_argument("b must be finite and >= 0"));
  }
}

void infinite(const effect_limit::limit_request*, std::size_t count, const double*, std::size_t,
              limit_result* limits, std::exception_ptr* errors, arithmetic) {
  // Only the second level, labelled 90%, is infinite, so the message must name 90% while the other
  // two values are finite.
  for (std::size_t i = 0; i < count; ++i) {
    limits[3 * i] = {1.5, {}};
    limits[3 * i + 1] = {std::numeric_limits<double>::infinity(), {}};
    limits[3 * i + 2] = {3.5, {}};
    errors[i] = nullptr;
  }
}

// The writer has three levels, 7 digits and the legacy arithmetic; it is not wide, so each request
// gives one csv line per level.
result_writer csv_writer() {
  return result_writer(output_format::csv, {{0.6827, "68.27%"}, {0.9, "90%"}, {0.95, "95%"}}, 7,
                       arithmetic::legacy);
}

TEST(RequestRunner, StoppedSearchesAreWarnedAndPrinted) {
  captured out, err;
  request_runner runner(csv_writer(), arithmetic::legacy, out.file(), err.file(), 1,
                        &stopped_searches);
  const std::string name = "f";
  // The place {&name, 3} prefixes its messages with "f:3:".
  runner.answer({&name, 3}, {800000, 0.0});
  runner.flush();
  // Each line is Nm, b, the level's value, the limit and an empty error field; the limits come out
  // as their shortest float text.
  EXPECT_EQ(out.text(),
            "800000,0,0.6827,1.5,\n"
            "800000,0,0.9,2.5,\n"
            "800000,0,0.95,3.5,\n");
  EXPECT_EQ(err.text(),
            "effect-limit: f:3: warning: too many bisections at 90% (Nm=800000, b=0); the value "
            "printed is the last bisection point\n"
            "effect-limit: f:3: warning: root not bracketed for bisection at 95% (Nm=800000, "
            "b=0); the value printed is the best point the search reached\n");
  EXPECT_TRUE(runner.all_answered());
}

TEST(RequestRunner, RefusedRequestKeepsItsRowsWithTheMessage) {
  captured out, err;
  request_runner runner(csv_writer(), arithmetic::legacy, out.file(), err.file(), 1, &refusing);
  // With no name, the place is reported as "argument 1".
  runner.answer({nullptr, 1}, {1, 1e300});
  runner.flush();
  const char* const error = "\"no limits for (Nm=1, b=1e+300): b must be finite and >= 0\"\n";
  // The limit fields are empty, and the message is quoted because it contains the separator ','.
  EXPECT_EQ(out.text(), std::string("1,1e+300,0.6827,,") + error + "1,1e+300,0.9,," + error +
                            "1,1e+300,0.95,," + error);
  EXPECT_EQ(
      err.text(),
      "effect-limit: argument 1: no limits for (Nm=1, b=1e+300): b must be finite and >= 0\n");
  EXPECT_FALSE(runner.all_answered());
}

TEST(RequestRunner, InfiniteLimitKeepsItsRowsWithTheMessage) {
  captured out, err;
  // A wide json writer gives one object per request, with one key per level and an error key.
  request_runner runner(
      result_writer(output_format::json, {{0.6827, "68.27%"}, {0.9, "90%"}, {0.95, "95%"}}, 7,
                    arithmetic::legacy, true),
      arithmetic::legacy, out.file(), err.file(), 1, &infinite);
  const std::string name = "-";
  runner.answer({&name, 2}, {7, 2.0});
  runner.flush();
  // Every limit is null, even those found finite, because the request is written as error rows
  // that carry no limits.
  EXPECT_EQ(out.text(),
            "{\"Nm\":7,\"b\":2,\"limit_68.27%\":null,\"limit_90%\":null,\"limit_95%\":null,"
            "\"error\":\"no finite limit at 90% (Nm=7, b=2)\"}\n");
  EXPECT_EQ(err.text(), "effect-limit: -:2: no finite limit at 90% (Nm=7, b=2)\n");
  EXPECT_FALSE(runner.all_answered());
}

}  // namespace
}  // namespace command_line
