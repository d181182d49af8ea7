// The entry points of <effect-limit/analysis.hpp>: arguments checked and
// named in the messages (the names of the command line's columns), improper
// models refused with the reason, the caller's floating-point environment
// kept, no pause and no output.
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "analysis/credible_limits.hpp"
#include "analysis/expected_limits.hpp"
#include "analysis/model.hpp"
#include "effect-limit/analysis.hpp"
#include "library/floating_point_hold.hpp"

namespace effect_limit {

namespace {

std::string number_text(double value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

[[noreturn]] void refuse(const std::string& what) {
  throw std::invalid_argument("effect_limit: " + what);
}

void check_confidence(double confidence) {
  if (!(confidence > 0.0 && confidence < 1.0)) {
    refuse("confidence must lie strictly between 0 and 1, got " + number_text(confidence));
  }
}

void check_Nm(std::int64_t Nm) {
  if (Nm < 0) refuse("Nm must not be negative, got " + std::to_string(Nm));
  if (Nm > max_analysis_Nm) {
    refuse("Nm must not exceed " + std::to_string(max_analysis_Nm) + ", got " + std::to_string(Nm));
  }
}

void check_shape(shape s, const char* name) {
  if (s != shape::gamma && s != shape::normal && s != shape::lognormal) {
    refuse(std::string(name) + " must be gamma, normal or lognormal, got " +
           std::to_string(int(s)));
  }
}

analysis::prior_shape internal(shape s) {
  switch (s) {
    case shape::gamma:
      return analysis::prior_shape::gamma;
    case shape::normal:
      return analysis::prior_shape::normal;
    case shape::lognormal:
      return analysis::prior_shape::lognormal;
  }
  return analysis::prior_shape::gamma;
}

analysis::background_prior checked(const background& b) {
  analysis::background_prior result;
  if (b.from == background::source::sideband) {
    if (b.counts.Noff < 0)
      refuse("Noff must not be negative, got " + std::to_string(b.counts.Noff));
    if (b.counts.Noff > max_analysis_Nm) {
      refuse("Noff must not exceed " + std::to_string(max_analysis_Nm) + ", got " +
             std::to_string(b.counts.Noff));
    }
    if (!(std::isfinite(b.counts.tau) && b.counts.tau > 0.0)) {
      refuse("tau must be finite and positive, got " + number_text(b.counts.tau));
    }
    result.from_sideband = true;
    result.Noff = b.counts.Noff;
    result.tau = b.counts.tau;
    return result;
  }
  if (b.from != background::source::estimate) refuse("b must be an estimate or a sideband");
  const uncertain& e = b.estimate;
  if (!(std::isfinite(e.mean) && e.mean >= 0.0)) {
    refuse("b must be finite and not negative, got " + number_text(e.mean));
  }
  if (!(std::isfinite(e.sd) && e.sd >= 0.0)) {
    refuse("b_sd must be finite and not negative, got " + number_text(e.sd));
  }
  check_shape(e.shape, "the background prior");
  if (e.sd > 0.0 && e.mean == 0.0 && e.shape != shape::normal) {
    refuse("b must be positive when b_sd is positive with a gamma or lognormal prior, got 0");
  }
  result.estimate = {e.mean, e.sd, internal(e.shape)};
  return result;
}

analysis::prior checked_efficiency(const uncertain& eff) {
  if (!(std::isfinite(eff.mean) && eff.mean > 0.0)) {
    refuse("eff must be finite and positive, got " + number_text(eff.mean));
  }
  if (!(std::isfinite(eff.sd) && eff.sd >= 0.0)) {
    refuse("eff_sd must be finite and not negative, got " + number_text(eff.sd));
  }
  check_shape(eff.shape, "the efficiency prior");
  if (eff.shape == shape::normal) {
    throw std::domain_error(
        "effect_limit: a normal efficiency prior has no proper posterior: its density is "
        "positive at eff = 0, so under the flat signal prior the posterior falls as 1/s and "
        "cannot be normalised; use a gamma (eff_sd < eff) or lognormal efficiency prior");
  }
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

analysis::model checked(const measurement& m, double confidence) {
  check_Nm(m.Nm);
  analysis::model result{m.Nm, checked(m.b), checked_efficiency(m.eff)};
  check_confidence(confidence);
  return result;
}

}  // namespace

double upper_limit(const measurement& m, double confidence) {
  const analysis::model model = checked(m, confidence);
  const floating_point_hold hold;
  return analysis::upper_limit(model, confidence);
}

credible_range credible_interval(const measurement& m, double confidence, interval kind) {
  const analysis::model model = checked(m, confidence);
  if (kind != interval::upper && kind != interval::central && kind != interval::shortest) {
    refuse("kind must be upper, central or shortest, got " + std::to_string(int(kind)));
  }
  const floating_point_hold hold;
  analysis::signal_range range;
  switch (kind) {
    case interval::upper:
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
  const analysis::background_prior background = checked(b);
  const analysis::prior efficiency = checked_efficiency(eff);
  check_confidence(confidence);
  const floating_point_hold hold;
  const std::array<analysis::expected_point, 5> points =
      analysis::expected_limits(background, efficiency, confidence, max_analysis_Nm);
  std::array<expected_limit, 5> result{};
  for (std::size_t i = 0; i < result.size(); ++i) {
    result[i] = {int(i) - 2, analysis::expected_quantiles[i], points[i].Nm, points[i].limit};
  }
  return result;
}

}  // namespace effect_limit
