// The exact solver against the committed reference table, computed to 45
// digits and stored to 25 (scripts/make-reference-limits), and the properties
// any limit must have.
#include "exact/exact_limit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct reference_row {
  std::int64_t Nm;
  double b;
  double confidence;
  double limit;
  std::string text;  // the table line, for messages
};

std::vector<reference_row> read_reference_table() {
  std::ifstream in(EXACT_REFERENCE_TABLE);
  std::vector<reference_row> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string nm, b, confidence, limit;
    std::getline(fields, nm, ',');
    std::getline(fields, b, ',');
    std::getline(fields, confidence, ',');
    std::getline(fields, limit, ',');
    // strtod rounds each decimal to the nearest double: b and the level are
    // stored as the shortest text of the double the solver is given.
    rows.push_back({std::stoll(nm), std::strtod(b.c_str(), nullptr),
                    std::strtod(confidence.c_str(), nullptr), std::strtod(limit.c_str(), nullptr),
                    line});
  }
  return rows;
}

// Accuracy regions of the brief, each with its bound.
struct region {
  region(const char* region_name, double error_bound) : name(region_name), bound(error_bound) {}
  const char* name;
  double bound;
  double worst = 0.0;
  std::string worst_row;
  int rows = 0;
};

constexpr double core_bound = 1e-14;
constexpr double domain_bound = 1e-13;

std::size_t region_of(const reference_row& row) {
  if (row.b > 1e12) return 3;
  if (row.confidence < 0.5) return 2;
  if (row.Nm <= 10'000'000 && row.b <= 1e7) return 0;
  return 1;
}

TEST(ExactLimit, MatchesReferenceTable) {
  const std::vector<reference_row> rows = read_reference_table();
  ASSERT_GE(rows.size(), 300u) << "reference table missing or short: " << EXACT_REFERENCE_TABLE;
  std::array<region, 4> regions{{{"Nm, b <= 1e7, level >= 0.5", core_bound},
                                 {"rest of domain, level >= 0.5", domain_bound},
                                 {"levels < 0.5 (down to 1e-6)", domain_bound},
                                 {"b > 1e12 (outside domain)", domain_bound}}};
  for (const reference_row& row : rows) {
    const double limit = exact::exact_upper_limit(row.Nm, row.b, row.confidence);
    const double error = std::fabs(limit - row.limit) / row.limit;
    region& r = regions[region_of(row)];
    EXPECT_LE(error, r.bound) << row.text << " gave " << limit;
    ++r.rows;
    if (r.worst_row.empty() || !(error <= r.worst)) {
      r.worst = error;
      r.worst_row = row.text;
    }
  }
  for (const region& r : regions) {
    std::printf("worst relative error %-30s %9.2e (bound %.0e, %3d rows) at %s\n", r.name, r.worst,
                r.bound, r.rows, r.worst_row.c_str());
  }
}

// Boost's closed form gamma_q_inv(n, (1 - CL) gamma_q(n, b)) - b, in double
// precision, infinite or NaN where it has no answer.
double closed_form(std::int64_t Nm, double b, double confidence) {
  using namespace boost::math::policies;
  using quiet =
      policy<domain_error<ignore_error>, overflow_error<ignore_error>,
             underflow_error<ignore_error>, evaluation_error<ignore_error>, promote_double<false>>;
  const double n = double(Nm) + 1.0;
  return boost::math::gamma_q_inv(n, (1.0 - confidence) * boost::math::gamma_q(n, b, quiet()),
                                  quiet()) -
         b;
}

// Never less accurate than the closed form, wherever that is finite, but
// for a few ulps: for Nm < 200 both evaluate Boost's tails at the rounded
// b + s, each a few ulps off, and the closed form is at times the one that
// rounds the right way.  (The first solver lost up to 1e-11 where the closed
// form kept its digits.)
constexpr double closed_form_slack = 0x1p-50;

TEST(ExactLimit, NeverLessAccurateThanTheClosedForm) {
  int compared = 0;
  int closer = 0;
  double largest_excess = 0.0;
  for (const reference_row& row : read_reference_table()) {
    const double closed = closed_form(row.Nm, row.b, row.confidence);
    if (!(std::isfinite(closed) && closed > 0.0)) continue;
    ++compared;
    const double error =
        std::fabs(exact::exact_upper_limit(row.Nm, row.b, row.confidence) - row.limit) / row.limit;
    const double closed_error = std::fabs(closed - row.limit) / row.limit;
    EXPECT_LE(error, closed_error + closed_form_slack) << row.text << " closed form " << closed;
    if (error > closed_error) {
      ++closer;
      largest_excess = std::fmax(largest_excess, error - closed_error);
    }
  }
  std::printf("closed form finite at %d rows, closer at %d, by at most %.2e\n", compared, closer,
              largest_excess);
}

