#include "limit/legacy_limit.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include "limit/legacy_math.hpp"
#include "limit/limit_equation.hpp"
#include "limit/limit_state.hpp"
#include "limit/log_factorial.hpp"

namespace limit {

namespace {

// Below 2^25 the copy z = float(k + 1) moves a term's exponent by at most
// 2 (ln k - 1) < 34, and the value's rounding by at most 64: no single term
// can reach FLT_MAX (its exponent, about -ln(2 pi k) / 2 at the peak, would
// need 98 more), so no forecast is tried.
constexpr std::int32_t smallest_forecast_count = 1 << 25;
constexpr int forecast_candidates = 32;
// Terms below the top whose partial sum is tried when no single term overflows.
constexpr int forecast_window = 4096;

// True when one of the terms of the sum at `mean` (over k = 1 .. Nm) that
// peak at the top, where float(k + 1) falls short of k + 1 the most,
// overflows: the sum before it is >= 0, so its store fails.
bool sum_surely_overflows(std::int32_t Nm, double mean) {
  const double peak = std::fmin(double(Nm), std::floor(mean));
  if (peak < double(smallest_forecast_count)) return false;
  const double log_mean = checked_log(mean);
  // t = k + 1 at u/2 mod 2u, u the spacing of floats at t: float(t) = t - u/2
  // (the tie goes to the even neighbour below), the copy's largest shortfall.
  const double spacing = std::ldexp(1.0, std::ilogb(peak + 1.0) - 23);
  const double top = std::floor((peak + 1.0) / (2.0 * spacing)) * (2.0 * spacing) + spacing / 2.0;
  for (int i = 0; i < forecast_candidates; ++i) {
    const double t = top - double(i) * 2.0 * spacing;
    if (t - 1.0 < 1.0) break;
    if (t - 1.0 > double(Nm)) continue;
    const double k = t - 1.0;
    // The loop's own exponent for this term.
    const double e = (log_mean * k - mean) - double(log_factorial(std::int32_t(k)));
    if (e > largest_exp_argument) return true;
    if (e > 88.0 && !(std::exp(e) < single_overflow)) return true;
  }
  // No single term overflows (below k = 2^26 none can: at most 98 above a
  // peak of -ln(2 pi k) / 2 < -9.7 would be needed): the sum of the terms
  // just below the top, those whose copy float(t) falls short, stored as
  // the loop stores it but from 0.  Leaving terms out and starting lower
  // only lowers every partial sum (rounding is monotone, the terms are
  // positive), so an overflow here is one in the loop.
  float sum = 0.0f;
  for (int i = forecast_window; i >= 0; --i) {
    const double k = peak - double(i);
    const double t_k = k + 1.0;
    if (k < 1.0 || !(double(float(t_k)) < t_k)) continue;
    const double e = (log_mean * k - mean) - double(log_factorial(std::int32_t(k)));
    if (e < 60.0) continue;
    if (e > largest_exp_argument) return true;
    const double stored = std::exp(e) + double(sum);
    if (!(stored < single_overflow)) return true;
    sum = float(stored);
  }
  return false;
}

}  // namespace

bool legacy_limit_surely_unsound(std::int32_t Nm, float b) {
  if (Nm < smallest_forecast_count) return false;
  // The first evaluation, exactly as search_upper_limit makes it: the signal
  // sum at b + s and the background sum at b, both over k = 1 .. Nm.
  const float first =
      to_single(double(float(double(Nm) / double(bracket_factor))) * double(bracket_factor));
  const double lambda = double(b) + double(first);
  return (b > 0.0f && sum_surely_overflows(Nm, double(b))) || sum_surely_overflows(Nm, lambda);
}

legacy_limit_outcome legacy_upper_limit(std::int32_t Nm, float b, float confidence,
                                        const pause_function& pause) {
  // alpha = 1 - confidence must be a positive probability below 1.
  if (!(confidence > 0.0f && confidence < 1.0f)) return {};
  // Nothing is visible of a search that fails at its first evaluation.  The
  // forecast is kept for the request's next level; b's bits tell -0 from 0.
  forecast_memo& forecast = thread_state.forecast;
  if (!(forecast.known && forecast.Nm == Nm &&
        std::bit_cast<std::uint32_t>(forecast.b) == std::bit_cast<std::uint32_t>(b))) {
    forecast = {true, Nm, b, legacy_limit_surely_unsound(Nm, b)};
  }
  if (forecast.unsound) return {};
  try {
    return {true, search_upper_limit(limit_equation, pause, Nm, b, confidence)};
  } catch (const arithmetic_fault&) {
    return {};
  }
}

}  // namespace limit
