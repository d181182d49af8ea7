// A gamma efficiency whose sd nears its mean, against the committed table of
// scripts/make-reference-near-improper (the efficiency integrated in u = eps S
// by mpmath, where the solver sums negative-binomial weights): every end that
// fits in a double within 1e-10 relative, every other request refused with
// the library's reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/credible_limits.hpp"
#include "analysis/model.hpp"

namespace analysis {
namespace {

// Reads the table named by NEAR_IMPROPER_REFERENCE_TABLE and solves each row with a known gamma
// background of mean b and a gamma efficiency of the given mean and sd. Rows marked refused must
// throw std::domain_error whose message holds both expected phrases. The others must match both
// ends within 1e-10 relative, and a reference lower end of 0 must be met exactly. The test needs
// at least 60 rows and 4 refusals, and prints the largest relative error it saw.
struct near_improper_row {
  std::string kind;
  std::int64_t Nm = 0;
  double b = 0.0;
  double eff = 0.0;
  double eff_sd = 0.0;
  double cl = 0.0;
  bool refused = false;
  double lower = 0.0;
  double upper = 0.0;
  std::string line;
};

std::vector<near_improper_row> read_table() {
  std::ifstream file(NEAR_IMPROPER_REFERENCE_TABLE);
  std::vector<near_improper_row> rows;
  std::string line;
  bool header = true;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The header line is skipped without being checked.
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> f;
    std::stringstream stream(line);
    // A final empty field is dropped here, so a row whose last column is empty yields 7 fields and
    // is reported as malformed.
    for (std::string field; std::getline(stream, field, ',');) f.push_back(field);
    if (f.size() != 8) {
      ADD_FAILURE() << "malformed row: " << line;
      continue;
    }
    near_improper_row r;
    r.kind = f[0];
    r.Nm = std::stoll(f[1]);
    // strtod with a null end pointer returns 0 for text it cannot convert, without an error.
    r.b = std::strtod(f[2].c_str(), nullptr);
    r.eff = std::strtod(f[3].c_str(), nullptr);
    r.eff_sd = std::strtod(f[4].c_str(), nullptr);
    r.cl = std::strtod(f[5].c_str(), nullptr);
    // For a refused row, column 7 is ignored and both ends stay 0.
    r.refused = f[6] == "refused";
    if (!r.refused) {
      r.lower = std::strtod(f[6].c_str(), nullptr);
      r.upper = std::strtod(f[7].c_str(), nullptr);
    }
    r.line = line;
    rows.push_back(r);
  }
  return rows;
}

signal_range solved(const near_improper_row& r) {
  background_prior b;
  // An sd of 0 makes the background known, with mean b.
  b.estimate = {r.b, 0.0, prior_shape::gamma};
  const model m{r.Nm, b, {r.eff, r.eff_sd, prior_shape::gamma}};
  if (r.kind == "central") return central_interval(m, r.cl);
  if (r.kind == "shortest") return shortest_interval(m, r.cl);
  // An upper-limit row is reported as the range from 0 to its limit.
  return {0.0, upper_limit(m, r.cl)};
}

TEST(NearImproperEfficiency, EveryLimitWithinTheDoubleRangeMeetsTheReferenceOrIsRefused) {
  const std::vector<near_improper_row> rows = read_table();
  ASSERT_GE(rows.size(), 60u);
  int refusals = 0;
  double largest_error = 0.0;
  for (const near_improper_row& r : rows) {
    if (r.refused) {
      ++refusals;
      try {
        // Returning at all fails the row; an exception other than std::domain_error is not caught
        // here and fails the whole test.
        solved(r);
        ADD_FAILURE() << "answered: " << r.line;
      } catch (const std::domain_error& error) {
        const std::string what = error.what();
        EXPECT_NE(what.find("the limit lies beyond the largest double"), std::string::npos) << what;
        EXPECT_NE(what.find("eff_sd/eff = "), std::string::npos) << what;
      }
      continue;
    }
    // Unlike refused rows, this call is not wrapped, so a throw here ends the test before the
    // remaining rows.
    const signal_range s = solved(r);
    // A zero reference has no relative error, so it must be matched exactly.
    if (r.lower == 0.0) {
      EXPECT_EQ(s.lower, 0.0) << r.line;
    } else {
      EXPECT_LE(std::fabs(s.lower - r.lower), 1e-10 * r.lower) << r.line << ": " << s.lower;
      largest_error = std::max(largest_error, std::fabs(s.lower - r.lower) / r.lower);
    }
    EXPECT_LE(std::fabs(s.upper - r.upper), 1e-10 * r.upper) << r.line << ": " << s.upper;
    largest_error = std::max(largest_error, std::fabs(s.upper - r.upper) / r.upper);
  }
  EXPECT_GE(refusals, 4);
  std::printf("%zu rows, %d refused, largest relative error %.2e\n", rows.size(), refusals,
              largest_error);
}

}  // namespace
}  // namespace analysis