constexpr std::int64_t largest_count = 2147483647;

TEST(ExactLimit, IncreasesWithConfidence) {
  // Levels across the switch between the mass and the ratio forms at 1/2.
  const double levels[] = {1e-9,   1e-6, 1e-3,   0.1,  0.49999999, 0.5,       0.50000001,
                           0.6827, 0.9,  0.9545, 0.99, 0.999999,   1.0 - 1e-9};
  const std::pair<std::int64_t, double> requests[] = {{1, 0.0},
                                                      {1, 0.5},
                                                      {3, 10.0},
                                                      {10, 3.0},
                                                      {10, 1e6},
                                                      {640, 1200.59},
                                                      {91210, 163810.0},
                                                      {10'000'000, 1e7},
                                                      {largest_count, 0.0},
                                                      {largest_count, 2147400000.0},
                                                      {largest_count, 1e12}};
  for (const auto& [Nm, b] : requests) {
    double previous = 0.0;
    for (const double level : levels) {
      const double limit = exact::exact_upper_limit(Nm, b, level);
      EXPECT_GT(limit, previous) << "Nm=" << Nm << " b=" << b << " level=" << level;
      previous = limit;
    }
  }
}

TEST(ExactLimit, NoCountsIsMinusLogOfOneMinusLevel) {
  for (const double b : {0.0, 0.5, 3.0, 1e6, 1e12, 1e38}) {
    for (const double level : {1e-6, 0.3, 0.6827, 0.9, 0.9545, 1.0 - 1e-9}) {
      EXPECT_EQ(exact::exact_upper_limit(0, b, level), -std::log1p(-level))
          << "b=" << b << " level=" << level;
    }
  }
}

TEST(ExactLimit, DomainCornersGiveFiniteLimits) {
  const double tiniest_level = std::numeric_limits<double>::denorm_min();
  const double highest_level = 1.0 - std::numeric_limits<double>::epsilon() / 2.0;
  const std::pair<std::int64_t, double> corners[] = {
      {largest_count, 0.0},
      {largest_count, 1e12},
      {0, 1e12},
      {1, 1e12},
      {1, 0.0},
      {3, 1e38},
      {3, 1e300},
      {largest_count, std::numeric_limits<double>::max()}};
  for (const auto& [Nm, b] : corners) {
    for (const double level : {1e-6, 1.0 - 1e-9, 0.5, tiniest_level, 1e-300, highest_level}) {
      const double limit = exact::exact_upper_limit(Nm, b, level);
      EXPECT_TRUE(std::isfinite(limit) && limit >= 0.0)
          << "Nm=" << Nm << " b=" << b << " level=" << level << " gave " << limit;
    }
  }
}

