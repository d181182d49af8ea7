// How far the single-precision arithmetic lies from the exact limits: the
// largest relative deviation over the three default levels, by Nm, for
// b = 0, b = Nm/2 and b = Nm.  Prints a Markdown table.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "effect-limit/limit.hpp"

namespace {

constexpr double levels[3] = {0.6827, 0.90, 0.9545};

// The largest relative deviation at (Nm, b); marks a search that ran out of
// halvings with '*'.
void print_cell(std::int64_t Nm, double b) {
  double worst = 0.0;
  bool stopped = false;
  for (const double level : levels) {
    const effect_limit::limit_result legacy =
        effect_limit::upper_limit_result(Nm, b, level, effect_limit::arithmetic::legacy);
    const double exact = effect_limit::upper_limit(Nm, b, level);
    worst = std::fmax(worst, std::fabs(legacy.limit - exact) / exact);
    stopped = stopped || legacy.end != effect_limit::search_end::converged;
  }
  std::printf(" %.1e%s |", worst, stopped ? "*" : "");
}

}  // namespace

int main() {
  std::printf("| Nm | b = 0 | b = Nm/2 | b = Nm |\n|---|---|---|---|\n");
  for (const std::int64_t Nm : {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000}) {
    std::printf("| %lld |", static_cast<long long>(Nm));
    print_cell(Nm, 0.0);
    print_cell(Nm, double(Nm) / 2.0);
    print_cell(Nm, double(Nm));
    std::printf("\n");
  }
  std::printf("\n* the search ran out of halvings (\"too many bisections\")\n");
  return 0;
}
