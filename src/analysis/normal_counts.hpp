// The count law of a background with a normal prior truncated at 0.
#pragma once

#include <cstdint>
#include <vector>

namespace analysis {

/// log P(I = m) for I ~ Poisson(b), b normal (mu, sigma > 0) truncated at 0
/// and renormalised: by quadrature around the integrand's peak.
double log_mixed_poisson_normal(double mu, double sigma, std::int64_t m);

/// The law's terms for m = 0 .. Nm, each divided by the largest, by the
/// recurrence of the truncated normal's moments.
std::vector<double> normal_terms(double mu, double sigma, std::int64_t Nm);

}  // namespace analysis
