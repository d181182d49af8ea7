/*
 * Finds the upper limit by widening a bracket [0, x] until the equation is no longer positive at
 * x, then bisecting toward the sign change. Every step rounds to single precision. The pauses
 * report an unbracketed start or exhausted halvings without ending the search.
 */
#include "limit/upper_limit.hpp"

#include <cmath>

#include "limit/legacy_math.hpp"

namespace limit {

namespace {

constexpr char not_bracketed_message[] = "Root must be bracketed for bisection.";
constexpr char too_many_bisections_message[] = "too many bisections";

}  // namespace

search_result bisect_root(const real_function& func, float x1, float x2, float xacc,
                          const pause_function& pause) {
  search_stop stop = search_stop::none;
  // x2 is evaluated before x1, an order the tests see in their logged trials.
  float fmid = func(x2);
  const float f = func(x1);
  // Widening to double keeps the product of two tiny floats from underflowing to zero; a zero at
  // either end also counts as unbracketed.
  if (!(double(f) * double(fmid) < 0.0)) {
    pause(not_bracketed_message, std::int32_t(sizeof not_bracketed_message - 1));
    stop = search_stop::not_bracketed;
  }
  float r;
  float dx;
  // r starts at the end taken as non-positive and dx points toward the other end, so r only ever
  // moves to points where func <= 0.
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
    // Returns r, the last point found with func <= 0, not xmid.
    if (std::fabs(double(dx)) < double(xacc) || fmid == 0.0f) return {r, stop};
  }
  pause(too_many_bisections_message, std::int32_t(sizeof too_many_bisections_message - 1));
  if (stop == search_stop::none) stop = search_stop::too_many_bisections;
  return {r, stop};
}

search_result search_upper_limit(const equation_form& form, const pause_function& pause,
                                 std::int32_t Nm, float b, float confidence) {
  const limit_request request{Nm, b, float(1.0 - double(confidence))};
  // With no event measured the ratio is exp(-s) for every background.
  if (Nm == 0) return {to_single(-checked_log(double(request.alpha))), search_stop::none};
  // The equation this search solves: the form, holding its request.
  const real_function equation = [&form, request](float s) { return form(request, s); };
  // Dividing first makes the first trial Nm itself: Nm = 1 tries 1, 1.5, 2.25 and so on.
  float x = float(double(Nm) / double(bracket_factor));
  do {
    x = to_single(double(x) * double(bracket_factor));
  } while (equation(x) > 0.0f);
  return bisect_root(equation, 0.0f, x, root_tolerance, pause);
}

}  // namespace limit
