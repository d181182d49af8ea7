// Limits for a real analysis through the built program: the options of the
// background's and the efficiency's uncertainties, credible intervals and
// expected limits, the columns of a header that give them per request, every
// output format, and every error with its exact message and status.
//
// The expected limits were computed independently with python3 and mpmath
// (30 digits) by quadrature over the priors of the closed form
//     C(S) = E[(Q(n+1, b) - Q(n+1, b + eps S)) / eps] / E[Q(n+1, b) / eps]
// (Q the regularised upper incomplete gamma function; mpmath.quad over the
// gamma, log-normal, truncated normal or sideband density) and
// mpmath.findroot on C(S) = CL; the shortest interval by solving p(l) = p(u)
// with C(u) - C(l) = CL; the expected limits' counts as the quantiles of
// the background's prior predictive (Poisson, or its mixture by quadrature).
// They are pasted here as literals.  In csv and json a number is checked by
// value, within the library's stated accuracy, and by form (the shortest
// text of a double); table rows, rounded to seven digits, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/pty_session.hpp"
#include "support/scratch_file.hpp"

namespace {

using test_support::child_result;
using test_support::scratch_file;

child_result run(std::vector<std::string> arguments, const std::string& input = "") {
  arguments.insert(arguments.begin(), EFFECT_LIMIT_BINARY);
  return test_support::run_program(arguments, input);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string shortest(double value) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Relative accuracy the library states: gamma shapes, sidebands and known
// values; normal and log-normal shapes (quadrature).
constexpr double gamma_accuracy = 1e-10;
constexpr double quadrature_accuracy = 1e-8;

// A csv or json line: `pattern` with '#' where a number stands, the numbers
// in `values`.  Each is the shortest text of a double within `accuracy`
// (relative) of its value; the rest is compared byte for byte.
struct line_pattern {
  std::string pattern;
  std::vector<double> values;
};

void expect_lines(const std::string& out, const std::vector<line_pattern>& expected,
                  double accuracy = gamma_accuracy) {
  const std::vector<std::string> lines = lines_of(out);
  ASSERT_EQ(lines.size(), expected.size()) << out;
  ASSERT_EQ(out.back(), '\n');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const line_pattern& e = expected[i];
    std::size_t at = 0;
    std::size_t from = 0;
    std::size_t number = 0;
    for (;;) {
      const std::size_t mark = e.pattern.find('#', from);
      const std::string literal = e.pattern.substr(from, mark - from);
      ASSERT_EQ(line.compare(at, literal.size(), literal), 0) << line << "\n" << e.pattern;
      at += literal.size();
      if (mark == std::string::npos) {
        EXPECT_EQ(at, line.size()) << line << "\n" << e.pattern;
        break;
      }
      ASSERT_LT(number, e.values.size()) << e.pattern;
      const std::size_t end = line.find_first_of(",}", at);
      const std::string text = line.substr(at, end - at);
      const double value = std::strtod(text.c_str(), nullptr);
      EXPECT_NEAR(value, e.values[number], accuracy * e.values[number]) << line;
      EXPECT_EQ(text, shortest(value)) << line;
      at = end;
      from = mark + 1;
      ++number;
    }
    EXPECT_EQ(number, e.values.size()) << e.pattern;
  }
}

// Nm = 5 over b = 3 +- 1 at 90 %, by prior shape; Nm = 0 gives -ln(0.1)
// whatever the background.
constexpr double gamma_5_3_1 = 6.7092354768808643424;
constexpr double lognormal_5_3_1 = 6.6984793587302536981;
constexpr double normal_5_3_1 = 6.720045827788440352;
constexpr double none_90 = 2.302585092994045684;

TEST(AnalysisCommandLine, UncertainBackgroundInEveryFormat) {
  const auto table = run({"-c", "90%", "--b-sd", "1", "5", "3", "0", "3"});
  EXPECT_EQ(table.out,
            "    Nm         b      b_sd        90%\n"
            "     5         3         1   6.709235\n"
            "     0         3         1   2.302585\n");
  EXPECT_EQ(table.err, "");
  EXPECT_EQ(table.exit_status, 0);

  const auto csv = run({"-f", "csv", "-c", "90%", "--b-sd", "1", "5", "3", "0", "3"});
  expect_lines(csv.out, {{"Nm,b,b_sd,cl,limit,error", {}},
                         {"5,3,1,0.9,#,", {gamma_5_3_1}},
                         {"0,3,1,0.9,#,", {none_90}}});
  EXPECT_EQ(csv.exit_status, 0);

  const auto json = run({"-f", "json", "-c", "90%", "--b-sd", "1", "5", "3"});
  expect_lines(json.out,
               {{R"({"Nm":5,"b":3,"b_sd":1,"cl":0.9,"limit":#,"error":null})", {gamma_5_3_1}}});
  EXPECT_EQ(json.exit_status, 0);
}

TEST(AnalysisCommandLine, EveryBackgroundShape) {
  const struct {
    const char* shape;
    double limit;
    double accuracy;
  } cases[] = {
      {"gamma", gamma_5_3_1, gamma_accuracy},
      {"lognormal", lognormal_5_3_1, quadrature_accuracy},
      {"normal", normal_5_3_1, quadrature_accuracy},
      {"LogNormal", lognormal_5_3_1, quadrature_accuracy},
  };
  for (const auto& c : cases) {
    const auto result =
        run({"-f", "csv", "-c", "90%", "--b-prior", c.shape, "--b-sd", "1", "5", "3", "0", "3"});
    expect_lines(result.out,
                 {{"Nm,b,b_sd,cl,limit,error", {}},
                  {"5,3,1,0.9,#,", {c.limit}},
                  {"0,3,1,0.9,#,", {none_90}}},
                 c.accuracy);
    EXPECT_EQ(result.err, "") << c.shape;
    EXPECT_EQ(result.exit_status, 0) << c.shape;
  }
}

TEST(AnalysisCommandLine, UncertainEfficiency) {
  // Nm = 5 over b = 1, efficiency 0.8 +- 0.1, at 90 %.
  const auto gamma = run({"-f", "json", "-c", "90%", "--eff", "0.8", "--eff-sd", "0.1", "5", "1"});
  expect_lines(gamma.out,
               {{R"({"Nm":5,"b":1,"eff":0.8,"eff_sd":0.1,"cl":0.9,"limit":#,"error":null})",
                 {10.829742003516951947}}});
  const auto lognormal = run({"-f", "json", "-c", "90%", "--eff", "0.8", "--eff-sd", "0.1",
                              "--eff-prior", "lognormal", "5", "1"});
  expect_lines(lognormal.out,
               {{R"({"Nm":5,"b":1,"eff":0.8,"eff_sd":0.1,"cl":0.9,"limit":#,"error":null})",
                 {10.817461242868644783}}},
               quadrature_accuracy);
  // A known efficiency divides the limit: 8.2757822005937531 / 0.5.
  const auto table = run({"-c", "90%", "--eff", "0.5", "5", "1"});
  EXPECT_EQ(table.out,
            "    Nm         b       eff    eff_sd        90%\n"
            "     5         1       0.5         0   16.55156\n");
  EXPECT_EQ(table.exit_status, 0);
}

// The efficiency at its edges.  An sd far below the mean gives the known
// efficiency's values (mpmath: Q(n, b + eps S) = level Q(n, b)); an sd near
// the mean a tail falling as S^(1 - (eff/sd)^2): a limit from the committed
// table of scripts/make-reference-near-improper, or, beyond the largest
// double, the library's refusal.
TEST(AnalysisCommandLine, AnEfficiencyAtItsEdges) {
  const struct {
    std::vector<std::string> arguments;
    line_pattern header;
    line_pattern row;
  } cases[] = {
      {{"-f", "csv", "-c", "0.9", "--eff", "1", "--eff-sd", "1e-10", "3", "0.5"},
       {"Nm,b,eff,eff_sd,cl,limit,error", {}},
       {"3,0.5,1,1e-10,0.9,#,", {6.1835941481977004175}}},
      {{"-f", "csv", "--interval", "central", "-c", "0.9", "--eff", "0.37", "--eff-sd", "3.7e-13",
        "9", "6.1"},
       {"Nm,b,eff,eff_sd,cl,lower,upper,error", {}},
       {"9,6.1,0.37,3.7e-13,0.9,#,#,", {1.5036139966576960192, 26.489594707033119884}}},
      {{"-f", "csv", "-c", "0.9", "--eff", "0.8", "--eff-sd", "0.7984", "5", "1"},
       {"Nm,b,eff,eff_sd,cl,limit,error", {}},
       {"5,1,0.8,0.7984,0.9,#,", {1.7337286085920322446e+250}}},
  };
  for (const auto& c : cases) {
    const auto result = run(c.arguments);
    expect_lines(result.out, {c.header, c.row});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
  }
  const auto beyond =
      run({"-f", "csv", "-c", "0.9", "--eff", "0.8", "--eff-sd", "0.7992", "5", "1"});
  const std::string why =
      "no limits for (Nm=5, b=1, eff=0.8, eff_sd=0.7992): effect_limit: the limit lies beyond the "
      "largest double, 1.8e+308: the posterior's tail is still 0.242 there, as a gamma efficiency "
      "with eff_sd/eff = 0.999 (shape (eff/eff_sd)^2 = 1 + 0.002) makes it fall only as s^-0.002";
  EXPECT_EQ(beyond.out, "Nm,b,eff,eff_sd,cl,limit,error\n5,1,0.8,0.7992,0.9,,\"" + why + "\"\n");
  EXPECT_EQ(beyond.err, "effect-limit: argument 1: " + why + "\n");
  EXPECT_EQ(beyond.exit_status, 1);
}

// No uncertainty at all: today's exact limit, bit for bit, whichever way
// it is asked for; --interval upper is today's output itself.
TEST(AnalysisCommandLine, KnownValuesGiveTodaysLimits) {
  const auto today = run({"-f", "csv", "5", "1", "3", "1.2"});
  ASSERT_EQ(today.exit_status, 0);
  EXPECT_EQ(run({"-f", "csv", "--interval", "upper", "5", "1", "3", "1.2"}).out, today.out);
  const std::vector<std::string> lines = lines_of(today.out);
  const auto known = run({"-f", "csv", "--b-sd", "0", "--eff", "1", "--eff-sd", "0", "--b-prior",
                          "lognormal", "5", "1", "3", "1.2"});
  const std::vector<std::string> known_lines = lines_of(known.out);
  ASSERT_EQ(known_lines.size(), lines.size()) << known.out;
  EXPECT_EQ(known_lines[0], "Nm,b,b_sd,eff,eff_sd,cl,limit,error");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // "5,1,0.9,8.275782200593753," becomes "5,1,0,1,0,0.9,8.275782200593753,".
    const std::size_t comma = lines[i].find(',', lines[i].find(',') + 1);
    EXPECT_EQ(known_lines[i], lines[i].substr(0, comma) + ",0,1,0" + lines[i].substr(comma));
  }
  const auto table = run({"--interval", "upper", "5", "1"});
  EXPECT_EQ(table.out,
            "    Nm         b     68.27%        90%     95.45%\n"
            "     5         1   5.873832   8.275782   9.675422\n");
}

