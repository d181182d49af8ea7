// Upper limits and credible intervals on the signal.
#pragma once

#include "analysis/background_counts.hpp"
#include "analysis/model.hpp"

namespace analysis {

/// An interval [lower, upper] of the signal.
struct signal_range {
  double lower = 0.0;
  double upper = 0.0;
};

/// The upper limit at `confidence`: tail(S) = 1 - confidence.  A known
/// background with a known efficiency is the exact solver's limit divided by
/// the efficiency (bit for bit today's limit at efficiency 1).
double upper_limit(const model& m, double confidence);

/// The same for a model with an uncertain prior, with the background count
/// law up to m.Nm given (see posterior) in `counts`, which gets it back
/// unchanged: several limits may share one law's storage.
double upper_limit(const model& m, double confidence, count_law& counts);

/// Equal tails of (1 - confidence) / 2.
signal_range central_interval(const model& m, double confidence);

/// Highest posterior density holding `confidence`: [0, upper limit] when the
/// density at 0 is at least the density at the upper limit (the mode is then
/// at 0, or so near that the upper limit's interval is the shortest), else
/// the ends of equal density around the mode.
signal_range shortest_interval(const model& m, double confidence);

}  // namespace analysis
