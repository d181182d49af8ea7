#include "command_line/analysis_runner.hpp"

#include <cmath>
#include <exception>
#include <utility>

namespace command_line {

namespace {

bool finite(const analysis_answer& answer) {
  for (const effect_limit::credible_range& range : answer.ranges) {
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper)) return false;
  }
  for (const auto& bands : answer.bands) {
    for (const effect_limit::expected_limit& band : bands) {
      if (!std::isfinite(band.limit)) return false;
    }
  }
  return true;
}

}  // namespace

analysis_runner::analysis_runner(analysis_writer writer, const analysis_options& options,
                                 std::FILE* out, std::FILE* err)
    : writer_(std::move(writer)), options_(options), out_(out), err_(err) {}

void analysis_runner::begin() {
  if (begun_) return;
  begun_ = true;
  write(writer_.header());
}

void analysis_runner::write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out_);
}

void analysis_runner::answer(const request_place& where, const request_line& r,
                             const carried_fields& carried) {
  const analysis_request values = resolved_request(r, options_);
  const effect_limit::measurement m = measurement_of(values, options_);
  analysis_answer answer;
  try {
    for (const confidence_level& level : writer_.levels()) {
      if (options_.expected) {
        answer.bands.push_back(effect_limit::expected_limits(m.b, level.value, m.eff));
      } else if (options_.kind == effect_limit::interval::upper) {
        answer.ranges.push_back({0.0, effect_limit::upper_limit(m, level.value)});
      } else {
        answer.ranges.push_back(effect_limit::credible_interval(m, level.value, options_.kind));
      }
    }
  } catch (const std::exception& error) {
    reject_values(where, values, "no limits for " + request_text(values) + ": " + error.what(),
                  carried);
    return;
  }
  if (!finite(answer)) {
    reject_values(where, values, "no finite limits for " + request_text(values), carried);
    return;
  }
  buffer_.clear();
  writer_.append_rows(buffer_, values, answer, carried);
  write(buffer_);
}

void analysis_runner::reject(const request_place& where, const request_line& read,
                             std::string_view message, const carried_fields& carried) {
  reject_values(where, values_read(read, options_), message, carried);
}

void analysis_runner::reject_values(const request_place& where, const analysis_request& values,
                                    std::string_view message, const carried_fields& carried) {
  all_answered_ = false;
  std::string line;
  append_place(line, where);
  line += ": ";
  line += message;
  report(line);
  buffer_.clear();
  writer_.append_error_rows(buffer_, values, message, carried);
  write(buffer_);
}

void analysis_runner::fail(const std::string& message) {
  all_answered_ = false;
  report(message);
}

void analysis_runner::flush() {
  std::fflush(out_);
}

void analysis_runner::report(const std::string& message) {
  // Answers so far go out first, so that output and messages sent to one
  // place stay in order.
  std::fflush(out_);
  const std::string line = std::string(program_name) + ": " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

}  // namespace command_line
