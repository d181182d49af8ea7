// The efficiency's uncertainty at its two edges.  As eff_sd / eff falls to 0
// every result joins the known-efficiency value smoothly: its relative
// distance from that value is (sd / eff)^2 times a second derivative, so the
// ratio of the distance to (sd / eff)^2 settles as sd falls, and the distance
// shrinks with sd down to rounding, for every prior shape and result kind.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/credible_limits.hpp"
#include "analysis/expected_limits.hpp"
#include "analysis/model.hpp"

namespace analysis {
namespace {

enum class kind { upper, central, shortest, expected };

struct scan_case {
  std::string name;
  std::int64_t Nm;
  background_prior b;
  double eff;
  double confidence;
};

background_prior estimate(double mean, double sd, prior_shape shape) {
  background_prior b;
  b.estimate = {mean, sd, shape};
  return b;
}

background_prior sideband(std::int64_t Noff, double tau) {
  background_prior b;
  b.from_sideband = true;
  b.Noff = Noff;
  b.tau = tau;
  return b;
}

const std::vector<scan_case> scan_cases = {
    {"known", 3, estimate(0.5, 0.0, prior_shape::gamma), 1.0, 0.9},
    {"known, large count", 400, estimate(380.0, 0.0, prior_shape::gamma), 0.37, 0.95},
    {"gamma", 9, estimate(6.1, 1.5, prior_shape::gamma), 0.37, 0.9},
    {"normal", 12, estimate(8.0, 2.0, prior_shape::normal), 2.5, 0.9},
    {"lognormal", 5, estimate(3.0, 1.0, prior_shape::lognormal), 0.8, 0.68},
    {"sideband", 7, sideband(10, 2.0), 0.05, 0.99},
};

// Each result's numbers: an upper limit; an interval's two ends; the five
// expected limits.
struct numbers {
  std::array<double, 5> value{};
  std::size_t size = 0;
};

numbers results(const scan_case& c, kind k, const prior& eff) {
  const model m{c.Nm, c.b, eff};
  numbers n;
  switch (k) {
    case kind::upper:
      n.value[n.size++] = upper_limit(m, c.confidence);
      break;
    case kind::central:
    case kind::shortest: {
      const signal_range r = k == kind::central ? central_interval(m, c.confidence)
                                                : shortest_interval(m, c.confidence);
      n.value[n.size++] = r.lower;
      n.value[n.size++] = r.upper;
      break;
    }
    case kind::expected:
      for (const expected_point& p : expected_limits(c.b, eff, c.confidence, 100000)) {
        n.value[n.size++] = p.limit;
      }
      break;
  }
  return n;
}

std::string text(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// Relative distance from the known value; a lower end of 0 must stay 0.
double distance(double value, double known) {
  return known == 0.0 ? std::fabs(value) : std::fabs(value - known) / known;
}

// The distance is below 12 (sd / eff)^2 (the second derivatives over the
// table lie between 0.5 and 9.5) plus rounding; it never grows as sd falls;
// and from sd / eff = 1e-2 to 1e-5 it is quadratic, its ratio to (sd / eff)^2
// constant within 1 % (the next order is (sd / eff)^2 smaller).  Below
// 1e-154 (a squared ratio below the least normal double) the efficiency is
// its mean.  A result that left the known value, or approached it only by
// a switch of method, fails one of the three.
TEST(EfficiencyEdges, AVanishingEfficiencySdJoinsTheKnownEfficiencySmoothly) {
  constexpr double rounding = 1e-13;
  std::vector<double> ratios;
  for (int e = 1; e <= 17; ++e) ratios.push_back(std::pow(10.0, -e));
  // Shapes up to 6e306, where a product with the count overflows, and below.
  for (const double ratio : {1e-100, 4e-154, 1e-160}) ratios.push_back(ratio);
  for (const scan_case& c : scan_cases) {
    for (const kind k : {kind::upper, kind::central, kind::shortest, kind::expected}) {
      for (const prior_shape shape : {prior_shape::gamma, prior_shape::lognormal}) {
        const numbers known = results(c, k, {c.eff, 0.0, shape});
        std::array<double, 5> previous{1.0, 1.0, 1.0, 1.0, 1.0};
        std::array<double, 5> curvature{};
        for (const double ratio : ratios) {
          const numbers v = results(c, k, {c.eff, ratio * c.eff, shape});
          ASSERT_EQ(v.size, known.size);
          for (std::size_t i = 0; i < v.size; ++i) {
            const double d = distance(v.value[i], known.value[i]);
            const std::string where = c.name + ", kind " + std::to_string(int(k)) + ", shape " +
                                      std::to_string(int(shape)) + ", sd/eff " + text(ratio) +
                                      ", number " + std::to_string(i);
            EXPECT_LE(d, 12.0 * ratio * ratio + rounding) << where << ": " << v.value[i];
            EXPECT_LE(d, previous[i] + rounding) << where;
            if (ratio == 1e-2) curvature[i] = d / (ratio * ratio);
            if (ratio < 1e-2 && ratio >= 1e-5) {
              EXPECT_LE(std::fabs(d / (ratio * ratio) - curvature[i]),
                        0.01 * curvature[i] + rounding / (ratio * ratio))
                  << where;
            }
            previous[i] = d;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace analysis
