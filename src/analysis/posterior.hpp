// The posterior of the signal s for one measurement, as its upper tail and
// its density, from which every limit and interval is solved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

#include "analysis/background_counts.hpp"
#include "analysis/gamma_efficiency_sums.hpp"
#include "analysis/lognormal_efficiency_sums.hpp"
#include "analysis/model.hpp"

namespace analysis {

/// The signal's posterior under a flat prior on s >= 0.  With n = Nm + 1 and
/// Q the regularised upper incomplete gamma function,
///   tail(S)    = E[Q(n, b + eps S) / eps] / E[Q(n, b) / eps]   (1 - C(S)),
///   density(S) = E[Poisson(Nm | b + eps S)] / E[Q(n, b) / eps]  (-tail'(S)).
/// Writing Q(n, b + x) = P(I + J <= Nm) for independent counts I ~ Poisson(b)
/// and J ~ Poisson(x), each is a sum over j of J's law times the background
/// count's law at Nm - j: for a known efficiency the Poisson convolution
/// (poisson_convolution.hpp), for a gamma one a negative-binomial convolution
/// (gamma_efficiency_sums.hpp), for a log-normal one a quadrature of the
/// Poisson convolution over the efficiency (lognormal_efficiency_sums.hpp).
/// Near a gamma shape of 1 the tail falls only as S^(1 - a): a limit beyond
/// the largest double is refused (std::domain_error) when the search reaches
/// it.  This class only chooses among them.
class posterior {
 public:
  explicit posterior(const model& m);
  /// The same with the background count law up to m.Nm given, as
  /// background_count_law(m.b, m.Nm) or leading_counts give it.
  posterior(const model& m, count_law counts);
  posterior(const posterior&) = delete;
  posterior& operator=(const posterior&) = delete;

  /// The count law back, the posterior spent: its storage serves the next.
  count_law take_counts() && { return std::move(counts_); }

  /// 1 - C(S), for S >= 0: 1 at 0, falling to 0.  At S = infinity, where the
  /// search for a limit arrives only when the limit lies beyond the largest
  /// double, it throws std::domain_error with the tail's value there.
  double tail(double S) const;
  /// The posterior density at S >= 0 (0 at infinity).
  double density(double S) const;
  /// A signal of the posterior's scale, where the search for a limit starts.
  double scale() const { return scale_; }

 private:
  [[noreturn]] void refuse_beyond_range() const;

  std::int64_t Nm_;
  count_law counts_;
  std::size_t reach_ = 0;  // terms j > reach_ of every sum are negligible
  prior eff_;
  // The efficiency's sums, on counts_: none for a known efficiency.
  std::variant<std::monostate, gamma_efficiency_sums, lognormal_efficiency_sums> sums_;
  double scale_ = 1.0;
};

}  // namespace analysis
