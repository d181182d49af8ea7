// How far the single-precision arithmetic lies from the exact limits: the
// largest relative deviation over the three default levels, by Nm, for
// b = 0, b = Nm/2 and b = Nm; and at the largest backgrounds it still
// answers itself, just inside the boundary beyond which the exact limits are
// given instead.  Prints Markdown tables.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "effect-limit/limit.hpp"
#include "limit/legacy_limit.hpp"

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

void no_pause(const char*, std::int32_t) {}

// Whether the single-precision computation answers (Nm, b) itself at every
// default level.
bool sound(std::int32_t Nm, float b) {
  for (const double level : levels) {
    if (!limit::legacy_upper_limit(Nm, b, float(level), no_pause).sound) return false;
  }
  return true;
}

// The largest float b at which (Nm, b) is still sound, by bisection on the
// bit patterns (soundness falls once as b grows).
float largest_sound_background(std::int32_t Nm) {
  std::uint32_t low = 0;                                     // b = 0: sound
  std::uint32_t high = std::bit_cast<std::uint32_t>(1e30f);  // not sound
  while (high - low > 1) {
    const std::uint32_t middle = low + (high - low) / 2;
    if (sound(Nm, std::bit_cast<float>(middle))) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return std::bit_cast<float>(low);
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
  std::printf(
      "\n| Nm | largest b answered in single precision | deviation there |\n|---|---|---|\n");
  for (const std::int32_t Nm : {1, 3, 10, 30, 100, 1000, 10000}) {
    const float b = largest_sound_background(Nm);
    std::printf("| %d | %.9g |", Nm, double(b));
    print_cell(Nm, double(b));
    std::printf("\n");
  }
  return 0;
}
