// The count law of a background with a log-normal prior.
#pragma once

#include <cstdint>
#include <vector>

namespace analysis {

/// log P(I = m) for I ~ Poisson(b), log b normal (mu, sigma > 0) with
/// mean = exp(mu + sigma^2 / 2) given as well: by quadrature around the
/// integrand's peak.
double log_mixed_poisson_lognormal(double mean, double mu, double sigma, std::int64_t m);

/// The law's terms for m = 0 .. Nm, each divided by the largest: the saddle
/// of each count in closed form, the integral around it interpolated between
/// quadratures and checked against them.
std::vector<double> lognormal_terms(double mean, double mu, double sigma, std::int64_t Nm);

}  // namespace analysis
