// A counting measurement with uncertain background and efficiency, as the
// solver sees it: arguments already checked by the library's entry points.
#pragma once

#include <cstdint>

namespace analysis {

/// The form of a prior.
enum class prior_shape { gamma, normal, lognormal };

/// A prior given by its mean and standard deviation; sd = 0 is a known value.
struct prior {
  double mean = 0.0;
  double sd = 0.0;
  prior_shape shape = prior_shape::gamma;
};

/// The background: a prior, or a sideband count giving b ~ Gamma(Noff + 1, rate tau).
struct background_prior {
  bool from_sideband = false;
  prior estimate;
  std::int64_t Noff = 0;
  double tau = 1.0;
};

/// One measurement.  Preconditions: 0 <= Nm; the background's mean >= 0 and
/// finite, > 0 when its sd > 0 with a gamma or log-normal shape; Noff >= 0,
/// tau > 0; the efficiency's mean > 0, its shape gamma (sd < mean) or
/// log-normal.
struct model {
  std::int64_t Nm = 0;
  background_prior b;
  prior eff{1.0, 0.0, prior_shape::gamma};
};

}  // namespace analysis
