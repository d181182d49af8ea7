// The entry points of <effect-limit/analysis.hpp>: arguments checked and
// named in the messages (the names of the command line's columns), improper
// models refused with the reason, the caller's floating-point environment
// kept, no pause and no output.
#include <cmath>
#include <stdexcept>
#include <string>

#include "analysis/credible_limits.hpp"
#include "analysis/expected_limits.hpp"
#include "analysis/model.hpp"
#include "effect-limit/analysis.hpp"
#include "library/argument_checks.hpp"
#include "library/floating_point_hold.hpp"

namespace effect_limit {

namespace {

using library::check_count;
using library::check_not_negative;
using library::check_positive;
using library::number_text;
using library::refuse;

// Compares against the three named enumerators, so any other value cast into shape, such as
// shape(7), is refused with its integer in the message. The name begins the message and says which
// prior was wrong.
void check_shape(shape s, const char* name) {
  if (s != shape::gamma && s != shape::normal && s != shape::lognormal) {
    refuse(std::string(name) + " must be gamma, normal or lognormal, got " +
           std::to_string(int(s)));
  }
}

// Maps each value case by case, so the result does not depend on the two enums having the same
// numeric values.
analysis::prior_shape internal(shape s) {
  switch (s) {
    case shape::gamma:
      return analysis::prior_shape::gamma;
    case shape::normal:
      return analysis::prior_shape::normal;
    case shape::lognormal:
      return analysis::prior_shape::lognormal;
  }
  // Callers run check_shape first, so only the three named values arrive here. This return gives
  // the function a value on the path past the switch.
  return analysis::prior_shape::gamma;
}

// The callers hold the environment first (see argument_checks.hpp); past the
// finite checks no value is NaN, so the plain comparisons raise nothing.
analysis::background_prior checked(const background& b) {
  analysis::background_prior result;
  // A sideband needs only Noff and tau, so the estimate's fields are neither read nor checked.
  if (b.from == background::source::sideband) {
    check_count("Noff", b.counts.Noff, max_analysis_Nm);
    check_positive("tau", b.counts.tau);
    result.from_sideband = true;
    result.Noff = b.counts.Noff;
    result.tau = b.counts.tau;
    return result;
  }
  // Any source value other than the two named ones is refused.
  if (b.from != background::source::estimate) refuse("b must be an estimate or a sideband");
  const uncertain& e = b.estimate;
  check_not_negative("b", e.mean);
  check_not_negative("b_sd", e.sd);
  check_shape(e.shape, "the background prior");
  // A mean of 0 with sd 0 passes, and so does a normal prior centred on 0. Example: {0.0, 1.0,
  // lognormal} is refused, while {0.0, 1.0, normal} is not.
  if (e.sd > 0.0 && e.mean == 0.0 && e.shape != shape::normal) {
    refuse("b must be positive when b_sd is positive with a gamma or lognormal prior, got 0");
  }
  result.estimate = {e.mean, e.sd, internal(e.shape)};
  return result;
}

analysis::prior checked_efficiency(const uncertain& eff) {
  check_positive("eff", eff.mean);
  check_not_negative("eff_sd", eff.sd);
  check_shape(eff.shape, "the efficiency prior");
  // Refused whatever eff_sd is, 0 included.
  if (eff.shape == shape::normal) {
    throw std::domain_error(
        "effect_limit: a normal efficiency prior has no proper posterior: its density is "
        "positive at eff = 0, so under the flat signal prior the posterior falls as 1/s and "
        "cannot be normalised; use a gamma (eff_sd < eff) or lognormal efficiency prior");
  }
  // sd >= mean is the same as shape (mean/sd)^2 <= 1. For example eff 0.5 with sd 0.5 gives shape
  // 1 and is refused, while sd 0.45 gives about 1.23 and passes.
  if (eff.shape == shape::gamma && eff.sd >= eff.mean) {
    throw std::domain_error(
        "effect_limit: a gamma efficiency prior with eff_sd >= eff (shape <= 1) has no proper "
        "posterior: its density does not vanish at eff = 0, so under the flat signal prior the "
        "posterior cannot be normalised; got eff = " +
        number_text(eff.mean) + ", eff_sd = " + number_text(eff.sd) +
        "; use eff_sd < eff or a lognormal efficiency prior");
  }
  return {eff.mean, eff.sd, internal(eff.shape)};
}

// The checks run Nm, background, efficiency, then confidence, since a braced list is evaluated in
// order. When several arguments are wrong, the first in that order names the error.
analysis::model checked(const measurement& m, double confidence) {
  check_count("Nm", m.Nm, max_analysis_Nm);
  analysis::model result{m.Nm, checked(m.b), checked_efficiency(m.eff)};
  library::check_confidence(confidence);
  return result;
}

}  // namespace

double upper_limit(const measurement& m, double confidence) {
  // Declared first so that the hold covers the checks as well as the computation, until the
  // function returns or throws.
  const floating_point_hold hold;
  const analysis::model model = checked(m, confidence);
  return analysis::upper_limit(model, confidence);
}

credible_range credible_interval(const measurement& m, double confidence, interval kind) {
  const floating_point_hold hold;
  const analysis::model model = checked(m, confidence);
  // Checked after the model, so a request wrong in both reports the model's argument.
  if (kind != interval::upper && kind != interval::central && kind != interval::shortest) {
    refuse("kind must be upper, central or shortest, got " + std::to_string(int(kind)));
  }
  analysis::signal_range range;
  switch (kind) {
    case interval::upper:
      // The upper kind is exactly the one-sided limit, with a lower bound of 0.
      range = {0.0, analysis::upper_limit(model, confidence)};
      break;
    case interval::central:
      range = analysis::central_interval(model, confidence);
      break;
    case interval::shortest:
      range = analysis::shortest_interval(model, confidence);
      break;
  }
  return {range.lower, range.upper};
}

std::array<expected_limit, 5> expected_limits(const background& b, double confidence,
                                              const uncertain& eff) {
  const floating_point_hold hold;
  const analysis::background_prior background = checked(b);
  const analysis::prior efficiency = checked_efficiency(eff);
  library::check_confidence(confidence);
  // max_analysis_Nm bounds the counts the expected points may use.
  const std::array<analysis::expected_point, 5> points =
      analysis::expected_limits(background, efficiency, confidence, max_analysis_Nm);
  std::array<expected_limit, 5> result{};
  // Index i becomes band i - 2, so the bands run from -2 to +2, with band 0 at index 2.
  for (std::size_t i = 0; i < result.size(); ++i) {
    result[i] = {int(i) - 2, analysis::expected_quantiles[i], points[i].Nm, points[i].limit};
  }
  return result;
}

}  // namespace effect_limit
