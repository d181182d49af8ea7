// The solver against the committed reference table: 25-digit values computed
// at 34 digits by scripts/make-reference-analysis, which integrates every prior
// (both, nested, when both are uncertain) over the closed forms where the
// solver sums count laws.
// Gamma and sideband backgrounds with a known or gamma efficiency must agree
// to 1e-10 relative; anything with a normal or log-normal prior to 1e-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/credible_limits.hpp"
#include "analysis/expected_limits.hpp"

namespace analysis {
namespace {

// Reads the reference CSV named by ANALYSIS_REFERENCE_TABLE into rows, recomputes each row with
// the solver, and checks the larger relative error of its two ends against that row's tolerance.
// read_table parses each line through split into a reference_row. The test dispatches on kind to
// upper_limit, central_interval, shortest_interval or expected_limits, caching expected results by
// request text so that the rows of one call run it once. Each row's error is also folded into
// named groups, from edge_groups plus a kind-and-shapes label, and the worst error and row count
// per group are printed at the end.
struct reference_row {
  std::string kind;
  std::int64_t Nm = 0;
  background_prior b;
  prior eff;
  std::string b_name;
  std::string eff_name;
  double cl = 0.0;
  int band = 0;
  double lower = 0.0;
  double upper = 0.0;
  std::string line;
  std::string request;  // the columns from b_prior to cl: one expected request
};

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) fields.push_back(field);
  // std::getline yields no field after a final comma, so "a,b," would split into two fields; the
  // added empty field keeps it at three, so a row with an empty last column still counts 14.
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

// Any name other than normal or lognormal, including an unknown one, maps to gamma.
prior_shape shape_of(const std::string& name) {
  if (name == "normal") return prior_shape::normal;
  if (name == "lognormal") return prior_shape::lognormal;
  return prior_shape::gamma;
}

std::vector<reference_row> read_table() {
  std::ifstream file(ANALYSIS_REFERENCE_TABLE);
  std::vector<reference_row> rows;
  std::string line;
  bool header = true;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      // A header that does not match is a failed expectation, but the line is still consumed as
      // the header and the rows after it are read.
      EXPECT_EQ(line, "kind,Nm,b_prior,b,b_sd,Noff,tau,eff_prior,eff,eff_sd,cl,band,lower,upper");
      header = false;
      continue;
    }
    const std::vector<std::string> f = split(line);
    if (f.size() != 14) {
      ADD_FAILURE() << "malformed row: " << line;
      continue;
    }
    reference_row row;
    row.line = line;
    // Columns 2 to 10, each followed by a comma, form the key that every band row of one
    // expected-limits call shares.
    for (std::size_t i = 2; i <= 10; ++i) row.request += f[i] + ",";
    row.kind = f[0];
    row.Nm = std::stoll(f[1]);
    row.b_name = f[2];
    // A sideband row takes Noff and tau and leaves the estimate at its default; any other b_prior
    // takes mean and sd, with the shape from its name.
    if (f[2] == "sideband") {
      row.b.from_sideband = true;
      row.b.Noff = std::stoll(f[5]);
      row.b.tau = std::stod(f[6]);
    } else {
      row.b.estimate = {std::stod(f[3]), std::stod(f[4]), shape_of(f[2])};
    }
    row.eff_name = f[7];
    row.eff = {std::stod(f[8]), std::stod(f[9]), shape_of(f[7])};
    row.cl = std::stod(f[10]);
    // Rows of other kinds leave the band column empty, which reads as band 0.
    row.band = f[11].empty() ? 0 : std::stoi(f[11]);
    row.lower = std::stod(f[12]);
    row.upper = std::stod(f[13]);
    rows.push_back(row);
  }
  return rows;
}

// Rows with a normal or lognormal background or a lognormal efficiency get the looser 1e-8
// tolerance below; all others get 1e-10.
bool quadrature_shape(const reference_row& row) {
  return row.b_name == "normal" || row.b_name == "lognormal" || row.eff_name == "lognormal";
}

