// Each law is built from its largest term within 0 .. Nm (the mode, or Nm when
// the mode lies beyond), set to 1, outwards by the ratio of consecutive terms:
// every term is then at most 1, and the law falls away from that term (every
// law here is log-concave, or monotone), so the terms stop at the first one
// below 2^-1022 of it: nothing the sums need is lost, and no arithmetic meets
// subnormal numbers, each many times slower than a normal one.  A ratio is one
// rounding, so after m steps a term carries at most m ulp of relative error
// (about 1e-11 at Nm = 1e5), and usually sqrt(m).
#include "analysis/background_counts.hpp"

#include <cmath>
#include <cstddef>
#include <utility>

#include "analysis/count_terms.hpp"
#include "analysis/lognormal_counts.hpp"
#include "analysis/normal_counts.hpp"

namespace analysis {

namespace {

count_law normalised(std::vector<double> pmf) {
  count_law law;
  law.cdf.resize(pmf.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < pmf.size(); ++i) {
    sum += pmf[i];
    law.cdf[i] = sum;
  }
  for (std::size_t i = 0; i < pmf.size(); ++i) {
    pmf[i] /= sum;
    law.cdf[i] /= sum;
  }
  law.cdf.back() = 1.0;
  law.pmf = std::move(pmf);
  return law;
}

std::vector<double> poisson_terms(double b, std::int64_t Nm) {
  const std::size_t size = std::size_t(Nm) + 1;
  if (b == 0.0) {
    std::vector<double> term(size, 0.0);
    term[0] = 1.0;
    return term;
  }
  return terms_from_mode(size, mode_within(b, std::size_t(Nm)),
                         [b](std::size_t i) { return b / double(i + 1); });
}

// Negative binomial: the Poisson count mixed over Gamma(k, rate r).
std::vector<double> negative_binomial_terms(double k, double r, std::int64_t Nm) {
  const double theta = 1.0 / (1.0 + r);
  const double mode = k > 1.0 ? (k - 1.0) / r : 0.0;
  return terms_from_mode(
      std::size_t(Nm) + 1, mode_within(mode, std::size_t(Nm)),
      [k, theta](std::size_t i) { return (double(i) + k) * theta / double(i + 1); });
}

}  // namespace

double log_mixed_poisson(const prior& b, std::int64_t m) {
  if (b.shape == prior_shape::normal) return log_mixed_poisson_normal(b.mean, b.sd, m);
  const double s2 = std::log1p((b.sd / b.mean) * (b.sd / b.mean));
  return log_mixed_poisson_lognormal(b.mean, std::log(b.mean) - s2 / 2.0, std::sqrt(s2), m);
}

void cut_counts(count_law& law, std::int64_t Nm) {
  const std::size_t size = std::size_t(Nm) + 1;
  law.pmf.resize(size);
  law.cdf.resize(size);
  const double total = law.cdf.back();
  for (std::size_t i = 0; i < size; ++i) {
    law.pmf[i] /= total;
    law.cdf[i] /= total;
  }
  law.cdf.back() = 1.0;
}

count_law background_count_law(const background_prior& b, std::int64_t Nm) {
  if (b.from_sideband) {
    return normalised(negative_binomial_terms(double(b.Noff) + 1.0, b.tau, Nm));
  }
  const prior& p = b.estimate;
  if (p.sd == 0.0) return normalised(poisson_terms(p.mean, Nm));
  if (p.shape == prior_shape::gamma) {
    const double k = (p.mean / p.sd) * (p.mean / p.sd);
    return normalised(negative_binomial_terms(k, k / p.mean, Nm));
  }
  if (p.shape == prior_shape::normal) return normalised(normal_terms(p.mean, p.sd, Nm));
  const double s2 = std::log1p((p.sd / p.mean) * (p.sd / p.mean));
  return normalised(lognormal_terms(p.mean, std::log(p.mean) - s2 / 2.0, std::sqrt(s2), Nm));
}

}  // namespace analysis
