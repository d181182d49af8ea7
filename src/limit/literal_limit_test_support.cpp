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

constexpr float confidences[3] = {0.6827f, 0.90f, 0.9545f};

std::string* log_text = nullptr;
real_function logged_function = nullptr;

void log_hex(const char* label, float value, const char* end) {
  char line[64];
  std::snprintf(line, sizeof line, "%s%08x%s", label, unsigned(std::bit_cast<std::uint32_t>(value)),
                end);
  log_text->append(line);
}

float logged_equation(float s) {
  log_hex("f(", s, ") = ");
  const float value = logged_function(s);
  log_hex("", value, "\n");
  return value;
}

void logged_pause(const char* text, std::int32_t length) {
  log_text->append("pause: ").append(text, std::size_t(length)).append("\n");
}

}  // namespace

void PrintTo(const request_case& c, std::ostream* os) {
  *os << "Nm=" << c.Nm << " b=" << c.b;
}

std::string logged_request(real_function equation, std::int32_t Nm, float b) {
  std::string text;
  log_text = &text;
  logged_function = equation;
  state = {};
  try {
    for (const float confidence : confidences) {
      log_hex("limit ", search_upper_limit(logged_equation, logged_pause, Nm, b, confidence).value,
              "\n");
    }
  } catch (const arithmetic_fault&) {
    text.append("fault\n");
  }
  log_text = nullptr;
  return text;
}

void expect_paths_equal(const request_case& c) {
  const std::string literal = logged_request(limit_equation_literal, c.Nm, c.b);
  const std::string production = logged_request(limit_equation, c.Nm, c.b);
  EXPECT_EQ(production, literal);
  // The literal path itself ended the expected way.
  const bool faulted =
      literal.size() >= 6 && literal.compare(literal.size() - 6, 6, "fault\n") == 0;
  EXPECT_EQ(faulted, c.faults) << literal.substr(literal.size() > 400 ? literal.size() - 400 : 0);
  if (!c.faults) {
    EXPECT_NE(literal.find("limit "), std::string::npos);
  }
}

}  // namespace limit