// Levels among the subnormals with b = 0: P(n, s) = CL with s far below 1,
// where the density's product x^a e^-x / Gamma(a) is itself subnormal (the
// search once stalled on its rounding and threw).  References: mpmath at 50
// digits, P(n, s) = s^n e^-s 1F1(1; n + 1; s) / Gamma(n + 1)
// (scripts/make-reference-limits --subnormal-levels prints them).  No
// accuracy is claimed this far outside the domain: log CL alone, down to
// -744, carries some 744 eps of absolute error, which s takes divided by n
// (up to 3e-14 of s at n = 3; 2.1e-14 measured).
TEST(ExactLimit, SubnormalLevelsWithNoBackgroundAreAnswered) {
  const double levels[] = {1e-310, 1e-320, 5e-324};
  const struct {
    std::int64_t Nm;
    double limits[3];
  } rows[] = {
      {2, {8.4343266530174838393e-104, 3.9148531132795282339e-107, 3.0948906034924213479e-108}},
      {3, {6.9992710231611611119e-78, 2.2133576791311051696e-80, 3.2998862882060833364e-81}},
      {4, {2.6051710846973503005e-62, 2.6051652840927679159e-64, 5.6832031514345422895e-65}},
      {5, {6.4499361594544515248e-52, 1.3895940426757884006e-53, 3.9070849939731090799e-54}},
      {6, {1.7506702932189989845e-44, 6.5257772126668103725e-46, 2.1994619650416245729e-46}},
      {7, {6.6940671632640863339e-39, 3.7643453609991711763e-40, 1.4534936793462191396e-40}},
      {8, {1.4904142822997350747e-34, 1.1539722234848965604e-35, 4.9526613399210536545e-36}},
      {9, {4.5287286881167633786e-31, 4.5287236463405902791e-32, 2.1152162242885180066e-32}},
      {10, {3.2299513008659440095e-28, 3.9820308996936257958e-29, 1.9931502300399383673e-29}},
      {11, {7.7629730835050930556e-26, 1.1394475635423564521e-26, 6.0419454756155748033e-27}},
      {12, {8.0770418297291221837e-24, 1.374109021383935574e-24, 7.6506318766129995601e-25}},
      {13, {4.351115347909818863e-22, 8.4006818400461104983e-23, 4.877043660231348936e-23}},
      {14, {1.3838849109734887037e-20, 2.981487446376159434e-21, 1.7948119448870728333e-21}},
      {15, {2.8677330705116300797e-19, 6.8004620664707910096e-20, 4.2257156091967403609e-20}},
      {16, {4.174948178014466946e-18, 1.0774956129621630792e-18, 6.8854533390228325132e-19}},
      {17, {4.5280147662951897675e-17, 1.2599462268602050665e-17, 8.2541745522906309722e-18}},
      {18, {3.832004696657687483e-16, 1.1405386020349671642e-16, 7.6400976488733451542e-17}},
  };
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < std::size(levels); ++i) {
      const double limit = exact::exact_upper_limit(row.Nm, 0.0, levels[i]);
      EXPECT_LE(std::fabs(limit - row.limits[i]) / row.limits[i], 4e-14)
          << "Nm " << row.Nm << " level " << levels[i] << " gave " << limit;
    }
  }
}

// Outside its domain the solver throws std::domain_error naming the argument,
// with quiet comparisons (a NaN raises nothing on the way).
TEST(ExactLimit, ArgumentsOutsideTheDomainThrowDomainError) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    std::int64_t Nm;
    double b;
    double confidence;
    const char* message;
  } cases[] = {
      {-1, 1.0, 0.9, "exact_upper_limit: Nm outside [0, 2147483647]: -1"},
      {2147483648, 1.0, 0.9, "exact_upper_limit: Nm outside [0, 2147483647]: 2147483648"},
      {3, nan, 0.9, "exact_upper_limit: b not finite and >= 0: nan"},
      {3, -infinity, 0.9, "exact_upper_limit: b not finite and >= 0: -inf"},
      {3, -1e-300, 0.9, "exact_upper_limit: b not finite and >= 0: -1e-300"},
      {3, 1.0, 0.0, "exact_upper_limit: confidence not strictly between 0 and 1: 0"},
      {3, 1.0, 1.0, "exact_upper_limit: confidence not strictly between 0 and 1: 1"},
      {3, 1.0, nan, "exact_upper_limit: confidence not strictly between 0 and 1: nan"},
      {0, 1.0, -0.5, "exact_upper_limit: confidence not strictly between 0 and 1: -0.5"},
  };
  for (const auto& c : cases) {
    try {
      exact::exact_upper_limit(c.Nm, c.b, c.confidence);
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const std::domain_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // -0 is a background of 0.
  EXPECT_EQ(exact::exact_upper_limit(3, -0.0, 0.9), exact::exact_upper_limit(3, 0.0, 0.9));
}

// Several levels of one request share the work at b, never the bits: below
// and above the mode, at b = 0 and Nm = 0, levels on both sides of 1/2 in
// any order.
TEST(ExactLimit, LevelsTogetherHaveTheBitsOfEachAlone) {
  const double levels[] = {0.9, 1e-6, 0.6827, 0.25, 0.9545, 0.5, 0.9999};
  constexpr std::size_t count = std::size(levels);
  double log_alphas[count];
  for (std::size_t i = 0; i < count; ++i) log_alphas[i] = exact::log_alpha(levels[i]);
  const struct {
    std::int64_t Nm;
    double b;
  } requests[] = {{0, 3.0},         {1, 0.0},    {5, 1.2},
                  {10, 10.0},       {100, 50.0}, {100, 3000.0},
                  {1000, 1100.0},   {250, 10.0}, {10000000, 9999000.0},
                  {2147483647, 0.0}};
  for (const auto& r : requests) {
    double together[count];
    exact::exact_upper_limits(r.Nm, r.b, levels, log_alphas, count, together);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(together[i], exact::exact_upper_limit(r.Nm, r.b, levels[i]))
          << "Nm " << r.Nm << " b " << r.b << " level " << levels[i];
    }
  }
  // A level outside the domain refuses the whole request, whatever its place.
  const double with_bad[] = {0.9, 1.5, 0.6827};
  const double bad_log_alphas[] = {log_alphas[0], std::numeric_limits<double>::quiet_NaN(),
                                   log_alphas[2]};
  double limits[3] = {-1.0, -1.0, -1.0};
  EXPECT_THROW(exact::exact_upper_limits(5, 1.0, with_bad, bad_log_alphas, 3, limits),
               std::domain_error);
  EXPECT_EQ(limits[0], -1.0);
}