TEST(AnalysisCommandLine, CredibleIntervals) {
  // Nm = 5 over b = 1: the central interval's tails hold 5 % each (2.5 %
  // at 95 %); the shortest has equal densities at its ends.
  const auto central = run({"-f", "csv", "-c", "90%,95%", "--interval", "central", "5", "1"});
  expect_lines(central.out, {{"Nm,b,cl,lower,upper,error", {}},
                             {"5,1,0.9,#,#,", {1.6205732823901671366, 9.5140565575971900221}},
                             {"5,1,0.95,#,#,", {1.2139467340302404059, 10.669295044618577357}}});
  EXPECT_EQ(central.exit_status, 0);

  const auto wide =
      run({"-f", "json", "--wide", "-c", "90%,95%", "--interval", "CENTRAL", "5", "1"});
  expect_lines(wide.out, {{R"({"Nm":5,"b":1,"lower_90%":#,"upper_90%":#,"lower_95%":#,)"
                           R"("upper_95%":#,"error":null})",
                           {1.6205732823901671366, 9.5140565575971900221, 1.2139467340302404059,
                            10.669295044618577357}}});

  const auto shortest = run({"-c", "90%", "--interval", "shortest", "5", "1"});
  EXPECT_EQ(shortest.out,
            "    Nm         b  lower 90%  upper 90%\n"
            "     5         1   1.132370   8.714082\n");
  EXPECT_EQ(shortest.err, "");
  EXPECT_EQ(shortest.exit_status, 0);
  const auto json = run({"-f", "json", "-c", "90%", "--interval", "shortest", "5", "1"});
  expect_lines(json.out, {{R"({"Nm":5,"b":1,"cl":0.9,"lower":#,"upper":#,"error":null})",
                           {1.132370411920153628, 8.714082384408948681}}});
}

