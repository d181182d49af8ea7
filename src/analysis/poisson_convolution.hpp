// The sum for a known signal mean x: J ~ Poisson(x) convolved with the
// background count's law.  A known efficiency's posterior is this sum; a
// log-normal efficiency's integrates it over the efficiency.
#pragma once

#include <cstddef>
#include <vector>

namespace analysis {

// e^-x stays a normal double below this x.
inline constexpr double min_exp_start = 700.0;

/// Sum over j <= reach of Poisson(j | x) law[K - j], K = law.size() - 1, for
/// x >= 0 and reach = convolution_reach of the law's count law (law[K] at
/// x = 0).  With law the cdf it is Q(Nm + 1, b + x) for a known background b,
/// with the pmf its derivative in x, each divided by P(I <= Nm).
double poisson_sum(const std::vector<double>& law, std::size_t reach, double x);

}  // namespace analysis