// At neighbouring doubles the limit rises with the level and falls as b
// grows.  Where the exact change is below an ulp of the limit, the rounding
// of a correct value may still move it either way, so a wrong-way step of a
// few ulps is tolerated: the solver's own error (measured: at most 8 ulps,
// at the switch between forms at level 1/2).  The first solver, solving for
// the rounded b + s, stepped the wrong way by up to 9e-12 at large counts.
constexpr double wrong_way_tolerance = 4e-15;

TEST(ExactLimit, FallsWithBackgroundAndRisesWithLevelAtNeighbouringDoubles) {
  struct point {
    std::int64_t Nm;
    double b;
    double level;
  };
  std::vector<point> points = {
      {6236218, 6236217.999999999, 0.5},
      {largest_count, 2147483646.0, 0.5},
      {largest_count, 2147288333.4890218, 1e-4},
      {largest_count, 2147483647.0, 0.9},
      {67108864, 67108863.0, 0.9},
      {100000000, 99990000.5, 0.6827},
      {1000000000, 1000012345.25, 0.9545},
      {826475376, 826517260.91992724, 0.5},
      {55544, 60031.918755234787, 0.9},
      {7207, 9584.1771460922173, 0.4999},
      {96, 108.50330329670797, 0.1},
      {3, 1.2, 0.9},
  };
  // And a spread over the domain: counts log-uniform up to 2^31 - 1, b
  // within a few standard deviations of Nm or far above it, every form's levels.
  const double levels[] = {1e-6, 0.1, 0.25, 0.4999, 0.5, 0.6827, 0.9, 0.9545, 0.999999};
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto uniform = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return double(state >> 11) * 0x1p-53;
  };
  for (int i = 0; i < 600; ++i) {
    const auto Nm = std::int64_t(std::exp(uniform() * std::log(2147483647.0)));
    const double spread = (uniform() * 6.0 - 3.0) * std::sqrt(double(Nm) + 1.0);
    const double b =
        i % 4 == 0 ? double(Nm) * std::exp(uniform() * 10.0) : std::fmax(0.0, double(Nm) + spread);
    points.push_back({Nm, b, levels[i % 9]});
  }
  double worst_rise = 0.0;
  double worst_fall = 0.0;
  for (const point& p : points) {
    const double s = exact::exact_upper_limit(p.Nm, p.b, p.level);
    const double next_b = exact::exact_upper_limit(p.Nm, std::nextafter(p.b, INFINITY), p.level);
    const double next_level =
        exact::exact_upper_limit(p.Nm, p.b, std::nextafter(p.level, INFINITY));
    const double rise = (next_b - s) / s;
    const double fall = (s - next_level) / s;
    EXPECT_LE(rise, wrong_way_tolerance) << p.Nm << " " << p.b << " " << p.level;
    EXPECT_LE(fall, wrong_way_tolerance) << p.Nm << " " << p.b << " " << p.level;
    worst_rise = std::fmax(worst_rise, rise);
    worst_fall = std::fmax(worst_fall, fall);
  }
  std::printf("largest wrong-way step: %.2e with b, %.2e with the level (%zu points)\n", worst_rise,
              worst_fall, points.size());
}

// The three requests that lost digits to the rounding of b + s, to
// the digits of the reference table (scripts/make-reference-limits).
TEST(ExactLimit, TheRequestsThatLostDigitsToTheRoundingOfBPlusS) {
  const struct {
    std::int64_t Nm;
    double b;
    double level;
    double reference;
  } requests[] = {
      {6236218, 6236217.999999999, 0.5, 1684.764059760209400389911},
      {largest_count, 2147483646.0, 0.5, 31257.26792336862164647091},
      {largest_count, 2147288333.4890218, 1e-4, 24359.34444854067032767195},
  };
  for (const auto& r : requests) {
    const double s = exact::exact_upper_limit(r.Nm, r.b, r.level);
    EXPECT_LE(std::fabs(s - r.reference) / r.reference, 1e-15) << r.Nm << " " << r.b;
  }
}

}  // namespace