// The 90 % limits over a known b = 3 at the counts 0, 1, 3, 5 and 7, the
// quantiles of Poisson(3) at 2.275, 15.87, 50, 84.13 and 97.725 %; and at
// 95 %.
const double known_3_90[] = {2.302585092994045684, 2.8389206515804200583, 4.3623880328769084964,
                             6.4371346958326100753, 8.7958436483609301318};
const double known_3_95[] = {2.9957322735539909934, 3.6432624462214161524, 5.3954495416359031792,
                             7.6630593149735458454, 10.17089273365441653};

TEST(AnalysisCommandLine, ExpectedLimitsInLongFormat) {
  // A request is the background alone: "3" is one request.
  const auto csv = run({"-f", "csv", "-c", "90%", "--expected", "3"});
  std::vector<line_pattern> expected = {{"b,cl,band,Nm,limit,error", {}}};
  const char* const counts[] = {"0", "1", "3", "5", "7"};
  for (int band = -2; band <= 2; ++band) {
    expected.push_back(
        {"3,0.9," + std::to_string(band) + "," + counts[band + 2] + ",#,", {known_3_90[band + 2]}});
  }
  expect_lines(csv.out, expected);
  EXPECT_EQ(csv.err, "");
  EXPECT_EQ(csv.exit_status, 0);

  // With b = 3 +- 1 (gamma) the counts are the negative binomial's
  // quantiles, 0, 1, 3, 5 and 8.
  const auto json = run({"-f", "json", "-c", "90%", "--expected", "--b-sd", "1", "3"});
  const char* const json_counts[] = {"0", "1", "3", "5", "8"};
  const double gamma_limits[] = {2.302585092994045684, 2.9481869124626775999, 4.6212862025848079348,
                                 6.7092354768808643424, 10.201214113097479459};
  std::vector<line_pattern> json_expected;
  for (int band = -2; band <= 2; ++band) {
    json_expected.push_back({R"({"b":3,"b_sd":1,"cl":0.9,"band":)" + std::to_string(band) +
                                 R"(,"Nm":)" + json_counts[band + 2] +
                                 R"(,"limit":#,"error":null})",
                             {gamma_limits[band + 2]}});
  }
  expect_lines(json.out, json_expected);
  EXPECT_EQ(json.exit_status, 0);
}

TEST(AnalysisCommandLine, ExpectedLimitsAsATableAndWide) {
  // At b = 0 every count is 0: each band is the Nm = 0 limit.
  const auto table = run({"-c", "90%,95%", "--expected", "3", "0"});
  EXPECT_EQ(table.out,
            "       b  band      Nm        90%        95%\n"
            "       3    -2       0   2.302585   2.995732\n"
            "       3    -1       1   2.838921   3.643262\n"
            "       3     0       3   4.362388   5.395450\n"
            "       3     1       5   6.437135   7.663059\n"
            "       3     2       7   8.795844   10.17089\n"
            "       0    -2       0   2.302585   2.995732\n"
            "       0    -1       0   2.302585   2.995732\n"
            "       0     0       0   2.302585   2.995732\n"
            "       0     1       0   2.302585   2.995732\n"
            "       0     2       0   2.302585   2.995732\n");
  EXPECT_EQ(table.exit_status, 0);

  const auto wide = run({"-f", "csv", "--wide", "-c", "90%,95%", "--expected", "3"});
  std::vector<line_pattern> expected = {{"b,band,Nm,limit_90%,limit_95%,error", {}}};
  const char* const counts[] = {"0", "1", "3", "5", "7"};
  for (int band = -2; band <= 2; ++band) {
    expected.push_back({"3," + std::to_string(band) + "," + counts[band + 2] + ",#,#,",
                        {known_3_90[band + 2], known_3_95[band + 2]}});
  }
  expect_lines(wide.out, expected);
}

