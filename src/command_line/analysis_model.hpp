// The request a line stands for in a real analysis: its own values, else
// the options' defaults (a known background, an efficiency of 1 known
// exactly); and the measurement it is for the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command_line/analysis_options.hpp"
#include "command_line/request_line.hpp"
#include "effect-limit/analysis.hpp"

namespace command_line {

/// The values that define a request, as the output shows them: each absent
/// when it does not apply (Nm for expected limits, b and b_sd for a
/// sideband, Noff and tau for a background b) or was not read.
struct analysis_request {
  std::optional<std::int64_t> Nm;
  std::optional<double> b;
  std::optional<double> b_sd;
  std::optional<std::int64_t> Noff;
  std::optional<double> tau;
  std::optional<double> eff;
  std::optional<double> eff_sd;
};

/// The request read as `r` with the defaults of `options` where it gives no value.
analysis_request resolved_request(const request_line& r, const analysis_options& options);

/// What a line that is not a request held: the values read, no default.
analysis_request values_read(const request_line& read, const analysis_options& options);

/// The measurement of a resolved request for the library.
effect_limit::measurement measurement_of(const analysis_request& r,
                                         const analysis_options& options);

/// The request for a message: "(Nm=5, b=3, b_sd=1)", its values in
/// shortest form, those that are the defaults of today's limits left out
/// (b_sd 0, eff 1, eff_sd 0).
std::string request_text(const analysis_request& r);

}  // namespace command_line