// The aggregate groups a row belongs to, beside its kind and shapes: both
// priors uncertain, and the domain's edges.
std::vector<std::string> edge_groups(const reference_row& row) {
  std::vector<std::string> groups;
  // A sideband background always counts as uncertain; an estimate counts as uncertain only with sd
  // above 0.
  const bool b_uncertain = row.b_name == "sideband" || row.b.estimate.sd > 0.0;
  const bool eff_uncertain = row.eff.sd > 0.0;
  if (b_uncertain && eff_uncertain) groups.push_back("all: both uncertain");
  if (eff_uncertain && row.kind != "upper")
    groups.push_back("all: intervals/expected, eff uncertain");
  if (row.cl == 0.5 || row.cl == 0.9999) groups.push_back("all: CL 0.5 or 0.9999");
  if (row.Nm == 0 && row.kind != "expected") groups.push_back("all: Nm = 0");
  if (row.Nm >= 1000) groups.push_back("all: Nm >= 1000");
  // A sideband's mean is (Noff + 1) / tau: Noff = 9, tau = 2 gives 5.
  const double b_mean =
      row.b.from_sideband ? (double(row.b.Noff) + 1.0) / row.b.tau : row.b.estimate.mean;
  if (b_mean >= 1e5) groups.push_back("all: b >= 1e5");
  if (!row.b.from_sideband && row.b.estimate.sd >= 3.0 * row.b.estimate.mean && b_uncertain) {
    groups.push_back("all: sd_b = 3 b");
  }
  if (eff_uncertain && row.eff.sd >= 0.5 * row.eff.mean) groups.push_back("all: eff sd = 0.5 eff");
  // Nm = 4 gives 4 + 3 * 2 = 10, so such a row joins the group only when the background's mean
  // exceeds 10.
  if (b_uncertain && row.kind != "expected" &&
      double(row.Nm) + 3.0 * std::sqrt(double(row.Nm)) < b_mean) {
    groups.push_back("all: Nm far below b");
  }
  return groups;
}

double relative_error(double value, double reference) {
  // With a zero reference the error is the result's absolute value, so it is zero only for an
  // exact 0.
  if (reference == 0.0) return value == 0.0 ? 0.0 : std::fabs(value);
  return std::fabs(value - reference) / std::fabs(reference);
}

TEST(ReferenceAnalysis, EveryRowWithinItsShapesTolerance) {
  const std::vector<reference_row> rows = read_table();
  // A table that fails to open yields no rows, which this bound turns into a failure instead of a
  // vacuous pass.
  ASSERT_GE(rows.size(), 300u);
  // The largest error per kind and shape, printed as the accuracy table.
  std::map<std::string, std::pair<double, int>> worst;
  std::map<std::string, std::array<expected_point, 5>> expected_cache;
  for (const reference_row& row : rows) {
    const double tolerance = quadrature_shape(row) ? 1e-8 : 1e-10;
    double lower = 0.0;
    double upper = 0.0;
    const model m{row.Nm, row.b, row.eff};
    // A row whose computation throws is a failure of its own; the rest go on.
    try {
      if (row.kind == "upper") {
        upper = upper_limit(m, row.cl);
      } else if (row.kind == "central" || row.kind == "shortest") {
        const signal_range r =
            row.kind == "central" ? central_interval(m, row.cl) : shortest_interval(m, row.cl);
        lower = r.lower;
        upper = r.upper;
      } else {
        // An ASSERT returns from the test function, so an unknown kind ends the check of every row
        // after it.
        ASSERT_EQ(row.kind, "expected");
        auto found = expected_cache.find(row.request);
        if (found == expected_cache.end()) {
          found =
              expected_cache.emplace(row.request, expected_limits(row.b, row.eff, row.cl, 100000))
                  .first;
        }
        const int slot = row.band + 2;  // bands -2 .. 2 in order
        const expected_point& point = found->second[static_cast<std::size_t>(slot)];
        // The point's Nm must equal the row's, confirming that the row and the band slot refer to
        // the same point.
        EXPECT_EQ(point.Nm, row.Nm) << row.line;
        upper = point.limit;
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << row.line << "\n  threw: " << e.what();
      continue;
    }
    // Upper and expected rows leave lower at 0, so it adds error only when the row's lower column
    // is nonzero.
    const double error =
        std::max(relative_error(lower, row.lower), relative_error(upper, row.upper));
    EXPECT_LE(error, tolerance) << row.line << "\n  got " << lower << ", " << upper;
    std::vector<std::string> groups = edge_groups(row);
    groups.push_back(row.kind + " b " + row.b_name + ", eff " + row.eff_name);
    for (const std::string& group : groups) {
      // operator[] creates a missing group with error 0 and count 0 before it is updated.
      auto& entry = worst[group];
      entry.first = std::max(entry.first, error);
      entry.second += 1;
    }
  }
  // std::map prints the groups sorted by name, so all "all: ..." groups appear together.
  for (const auto& [shape, entry] : worst) {
    std::printf("%-42s %4d rows  max relative error %.2e\n", shape.c_str(), entry.second,
                entry.first);
  }
}

}  // namespace
}  // namespace analysis