// The bands' levels are the standard normal's exact probabilities: at b =
// 5.918 P(I <= 3) = 0.158673 reaches Phi(-1) = 0.158655 (and not 0.1587),
// so the -1 sigma band is the limit at Nm = 3.  The counts and the limits by
// mpmath (30 digits: the Poisson distribution function, and findroot on
// Q(Nm + 1, b + s) = 0.1 Q(Nm + 1, b)).
TEST(AnalysisCommandLine, ExpectedBandsAtTheNormalsExactLevels) {
  const auto csv = run({"-f", "csv", "-c", "90%", "--expected", "5.918"});
  const char* const counts[] = {"2", "3", "6", "8", "11"};
  const double limits[] = {3.0155764846269447854, 3.4907035664474541968, 5.5310806449790278918,
                           7.4129558205538658361, 10.725297865807394966};
  std::vector<line_pattern> expected = {{"b,cl,band,Nm,limit,error", {}}};
  for (int band = -2; band <= 2; ++band) {
    expected.push_back(
        {"5.918,0.9," + std::to_string(band) + "," + counts[band + 2] + ",#,", {limits[band + 2]}});
  }
  expect_lines(csv.out, expected);
  EXPECT_EQ(csv.exit_status, 0);
}

// A request whose counts lie beyond the largest an analysis limit sums over
// (100000) is refused with the library's reason, at once: for expected
// limits from a bound on the background's own distribution (these once ran
// for minutes, or answered Nm = 0 in every band), for a count from the
// count itself (which once took minutes).  The test runner's timeout
// guards "at once".
TEST(AnalysisCommandLine, CountsBeyondTheLargestAreRefusedAtOnce) {
  const std::string beyond =
      "effect_limit: the background count's +2 sigma quantile exceeds 100000, the largest count "
      "of an analysis limit";
  const struct {
    std::vector<std::string> options;
    std::string header;
    std::string values;   // the request's columns before cl
    std::string request;  // as the error names it
    std::string reason;
    bool expected;  // five bands, or one row
  } cases[] = {
      {{"--expected", "--b-sd", "1", "1e17"},
       "b,b_sd,cl,band,Nm,limit,error",
       "1e+17,1",
       "b=1e+17, b_sd=1",
       beyond,
       true},
      {{"--expected", "1e20"}, "b,cl,band,Nm,limit,error", "1e+20", "b=1e+20", beyond, true},
      {{"--expected", "9.3e18"}, "b,cl,band,Nm,limit,error", "9.3e+18", "b=9.3e+18", beyond, true},
      {{"--expected", "1e300"}, "b,cl,band,Nm,limit,error", "1e+300", "b=1e+300", beyond, true},
      {{"--expected", "--b-sd", "1e19", "1e20"},
       "b,b_sd,cl,band,Nm,limit,error",
       "1e+20,1e+19",
       "b=1e+20, b_sd=1e+19",
       beyond,
       true},
      {{"--expected", "--eff", "0.8", "--eff-sd", "0.1", "1e20"},
       "b,eff,eff_sd,cl,band,Nm,limit,error",
       "1e+20,0.8,0.1",
       "b=1e+20, eff=0.8, eff_sd=0.1",
       beyond,
       true},
      {{"--expected", "--b-sd", "1", "--b-prior", "normal", "1e10"},
       "b,b_sd,cl,band,Nm,limit,error",
       "1e+10,1",
       "b=1e+10, b_sd=1",
       beyond,
       true},
      {{"--expected", "--b-sd", "1e4", "--b-prior", "normal", "1e6"},
       "b,b_sd,cl,band,Nm,limit,error",
       "1e+06,10000",
       "b=1e+06, b_sd=10000",
       beyond,
       true},
      {{"--expected", "--b-sd", "1e4", "--b-prior", "lognormal", "1e6"},
       "b,b_sd,cl,band,Nm,limit,error",
       "1e+06,10000",
       "b=1e+06, b_sd=10000",
       beyond,
       true},
      // A gamma shape (b / b_sd)^2 that underflows: no Boost text, the reason.
      {{"--expected", "--b-sd", "1e300", "1"},
       "b,b_sd,cl,band,Nm,limit,error",
       "1,1e+300",
       "b=1, b_sd=1e+300",
       "effect_limit: a background prior with b_sd / b = 1e+300 has a shape beyond the double "
       "range: no expected limits",
       true},
      // Poisson(1e5): the +2 sigma count is 100633 (mpmath), found by the search.
      {{"--expected", "100000"}, "b,cl,band,Nm,limit,error", "1e+05", "b=1e+05", beyond, true},
      {{"--interval", "shortest", "10000000", "0"},
       "Nm,b,cl,lower,upper,error",
       "10000000,0",
       "Nm=10000000, b=0",
       "effect_limit: Nm must not exceed 100000, got 10000000",
       false},
      {{"--b-sd", "1", "1000000", "1e6"},
       "Nm,b,b_sd,cl,limit,error",
       "1000000,1e+06,1",
       "Nm=1000000, b=1e+06, b_sd=1",
       "effect_limit: Nm must not exceed 100000, got 1000000",
       false},
      {{"--interval", "central", "100001", "5"},
       "Nm,b,cl,lower,upper,error",
       "100001,5",
       "Nm=100001, b=5",
       "effect_limit: Nm must not exceed 100000, got 100001",
       false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"-f", "csv", "-c", "90%"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto result = run(arguments);
    const std::string error = "no limits for (" + c.request + "): " + c.reason;
    std::string out = c.header + "\n";
    if (c.expected) {
      for (int band = -2; band <= 2; ++band) {
        out += c.values + ",0.9," + std::to_string(band) + ",,,\"" + error + "\"\n";
      }
    } else {
      out += c.values + (c.header.find("lower") != std::string::npos ? ",0.9,,,\"" : ",0.9,,\"") +
             error + "\"\n";
    }
    EXPECT_EQ(result.out, out) << c.values;
    EXPECT_EQ(result.err, "effect-limit: argument " + std::string("1") + ": " + error + "\n")
        << c.values;
    EXPECT_EQ(result.exit_status, 1) << c.values;
  }
}

// For expected limits a line holds b alone, and a header's Nm column is
// neither read nor carried: the file of the observed limits serves as is.
TEST(AnalysisCommandLine, ExpectedLimitsReadTheBackgroundAlone) {
  const scratch_file plain("3\n");
  const scratch_file named("run,Nm,b\nA,4,3\n");
  const auto from_plain = run({"-f", "csv", "-c", "90%", "--expected", "-i", plain.path()});
  const auto from_named = run({"-f", "csv", "-c", "90%", "--expected", "-i", named.path()});
  std::vector<line_pattern> expected = {{"b,cl,band,Nm,limit,error", {}}};
  std::vector<line_pattern> expected_named = {{"run,b,cl,band,Nm,limit,error", {}}};
  const char* const counts[] = {"0", "1", "3", "5", "7"};
  for (int band = -2; band <= 2; ++band) {
    const std::string rest = "3,0.9," + std::to_string(band) + "," + counts[band + 2] + ",#,";
    expected.push_back({rest, {known_3_90[band + 2]}});
    expected_named.push_back({"A," + rest, {known_3_90[band + 2]}});
  }
  expect_lines(from_plain.out, expected);
  expect_lines(from_named.out, expected_named);
  EXPECT_EQ(from_named.exit_status, 0);

  // Two values on a line are one too many; a bad b keeps its five rows.
  const auto bad = run({"-f", "csv", "-c", "90%", "--expected"}, "5 3\nx\n");
  EXPECT_EQ(bad.out,
            "b,cl,band,Nm,limit,error\n"
            ",0.9,-2,,,\"expected 1 value (b), found 2 in '5 3'\"\n"
            ",0.9,-1,,,\"expected 1 value (b), found 2 in '5 3'\"\n"
            ",0.9,0,,,\"expected 1 value (b), found 2 in '5 3'\"\n"
            ",0.9,1,,,\"expected 1 value (b), found 2 in '5 3'\"\n"
            ",0.9,2,,,\"expected 1 value (b), found 2 in '5 3'\"\n"
            ",0.9,-2,,,b 'x' is not a number\n"
            ",0.9,-1,,,b 'x' is not a number\n"
            ",0.9,0,,,b 'x' is not a number\n"
            ",0.9,1,,,b 'x' is not a number\n"
            ",0.9,2,,,b 'x' is not a number\n");
  EXPECT_EQ(bad.err,
            "effect-limit: -:1: expected 1 value (b), found 2 in '5 3'\n"
            "effect-limit: -:2: b 'x' is not a number\n");
  EXPECT_EQ(bad.exit_status, 1);
}

// 12 events over a sideband of 20 counts in 4 times the exposure (b ~
// Gamma(21, rate 4)); with a known efficiency of 0.5, twice that.
constexpr double sideband_12_20_4 = 12.75582714527845945;
constexpr double sideband_12_20_4_half = 25.5116542905569189;
// 5 events over b = 1 with an efficiency of 0.8 +- 0.1 (gamma).
constexpr double gamma_eff_5_1 = 10.829742003516951947;

// A spreadsheet with its own values per request: ids carried, the columns
// that define each request shown, and each bad row in its place.
TEST(AnalysisCommandLine, HeaderColumnsGiveEachRequestItsValues) {
  const scratch_file file(
      "id,Nm,b,b_sd,Noff,tau,eff,eff_sd\n"
      "A,5,3,1,,,,\n"
      "B,12,,,20,4,,\n"
      "C,12,,,20,4,0.5,\n"
      "K,5,1,,,,0.8,0.1\n"
      "D,5,3,,20,4,,\n"
      "E,5,3,-1,,,,\n"
      "F,5,3,,,,0,\n"
      "G,5,,,3,,,\n"
      "H,5,,,,,,\n"
      "I,5,3,,,,0.5,0.5\n"
      "J,12,,2,20,4,,\n");
  const auto csv = run({"-f", "csv", "-c", "90%", "-i", file.path()});
  const std::string improper =
      "no limits for (Nm=5, b=3, eff=0.5, eff_sd=0.5): effect_limit: a gamma efficiency prior "
      "with eff_sd >= eff (shape <= 1) has no proper posterior: its density does not vanish at "
      "eff = 0, so under the flat signal prior the posterior cannot be normalised; got eff = "
      "0.5, eff_sd = 0.5; use eff_sd < eff or a lognormal efficiency prior";
  expect_lines(
      csv.out,
      {{"id,Nm,b,b_sd,Noff,tau,eff,eff_sd,cl,limit,error", {}},
       {"A,5,3,1,,,1,0,0.9,#,", {gamma_5_3_1}},
       {"B,12,,,20,4,1,0,0.9,#,", {sideband_12_20_4}},
       {"C,12,,,20,4,0.5,0,0.9,#,", {sideband_12_20_4_half}},
       {"K,5,1,0,,,0.8,0.1,0.9,#,", {gamma_eff_5_1}},
       {"D,5,3,,20,4,,,0.9,,\"b '3' is given with a sideband: the background is b, or Noff and "
        "tau, not both\"",
        {}},
       {"E,5,3,,,,,,0.9,,b_sd '-1' is negative", {}},
       {"F,5,3,,,,,,0.9,,eff '0' is not positive", {}},
       {"G,5,,,3,,,,0.9,,tau is empty: a sideband is given by Noff and tau", {}},
       {"H,5,,,,,,,0.9,,\"b is empty, and so is Noff\"", {}},
       {"I,5,3,0,,,0.5,0.5,0.9,,\"" + improper + "\"", {}},
       {"J,12,,2,20,4,,,0.9,,\"b_sd '2' is given with a sideband, whose counts give the "
        "background's uncertainty\"",
        {}}},
      1e-8);
  const std::string name = "effect-limit: " + file.path();
  EXPECT_EQ(csv.err,
            name + ":6: b '3' is given with a sideband: the background is b, or Noff and tau, " +
                "not both\n" + name + ":7: b_sd '-1' is negative\n" + name +
                ":8: eff '0' is not positive\n" + name +
                ":9: tau is empty: a sideband is given by Noff and tau\n" + name +
                ":10: b is empty, and so is Noff\n" + name + ":11: " + improper + "\n" + name +
                ":12: b_sd '2' is given with a sideband, whose counts give the background's " +
                "uncertainty\n");
  EXPECT_EQ(csv.exit_status, 1);

  // The table has the same columns, in their typical widths.
  const scratch_file two("Nm,Noff,tau,eff_sd\n12,20,4,\n5,1,0,\n");
  const auto table = run({"-c", "90%", "-i", two.path()});
  EXPECT_EQ(table.out,
            "    Nm         b    Noff       tau       eff    eff_sd        90%\n"
            "    12                20         4         1         0   12.75583\n"
            "     5                 1                                tau '0' is not positive\n");
  EXPECT_EQ(table.err, "effect-limit: " + two.path() + ":3: tau '0' is not positive\n");
  EXPECT_EQ(table.exit_status, 1);
}

// A column's value overrides the option's default; an empty field takes it.
TEST(AnalysisCommandLine, ColumnsOverrideTheOptionsAndColumnMapsThem) {
  const scratch_file file("counts;sigma;bg\n5;;3\n0;1;3\n");
  const auto result = run({"-f", "csv", "-c", "90%", "--b-sd", "1", "--column",
                           "Nm=counts,b=bg,b_sd=Sigma", "-i", file.path()});
  expect_lines(result.out, {{"Nm,b,b_sd,cl,limit,error", {}},
                            {"5,3,1,0.9,#,", {gamma_5_3_1}},
                            {"0,3,1,0.9,#,", {none_90}}});
  EXPECT_EQ(result.exit_status, 0);
}

TEST(AnalysisCommandLine, ImproperEfficiencyFromOptionsFailsEachRequest) {
  const auto result = run({"-c", "90%", "--eff", "1", "--eff-sd", "1.5", "5", "1", "0", "0"});
  const std::string why =
      "effect_limit: a gamma efficiency prior with eff_sd >= eff (shape <= 1) has no proper "
      "posterior: its density does not vanish at eff = 0, so under the flat signal prior the "
      "posterior cannot be normalised; got eff = 1, eff_sd = 1.5; use eff_sd < eff or a "
      "lognormal efficiency prior";
  EXPECT_EQ(result.out,
            "    Nm         b       eff    eff_sd        90%\n"
            "     5         1         1       1.5  no limits for (Nm=5, b=1, eff_sd=1.5): " +
                why +
                "\n"
                "     0         0         1       1.5  no limits for (Nm=0, b=0, eff_sd=1.5): " +
                why + "\n");
  EXPECT_EQ(result.err,
            "effect-limit: argument 1: no limits for (Nm=5, b=1, eff_sd=1.5): " + why +
                "\neffect-limit: argument 3: no limits for (Nm=0, b=0, eff_sd=1.5): " + why + "\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(AnalysisCommandLine, UsageErrors) {
  const scratch_file spread("Nm,b,b_sd\n5,3,1\n");
  const scratch_file plain("Nm,b\n0,3\n");
  const scratch_file half_sideband("Nm,Noff\n5,3\n");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
    std::string out;
  } cases[] = {
      {{"--b-sd", "-1", "5", "1"}, "--b-sd: '-1' is negative", ""},
      {{"--b-sd", "one", "5", "1"}, "--b-sd: 'one' is not a number", ""},
      {{"--eff", "0", "5", "1"}, "--eff: '0' is not positive", ""},
      {{"--eff-sd", "inf", "5", "1"}, "--eff-sd: 'inf' is not a number", ""},
      {{"--b-prior", "flat", "5", "1"}, "--b-prior: 'flat' is not gamma, normal or lognormal", ""},
      {{"--eff-prior", "beta", "5", "1"}, "--eff-prior: 'beta' is not gamma or lognormal", ""},
      {{"--eff-prior", "normal", "5", "1"},
       "--eff-prior: a normal efficiency prior leaves the posterior improper (its density at 0 "
       "makes the signal's tail fall as 1/s): use gamma or lognormal",
       ""},
      {{"--interval", "two-sided", "5", "1"},
       "--interval: 'two-sided' is not upper, central or shortest",
       ""},
      {{"--expected", "--interval", "central", "3"},
       "--expected gives upper limits: --interval central does not apply",
       ""},
      {{"--legacy", "--b-sd", "1", "5", "1"},
       "--legacy computes limits over a known background only: it cannot be combined with "
       "--b-sd",
       ""},
      {{"--legacy", "--expected", "3"},
       "--legacy computes limits over a known background only: it cannot be combined with "
       "--expected",
       ""},
      {{"--legacy", "--interval", "shortest", "5", "1"},
       "--legacy computes limits over a known background only: it cannot be combined with "
       "--interval",
       ""},
      {{"--legacy", "-i", spread.path()},
       spread.path() +
           ":1: the columns 'b_sd' need the exact arithmetic: --legacy computes limits over a "
           "known background only",
       ""},
      {{"-i", half_sideband.path()},
       half_sideband.path() +
           ":1: the header has a column 'Noff' but no column 'tau': a sideband is given by Noff "
           "and tau ('Nm', 'Noff')",
       ""},
      // The output's columns are settled by the first input: a later one
      // cannot add its own.
      {{"-f", "csv", "-i", plain.path(), "-i", spread.path()},
       spread.path() +
           ":1: the columns 'b_sd' are not in the output, whose columns were settled by the "
           "first input",
       "Nm,b,cl,limit,error\n0,3,0.9,2.302585092994046,\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"-c", "90%"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = run(arguments);
    EXPECT_EQ(result.out, c.out) << c.message;
    EXPECT_EQ(result.err, "effect-limit: " + c.message + "\nTry 'effect-limit --help'.\n");
    EXPECT_EQ(result.exit_status, 2) << c.message;
  }
}

// At a terminal the table's header goes out before the first line is
// typed, so the options settle its columns, and a header that would add
// columns of its own is refused.
TEST(AnalysisCommandLine, TerminalTableIsSettledByTheOptions) {
  test_support::pty_session answered({EFFECT_LIMIT_BINARY, "-c", "90%", "--b-sd", "1", "-i", "-"});
  EXPECT_EQ(answered.read_until("\n"), "    Nm         b      b_sd        90%\n");
  answered.type("5 3\n");
  EXPECT_EQ(answered.read_until("\n"), "     5         3         1   6.709235\n");
  answered.type("\x04");
  EXPECT_EQ(answered.wait_for_exit(), "");
  EXPECT_EQ(answered.err(), "");
  EXPECT_EQ(answered.exit_status(), 0);

  test_support::pty_session refused({EFFECT_LIMIT_BINARY, "-c", "90%", "-i", "-"});
  EXPECT_EQ(refused.read_until("\n"), "    Nm         b        90%\n");
  refused.type("Nm,b,eff\n");
  EXPECT_EQ(refused.wait_for_exit(), "");
  EXPECT_EQ(refused.err(),
            "effect-limit: -:1: the columns 'eff' are not in the output, whose columns were "
            "settled before this header was read (at a terminal, use -f csv or json)\n"
            "Try 'effect-limit --help'.\n");
  EXPECT_EQ(refused.exit_status(), 2);
}

// For expected limits each argument is a request, named by its position.
TEST(AnalysisCommandLine, ExpectedLimitsNameEachArgument) {
  const auto result = run({"-c", "90%", "--expected", "0", "-1", "x"});
  EXPECT_EQ(result.out,
            "       b  band      Nm        90%\n"
            "       0    -2       0   2.302585\n"
            "       0    -1       0   2.302585\n"
            "       0     0       0   2.302585\n"
            "       0     1       0   2.302585\n"
            "       0     2       0   2.302585\n"
            "          b '-1' is negative\n"
            "          b 'x' is not a number\n");
  EXPECT_EQ(result.err,
            "effect-limit: argument 2: b '-1' is negative\n"
            "effect-limit: argument 3: b 'x' is not a number\n");
  EXPECT_EQ(result.exit_status, 1);
}

// The README's section on uncertainties, intervals and expected limits
// shows commands with their output: each is run as written (in a scratch
// folder, where "$ cat FILE" makes FILE of the text shown), its standard
// output and error together, and must print what the README says.
TEST(AnalysisCommandLine, ReadmeExamplesAreWhatTheProgramPrints) {
  std::ifstream file(EFFECT_LIMIT_SOURCE_DIR "/README.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string readme = text.str();
  const std::size_t start = readme.find("\n## Uncertainties, intervals and expected limits\n");
  ASSERT_NE(start, std::string::npos);
  const std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);

  char directory_template[] = "/tmp/effect-limit-readmeXXXXXX";
  ASSERT_NE(::mkdtemp(directory_template), nullptr);
  const std::string directory = directory_template;
  const std::string binary = EFFECT_LIMIT_BINARY;
  const std::string path = binary.substr(0, binary.rfind('/'));
  std::vector<std::string> made;
  int commands = 0;
  for (std::size_t block = section.find("```\n$ "); block != std::string::npos;
       block = section.find("```\n$ ", block)) {
    const std::size_t end = section.find("\n```", block + 4);
    const std::vector<std::string> lines = lines_of(section.substr(block + 4, end - block - 4));
    block = end + 4;
    for (std::size_t i = 0; i < lines.size();) {
      ASSERT_EQ(lines[i].rfind("$ ", 0), 0u) << lines[i];
      const std::string command = lines[i].substr(2);
      std::string expected;
      for (++i; i < lines.size() && lines[i].rfind("$ ", 0) != 0; ++i) expected += lines[i] + "\n";
      if (command.rfind("cat ", 0) == 0) {
        const std::string name = directory + "/" + command.substr(4);
        std::ofstream(name) << expected;
        made.push_back(name);
        continue;
      }
      ++commands;
      const auto result = test_support::run_program(
          {"/bin/sh", "-c",
           "cd " + directory + " && PATH=" + path + ":$PATH && " + command + " 2>&1"});
      EXPECT_EQ(result.out, expected) << command;
    }
  }
  EXPECT_GT(commands, 0);
  for (const std::string& name : made) std::remove(name.c_str());
  ::rmdir(directory.c_str());
}

// Over threads, each stream apart is what one thread writes, and so is the
// status, for every kind of answer: limits from header columns (csv and the
// table), a central interval and expected limits, each file with good and
// bad rows.
TEST(AnalysisCommandLine, ThreadsWriteWhatOneThreadWrites) {
  std::string columns = "id,Nm,b,b_sd,eff,eff_sd\n";
  std::string plain = "Nm b\n";
  std::string backgrounds = "b\n";
  for (int i = 0; i < 600; ++i) {
    const std::string Nm = i % 10 == 3 ? "x" : std::to_string(i % 23);
    const std::string b = std::to_string(i % 7) + ".5";
    const std::string b_sd = i % 10 == 7 ? "-1" : std::to_string(i % 3) + ".25";
    columns += 'r';
    columns += std::to_string(i);
    columns += ',';
    for (const std::string* field : {&Nm, &b, &b_sd}) {
      columns += *field;
      columns += ',';
    }
    columns += i % 10 == 9 ? "0" : "0.8";
    columns += ",0.1\n";
    plain += Nm;
    plain += ' ';
    plain += b;
    plain += '\n';
    if (i % 10 == 3) backgrounds += '-';
    backgrounds += b;
    backgrounds += '\n';
  }
  const scratch_file columns_file(columns);
  const scratch_file plain_file(plain);
  const scratch_file backgrounds_file(backgrounds);
  struct threads_case {
    std::string name;
    std::vector<std::string> arguments;
  };
  const std::vector<threads_case> cases = {
      {"header columns, csv", {"-f", "csv", "-i", columns_file.path()}},
      {"header columns, table", {"-i", columns_file.path()}},
      {"central interval", {"--interval", "central", "--b-sd", "0.5", "-i", plain_file.path()}},
      {"expected limits",
       {"--expected", "--b-sd", "0.5", "-f", "json", "-i", backgrounds_file.path()}},
  };
  const std::string binary = EFFECT_LIMIT_BINARY;
  for (const threads_case& c : cases) {
    std::string command_tail;
    for (const std::string& argument : c.arguments) command_tail += " " + argument;
    command_tail += " 2>&1";
    std::vector<std::string> one_arguments = {"-j", "1"};
    one_arguments.insert(one_arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto one = run(one_arguments);
    const auto merged_one =
        test_support::run_program({"/bin/sh", "-c", binary + " -j 1" + command_tail});
    EXPECT_EQ(one.exit_status, 1) << c.name;
    EXPECT_EQ(std::count(one.err.begin(), one.err.end(), '\n'),
              c.name.starts_with("header") ? 180 : 60)
        << c.name;
    for (const char* threads : {"2", "3"}) {
      std::vector<std::string> many_arguments = {"-j", threads};
      many_arguments.insert(many_arguments.end(), c.arguments.begin(), c.arguments.end());
      const auto many = run(many_arguments);
      EXPECT_EQ(many.out, one.out) << c.name << " -j " << threads;
      EXPECT_EQ(many.err, one.err) << c.name << " -j " << threads;
      EXPECT_EQ(many.exit_status, one.exit_status) << c.name << " -j " << threads;
      const auto merged =
          test_support::run_program({"/bin/sh", "-c", binary + " -j " + threads + command_tail});
      EXPECT_EQ(merged.out, merged_one.out) << c.name << " -j " << threads;
    }
  }
}

// Blocks answered over threads are written in input order: the bytes of
// one thread, messages in their places, whatever the number of threads.
TEST(AnalysisCommandLine, ThreadsChangeNoByte) {
  std::string text = "id,Nm,b,b_sd,eff,eff_sd\n";
  for (int i = 0; i < 700; ++i) {
    // Known, gamma and defaulted values; improper efficiencies; bad rows.
    text += 'r';
    text += std::to_string(i);
    text += ',';
    text += std::to_string((i * 37) % 40);
    text += ',';
    text += std::to_string(i % 23);
    text += ',';
    if (i % 5 != 0) text += std::to_string(i % 7);
    text += i % 3 == 0 ? ",0.7" : ",";
    text += i % 11 == 0 ? ",0.9" : i % 4 == 0 ? ",0.1" : ",";
    text += i % 97 == 0 ? ",x\n" : "\n";
  }
  const scratch_file file(text);
  const auto together = [&file](const char* threads) {
    return test_support::run_program({"/bin/sh", "-c",
                                      std::string(EFFECT_LIMIT_BINARY) + " -j " + threads +
                                          " -f csv -c 90%,95% -i " + file.path() + " 2>&1"});
  };
  const auto one = together("1");
  const auto two = together("2");
  const auto four = together("4");
  EXPECT_EQ(one.exit_status, 1);
  // The header, two rows per request, and a message per failure.
  EXPECT_GT(lines_of(one.out).size(), 1u + 2 * 700);
  EXPECT_EQ(two.out, one.out);
  EXPECT_EQ(four.out, one.out);
}

TEST(AnalysisCommandLine, HelpNamesEveryOptionWithin80Columns) {
  const auto help = run({"--help"});
  for (const char* option : {"--b-sd SD", "--b-prior SHAPE", "--eff MEAN", "--eff-sd SD",
                             "--eff-prior SHAPE", "--interval KIND", "--expected"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  for (const std::string& line : lines_of(help.out)) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(help.exit_status, 0);
}

}  // namespace
