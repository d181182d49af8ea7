#include "limit/limit_equation.hpp"

#include "limit/poisson_sum.hpp"
#include "limit/sum_memo.hpp"

namespace limit {

float limit_equation(const limit_request& request, float s) {
  // The same stored values, comparisons and failures as the loop over every
  // k = 1 ... Nm (kept as limit_equation_literal), in the same order:
  //   1. exp(-lambda), then exp(-b), stored;
  //   2. for each k the signal term, then the background term: only the
  //      terms that can change a sum are computed, and a term large enough to
  //      overflow always can, so it fails in its place;
  //   3. the check that the sums can be compared, then the quotient.
  // Sums known from a completed evaluation of the same Nm and b are reused:
  // what produced them did not fail then and would not fail now.
  const std::int32_t Nm = request.Nm;
  select_sum_memo(Nm, request.b);
  const double b = double(request.b);
  const double lambda = b + double(s);
  const float* const known_signal = memo_signal_sum(s);
  const float* const known_background = memo_background_sum();
  float signal_sum = known_signal != nullptr ? *known_signal : to_single(checked_exp(-lambda));
  float background_sum =
      known_background != nullptr ? *known_background : to_single(checked_exp(-b));
  if (Nm >= 1) {
    // The loop's guards, tested in its order.
    const bool signal_active = known_signal == nullptr && lambda > 0.0;
    const bool background_active = known_background == nullptr && request.b > 0.0f;
    poisson_sum signal = start_poisson_sum(lambda, signal_sum, Nm, signal_active);
    poisson_sum background = start_poisson_sum(b, background_sum, Nm, background_active);
    // The two sums advance in the loop's order of terms, the signal term
    // first at equal k, so that a failing term fails where the loop would.
    while (!signal.done || !background.done) {
      if (!signal.done && (background.done || signal.next_k <= background.next_k)) {
        advance_poisson_sum(signal, background.done ? signal.last_k : background.next_k);
      } else {
        advance_poisson_sum(background, signal.done ? background.last_k : signal.next_k - 1);
      }
    }
    signal_sum = signal.sum;
    background_sum = background.sum;
  }
  check_sums_comparable(background_sum, request.alpha);
  const float value =
      to_single(double(signal_sum) / double(background_sum) - double(request.alpha));
  remember_sums(s, signal_sum, background_sum);
  return value;
}

}  // namespace limit
