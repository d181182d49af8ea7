#include "limit/upper_limit.hpp"

#include <cmath>

#include "limit/limit_equation.hpp"
#include "runtime/math_functions.hpp"

namespace limit {

namespace {

constexpr char not_bracketed_message[] = "Root must be bracketed for bisection.";
constexpr char too_many_bisections_message[] = "too many bisections";

}  // namespace

float bisect_root(real_function func, float x1, float x2, float xacc, pause_function pause) {
  float fmid = func(x2);
  const float f = func(x1);
  if (!(double(f) * double(fmid) < 0.0)) {
    pause(not_bracketed_message, std::int32_t(sizeof not_bracketed_message - 1));
  }
  float r;
  float dx;
  if (f < 0.0f) {
    r = x1;
    dx = float(double(x2) - double(x1));
  } else {
    r = x2;
    dx = float(double(x1) - double(x2));
  }
  for (int j = 1; j <= max_halvings; ++j) {
    dx = float(double(dx) * 0.5);
    const float xmid = float(double(r) + double(dx));
    fmid = func(xmid);
    if (fmid <= 0.0f) r = xmid;
    if (std::fabs(double(dx)) < double(xacc) || fmid == 0.0f) return r;
  }
  pause(too_many_bisections_message, std::int32_t(sizeof too_many_bisections_message - 1));
  return r;
}

float search_upper_limit(real_function equation, pause_function pause, std::int32_t Nm, float b,
                         float confidence) {
  limit_parameters.alpha = float(1.0 - double(confidence));
  // With no event measured the ratio is exp(-s) for every background.
  if (Nm == 0) return float(-math_log(double(limit_parameters.alpha)));
  limit_parameters.Nm = Nm;
  limit_parameters.b = b;
  float x = float(double(Nm) / double(bracket_factor));
  do {
    x = float(double(x) * double(bracket_factor));
  } while (equation(x) > 0.0f);
  return bisect_root(equation, 0.0f, x, root_tolerance, pause);
}

float upper_limit(std::int32_t Nm, float b, float confidence, pause_function pause) {
  return search_upper_limit(limit_equation, pause, Nm, b, confidence);
}

}  // namespace limit
