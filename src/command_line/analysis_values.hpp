// The values a request may give in columns of its own, beside Nm and b, for
// a limit in a real analysis: the background's standard deviation, the
// signal efficiency with its standard deviation, and a sideband count with
// its exposure ratio in place of b.  Each is absent when the header has no
// column for it or its field is empty; the options' defaults then apply.
#pragma once

#include <cstdint>
#include <optional>

namespace command_line {

/// A request's own analysis values.
struct analysis_values {
  std::optional<double> b_sd;        ///< the background's standard deviation, >= 0
  std::optional<double> eff;         ///< the signal efficiency, > 0
  std::optional<double> eff_sd;      ///< the efficiency's standard deviation, >= 0
  std::optional<std::int64_t> Noff;  ///< a sideband's count, >= 0, in place of b
  std::optional<double> tau;         ///< the sideband's exposure over the signal region's, > 0

  /// Whether the request gives a sideband.
  bool sideband() const { return Noff.has_value() || tau.has_value(); }
};

}  // namespace command_line
