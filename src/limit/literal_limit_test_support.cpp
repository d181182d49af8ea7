/*
 * Runs a request's three default-level searches through a given equation form and logs each trial
 * effect, value, pause and limit as hex bit patterns. The production and literal logs are then
 * compared as whole strings.
 */
#include "limit/literal_limit_test_support.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <ostream>

#include "limit/legacy_math.hpp"
#include "limit/limit_equation.hpp"
#include "limit/limit_state.hpp"
#include "limit/literal_limit.hpp"

namespace limit {
namespace {

// Searched in this order after a single cache reset, so later levels reuse the caches that earlier
// ones left.
constexpr float confidences[3] = {0.6827f, 0.90f, 0.9545f};

void log_hex(std::string& log, const char* label, float value, const char* end) {
  char line[64];
  // %08x writes all 32 bits, so 0.0f logs as 00000000 and -0.0f as 80000000.
  std::snprintf(line, sizeof line, "%s%08x%s", label, unsigned(std::bit_cast<std::uint32_t>(value)),
                end);
  log.append(line);
}

}  // namespace

void PrintTo(const request_case& c, std::ostream* os) {
  *os << "Nm=" << c.Nm << " b=" << c.b;
}

std::string logged_request(const equation_form& form, std::int32_t Nm, float b) {
  std::string text;
  const auto logged_form = [&text, &form](const limit_request& request, float s) {
    log_hex(text, "f(", s, ") = ");
    const float value = form(request, s);
    log_hex(text, "", value, "\n");
    return value;
  };
  const auto logged_pause = [&text](const char* message, std::int32_t length) {
    text.append("pause: ").append(message, std::size_t(length)).append("\n");
  };
  thread_state = {};
  try {
    for (const float confidence : confidences) {
      log_hex(text, "limit ",
              search_upper_limit(logged_form, logged_pause, Nm, b, confidence).value, "\n");
    }
  } catch (const arithmetic_fault&) {
    // A fault ends the request: no later level is searched.
    text.append("fault\n");
  }
  return text;
}

void expect_paths_equal(const request_case& c) {
  const std::string literal = logged_request(limit_equation_literal, c.Nm, c.b);
  const std::string production = logged_request(limit_equation, c.Nm, c.b);
  EXPECT_EQ(production, literal);
  // The literal path itself ended the expected way.
  const bool faulted =
      literal.size() >= 6 && literal.compare(literal.size() - 6, 6, "fault\n") == 0;
  // On a mismatch only the last 400 characters of the log are shown.
  EXPECT_EQ(faulted, c.faults) << literal.substr(literal.size() > 400 ? literal.size() - 400 : 0);
  if (!c.faults) {
    EXPECT_NE(literal.find("limit "), std::string::npos);
  }
}

}  // namespace limit
