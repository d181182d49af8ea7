#include "command_line/request_runner.hpp"

#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace command_line {

namespace {

std::string request_text(const request& r) {
  return "(Nm=" + std::to_string(r.Nm) + ", b=" + shortest_text(r.b) + ")";
}

// What a search that stopped early left as its value.
const char* stop_warning(effect_limit::search_end end) {
  switch (end) {
    case effect_limit::search_end::too_many_bisections:
      return "too many bisections";
    case effect_limit::search_end::not_bracketed:
      return "root not bracketed for bisection";
    case effect_limit::search_end::converged:
      break;
  }
  return nullptr;
}

const char* stop_value(effect_limit::search_end end) {
  return end == effect_limit::search_end::too_many_bisections ? "the last bisection point"
                                                              : "the best point the search reached";
}

request_line read_values(const request& r) {
  request_line read;
  read.value = r;
  read.has_Nm = true;
  read.has_b = true;
  return read;
}

}  // namespace

request_runner::request_runner(result_writer writer, effect_limit::arithmetic how, std::FILE* out,
                               std::FILE* err, limits_function limits)
    : writer_(std::move(writer)), how_(how), out_(out), err_(err), limits_(limits) {
  for (const confidence_level& level : writer_.levels()) confidences_.push_back(level.value);
}

void request_runner::begin() {
  if (begun_) return;
  begun_ = true;
  write(writer_.header());
}

void request_runner::write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out_);
}

void request_runner::answer(const std::string& where, const request& r,
                            const carried_fields& carried) {
  std::vector<effect_limit::limit_result> limits;
  try {
    limits = limits_(r.Nm, r.b, confidences_, how_);
  } catch (const std::exception& error) {
    reject(where, read_values(r), "no limits for " + request_text(r) + ": " + error.what(),
           carried);
    return;
  }
  const auto& levels = writer_.levels();
  if (limits.size() != levels.size()) {
    reject(where, read_values(r),
           "no limits for " + request_text(r) + ": " + std::to_string(limits.size()) +
               " limits for " + std::to_string(levels.size()) + " levels",
           carried);
    return;
  }
  for (std::size_t i = 0; i < limits.size(); ++i) {
    if (!std::isfinite(limits[i].limit)) {
      reject(where, read_values(r), "no finite limit at " + levels[i].label + " " + request_text(r),
             carried);
      return;
    }
  }
  for (std::size_t i = 0; i < limits.size(); ++i) {
    if (const char* warning = stop_warning(limits[i].end)) {
      report(where + ": warning: " + warning + " at " + levels[i].label + " " + request_text(r) +
             "; the value printed is " + stop_value(limits[i].end));
    }
  }
  buffer_.clear();
  writer_.append_rows(buffer_, r, limits, carried);
  write(buffer_);
}

void request_runner::reject(const std::string& where, const request_line& read,
                            const std::string& message, const carried_fields& carried) {
  all_answered_ = false;
  report(where + ": " + message);
  buffer_.clear();
  writer_.append_error_rows(buffer_, read, message, carried);
  write(buffer_);
}

void request_runner::fail(const std::string& message) {
  all_answered_ = false;
  report(message);
}

void request_runner::report(const std::string& message) {
  // Answers so far go out first, so that output and messages sent to one
  // place stay in order.
  std::fflush(out_);
  const std::string line = std::string(program_name) + ": " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

}  // namespace command_line
