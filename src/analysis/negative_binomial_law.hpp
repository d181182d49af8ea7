// The negative binomial law that a gamma efficiency gives the signal's count:
// the Poisson law of mean x mixed over x ~ Gamma(shape r, scale s).
#pragma once

#include <cstddef>

namespace analysis {

/// The law's odds s >= 0 with log(1 + s), the latter also where s itself
/// overflows (the root search reaches signals near the largest double).
struct negative_binomial_odds {
  double s = 0.0;
  double log1p_s = 0.0;
};

/// P(j) = Gamma(r + j) / (Gamma(r) j!) q^r (1 - q)^j, q = 1 / (1 + s), for
/// r > 0.  Loader's saddle-point form: Stirling remainders and deviances,
/// each of the order of 1 or less near the mode, with q and 1 - q never
/// formed as 1 minus a small number, so it holds a few ulps there whatever r
/// (up to the Poisson law of mean r s as r grows without bound) or s.
double negative_binomial_pmf(double r, const negative_binomial_odds& odds, std::size_t j);

}  // namespace analysis
