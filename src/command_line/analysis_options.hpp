// The options of limits for a real analysis: the background's and the
// signal efficiency's uncertainties (defaults for every request, which a
// request's own columns override), the kind of credible interval, and
// expected limits.  Without any of them the command line gives today's
// limits, byte for byte.
#pragma once

#include <optional>
#include <string>

#include "effect-limit/analysis.hpp"

namespace CLI {
class App;
}

namespace command_line {

/// What the analysis options ask for.
struct analysis_options {
  std::optional<double> b_sd;                                   ///< --b-sd
  effect_limit::shape b_prior = effect_limit::shape::gamma;     ///< --b-prior
  std::optional<double> eff;                                    ///< --eff
  std::optional<double> eff_sd;                                 ///< --eff-sd
  effect_limit::shape eff_prior = effect_limit::shape::gamma;   ///< --eff-prior
  effect_limit::interval kind = effect_limit::interval::upper;  ///< --interval
  bool expected = false;                                        ///< --expected
  /// The first of these options given, other than --interval upper, for a
  /// message; empty when none is.
  std::string first_given;

  /// Whether the output is not today's: it then shows the values that define
  /// each request, and intervals or bands where asked.
  bool in_use() const {
    return b_sd || eff || eff_sd || kind != effect_limit::interval::upper || expected;
  }
};

/// The options' texts as given.
struct analysis_option_texts {
  std::string b_sd, b_prior, eff, eff_sd, eff_prior, interval;
  bool expected = false;
};

/// Adds the options to `app`, writing into `texts`.
void add_analysis_options(CLI::App& app, analysis_option_texts& texts);

/// Reads the options `app` was given.  Returns a usage error quoting the
/// text, or nothing.
std::string read_analysis_options(const CLI::App& app, const analysis_option_texts& texts,
                                  analysis_options& options);

}  // namespace command_line
