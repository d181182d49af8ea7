// How far the single-precision arithmetic lies from the exact limits: the
// largest relative deviation over the three default levels, by decade of
// Nm, over a random sample of requests (Nm uniform in the decade, b a float
// uniform in [0, 2 Nm + 2], a fixed seed, so the table is the same on every
// run with the same standard library); and at the largest backgrounds it
// still answers itself, just inside the boundary beyond which the exact
// limits are given instead.  Prints Markdown tables.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "effect-limit/limit.hpp"
#include "limit/legacy_limit.hpp"

namespace {

constexpr double levels[3] = {0.6827, 0.90, 0.9545};

// The largest relative deviation at (Nm, b) over the levels, and whether
// a search ran out of halvings.
struct deviation {
  double worst = 0.0;
  bool stopped = false;
};

deviation deviation_at(std::int64_t Nm, double b) {
  deviation d;
  for (const double level : levels) {
    const effect_limit::limit_result legacy =
        effect_limit::upper_limit_result(Nm, b, level, effect_limit::arithmetic::legacy);
    const double exact = effect_limit::upper_limit(Nm, b, level);
    d.worst = std::fmax(d.worst, std::fabs(legacy.limit - exact) / exact);
    d.stopped = d.stopped || legacy.end != effect_limit::search_end::converged;
  }
  return d;
}

// Marks a search that ran out of halvings with '*'.
void print_cell(std::int64_t Nm, double b) {
  const deviation d = deviation_at(Nm, b);
  std::printf(" %.1e%s |", d.worst, d.stopped ? "*" : "");
}

// The decade's row: the largest deviation over `samples` random requests
// with Nm in [low, high], and the request where it was reached.
void print_decade(std::mt19937_64& random, std::int64_t low, std::int64_t high, int samples) {
  std::uniform_int_distribution<std::int64_t> counts(low, high);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  deviation worst;
  std::int64_t worst_Nm = 0;
  double worst_b = 0.0;
  int stopped = 0;
  for (int i = 0; i < samples; ++i) {
    const std::int64_t Nm = counts(random);
    // A float, so that both arithmetics see the same background.
    const double b = double(float(unit(random) * (2.0 * double(Nm) + 2.0)));
    const deviation d = deviation_at(Nm, b);
    stopped += d.stopped ? 1 : 0;
    if (d.worst > worst.worst) {
      worst = d;
      worst_Nm = Nm;
      worst_b = b;
    }
  }
  std::printf("| %lld–%lld | %d | %.1e%s | (%lld, %.9g) | %d |\n", static_cast<long long>(low),
              static_cast<long long>(high), samples, worst.worst, worst.stopped ? "*" : "",
              static_cast<long long>(worst_Nm), worst_b, stopped);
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
  std::mt19937_64 random(20261213);
  std::printf(
      "| Nm | requests | largest deviation | at (Nm, b) | searches stopped |\n"
      "|---|---|---|---|---|\n");
  print_decade(random, 0, 10, 20000);
  print_decade(random, 11, 100, 20000);
  print_decade(random, 101, 1000, 20000);
  print_decade(random, 1001, 10000, 10000);
  print_decade(random, 10001, 100000, 2000);
  print_decade(random, 100001, 1000000, 400);
  print_decade(random, 1000001, 10000000, 40);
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
