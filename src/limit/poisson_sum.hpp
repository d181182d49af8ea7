// One of the two single-precision sums of the limit equation,
//   sum = float(exp(-mu)),  then for k = 1 ... Nm in order
//   sum = float(exp((ln(mu) * k - mu) - log_factorial(k)) + sum),
// computed so that every stored value is the one the term-by-term loop
// stores, while the terms that cannot change the sum are not computed.
#pragma once

#include <cstdint>

namespace limit {

/// A sum in progress: the terms before `next_k` are added (or proved not to
/// change it); `done` once no later term can change it.
struct poisson_sum {
  double mu = 0.0;           ///< the mean, b + s or b
  double log_mu = 0.0;       ///< checked_log(mu), the one every term uses
  float sum = 0.0f;          ///< the running single-precision sum
  double negligible = 0.0;   ///< exponents below this leave `sum` unchanged
  std::int64_t next_k = 1;   ///< the next term to consider
  std::int64_t last_k = 0;   ///< Nm, the last term of the loop
  std::int64_t turn_k = 0;   ///< from here on the exponent bound falls with k
  std::int64_t check_k = 0;  ///< where the bound is consulted next
  bool done = true;
};

/// A sum that holds `first_term_sum` (the stored k = 0 term) and, when
/// `active` (the loop's guard, mu > 0) and Nm >= 1, goes on over k = 1 ... Nm.
poisson_sum start_poisson_sum(double mu, float first_term_sum, std::int32_t Nm, bool active);

/// Adds the terms up to and including `through` (or to the end).
void advance_poisson_sum(poisson_sum& p, std::int64_t through);

/// An upper bound on the exponent (ln(mu) * k - mu) - log_factorial(k) that
/// the loop computes for 1 <= k <= 2^31 - 1, for a finite mu > 0 whose
/// logarithm is `log_mu`.
double term_exponent_bound(double mu, double log_mu, std::int64_t k);

/// An exponent below which exp() of it added to `sum` and stored leaves
/// `sum` unchanged.
double negligible_exponent(float sum);

}  // namespace limit
