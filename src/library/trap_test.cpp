// Every public entry point of both headers, given every argument it refuses,
// under three callers: one that traps every floating-point exception but
// inexact, one with no flag raised and one with every flag raised, neither
// trapping.  Each call must throw its refusal, raise no SIGFPE, and leave
// the caller's traps, flags, rounding mode and MXCSR as it found them.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "effect-limit/analysis.hpp"
#include "effect-limit/limit.hpp"

namespace effect_limit {
namespace {

// Named constants, so each refused value appears once and reads the same in a case and in its
// expected message.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// denorm_min is the smallest positive subnormal and prints as 5e-324; under denormals-are-zero it
// would read as 0, so -tiny tests that a negative subnormal is still seen as negative.
constexpr double tiny = std::numeric_limits<double>::denorm_min();
// Counts are 64-bit, so these extremes reach the checks without first being narrowed to 32 bits.
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

// The two exception types a refusal may carry: improper efficiency priors are refused as
// domain_error, every other bad argument as invalid_argument.
enum class refused_as { invalid_argument, domain_error };

// One refused call: what it is, the call, and the exception it must throw.
struct refusal {
  // The label printed in a failure message, such as "upper_limit(-1, 1.000000, 0.900000, 0)".
  std::string call;
  std::function<void()> run;
  refused_as type;
  std::string message;
};

// A caller's floating-point environment around the call.
struct caller {
  const char* name;
  // A mask of FE_ flags for feenableexcept; 0 leaves every exception masked.
  int traps;
  int flags;
  int rounding;
  unsigned csr_bits;  // flush-to-zero and denormals-are-zero
};

// The "trapping" caller unmasks everything but inexact and has only inexact raised, so any other
// exception the library lets escape traps. The "clean" caller rounds downward with both MXCSR bits
// set, so a library that kept denormals-are-zero would read -tiny as zero and accept it. The last
// caller raises every flag and rounds upward, so clearing a flag instead of restoring it shows up.
const caller callers[] = {
    {"trapping", FE_ALL_EXCEPT & ~FE_INEXACT, FE_INEXACT, FE_TONEAREST, 0u},
    {"clean", 0, 0, FE_DOWNWARD, 0x8040u},
    {"every flag raised", 0, FE_ALL_EXCEPT, FE_UPWARD, 0u},
};

// Global because the signal handler takes only the signal number and reaches the jump buffer
// through it.
sigjmp_buf trap_exit;

void on_trap(int) {
  // Jumps out of the handler, because returning from a SIGFPE raised by an instruction would
  // resume at that instruction and trap again.
  siglongjmp(trap_exit, 1);
}

// What one call did under `c`.
struct outcome {
  bool trapped = false;
  bool threw = false;
  refused_as type = refused_as::invalid_argument;
  std::string what;
  int traps = 0;
  int flags = 0;
  int rounding = 0;
  unsigned csr = 0;
};

void set_environment(const caller& c) {
  ::fedisableexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  // The flags first: with x87 exceptions unmasked a raised flag would trap
  // at the next x87 instruction.  No caller traps a flag it has raised.
  if (c.flags != 0) std::feraiseexcept(c.flags);
  std::fesetround(c.rounding);
  // 0x8040 is the flush-to-zero and denormals-are-zero pair; every other MXCSR bit, the exception
  // masks and flags included, is kept.
  _mm_setcsr((_mm_getcsr() & ~0x8040u) | c.csr_bits);
  // Traps are enabled last, so nothing set_environment itself does can trap.
  if (c.traps != 0) ::feenableexcept(c.traps);
}

// Returns to masked exceptions, no flags, round-to-nearest and both MXCSR bits clear, so the next
// case and the test framework start from the default.
void reset_environment() {
  ::fedisableexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
  _mm_setcsr(_mm_getcsr() & ~0x8040u);
}

// Runs one call under caller c and records whether it trapped, what it threw, and the environment
// it left behind. The SIGFPE handler is installed only for the length of the call.
outcome run_under(const caller& c, const std::function<void()>& run) {
  outcome o;
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = on_trap;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &previous);
  // Passing 1 saves the signal mask. The handler runs with SIGFPE blocked, and siglongjmp then
  // restores the mask, so SIGFPE is not left blocked for later cases.
  if (sigsetjmp(trap_exit, 1) == 0) {
    set_environment(c);
    try {
      run();
    } catch (const std::invalid_argument& e) {
      o.threw = true;
      o.type = refused_as::invalid_argument;
      o.what = e.what();
    } catch (const std::domain_error& e) {
      o.threw = true;
      o.type = refused_as::domain_error;
      o.what = e.what();
    } catch (const std::exception& e) {
      o.threw = true;
      o.what = std::string("another exception: ") + e.what();
    }
    // The environment is read right after the call and before reset_environment. fegetexcept, like
    // feenableexcept, is a glibc extension and returns the set of enabled traps.
    o.traps = ::fegetexcept();
    o.flags = std::fetestexcept(FE_ALL_EXCEPT);
    o.rounding = std::fegetround();
    // Only the two mode bits are kept; the MXCSR exception flags are already covered by
    // fetestexcept.
    o.csr = _mm_getcsr() & 0x8040u;
  } else {
    o.trapped = true;
  }
  // Runs on both paths; after a trap the environment is whatever set_environment and the library
  // left.
  reset_environment();
  // Puts back whatever SIGFPE action was installed before this call.
  sigaction(SIGFPE, &previous, nullptr);
  return o;
}

// Every refusal runs under every caller, and each pair is reported separately by its label.
void expect_refused_everywhere(const std::vector<refusal>& refusals) {
  for (const refusal& r : refusals) {
    for (const caller& c : callers) {
      const outcome o = run_under(c, r.run);
      const std::string where = r.call + " for a " + c.name + " caller";
      // A trapped outcome has no exception or environment recorded, so the other checks would only
      // add noise.
      if (o.trapped) {
        ADD_FAILURE() << where << ": SIGFPE";
        continue;
      }
      EXPECT_TRUE(o.threw) << where << ": no exception";
      // Cast to int so that a mismatch prints as a number, next to the text that was thrown.
      EXPECT_EQ(int(o.type), int(r.type)) << where << ": " << o.what;
      EXPECT_EQ(o.what, r.message) << where;
      EXPECT_EQ(o.traps, c.traps) << where;
      // Flags must equal exactly what the caller had. The trapping caller starts with only
      // FE_INEXACT, so a flag the library raised and left behind fails here.
      EXPECT_EQ(o.flags, c.flags) << where;
      EXPECT_EQ(o.rounding, c.rounding) << where;
      EXPECT_EQ(o.csr, c.csr_bits) << where;
    }
  }
}

// Formats a double for labels only. value != value is true only for NaN; std::to_string prints six
// decimals, so 0.9 becomes "0.900000".
std::string text(double value) {
  if (value != value) return std::signbit(value) ? "-nan" : "nan";
  if (value == inf) return "inf";
  if (value == -inf) return "-inf";
  return std::to_string(value);
}

// ---- limit.hpp ----

// A refused (Nm, b, confidence, how) with its message.
struct limit_arguments {
  // Signed 64-bit, so both -1 and values above the 32-bit range reach check_count.
  std::int64_t Nm;
  double b;
  double confidence;
  arithmetic how;
  std::string message;
};

// Builds every refused (Nm, b, confidence) under both arithmetics, plus two cases refused only
// under one arithmetic or none.
std::vector<limit_arguments> refused_limit_arguments() {
  std::vector<limit_arguments> cases;
  for (const arithmetic how : {arithmetic::exact, arithmetic::legacy}) {
    for (const std::int64_t Nm : {std::int64_t(-1), int64_min}) {
      cases.push_back(
          {Nm, 1.0, 0.9, how, "effect_limit: Nm must not be negative, got " + std::to_string(Nm)});
    }
    // The expected message fixes max_Nm at 2147483647, the largest std::int32_t. Nm is narrowed to
    // that type on the legacy path.
    for (const std::int64_t Nm : {max_Nm + 1, int64_max}) {
      cases.push_back({Nm, 1.0, 0.9, how,
                       "effect_limit: Nm must not exceed 2147483647, got " + std::to_string(Nm)});
    }
    // Each text is the shortest round-trip form number_text must produce: "-nan" keeps the sign,
    // and -DBL_MAX prints with an explicit exponent sign.
    const struct {
      double value;
      const char* text;
    } bad_b[] = {{nan, "nan"},
                 {-nan, "-nan"},
                 {inf, "inf"},
                 {-inf, "-inf"},
                 {-0.5, "-0.5"},
                 {-tiny, "-5e-324"},
                 {-1.7976931348623157e308, "-1.7976931348623157e+308"}};
    for (const auto& b : bad_b) {
      cases.push_back(
          {3, b.value, 0.9, how,
           std::string("effect_limit: b must be finite and not negative, got ") + b.text});
    }
    // The edges of the open interval: 0, -0, 1 and 1.0000000000000002, the next double above 1,
    // all refused like NaN and the infinities.
    const struct {
      double value;
      const char* text;
    } bad_levels[] = {{nan, "nan"},       {-nan, "-nan"},
                      {inf, "inf"},       {-inf, "-inf"},
                      {0.0, "0"},         {-0.0, "-0"},
                      {1.0, "1"},         {1.0000000000000002, "1.0000000000000002"},
                      {-tiny, "-5e-324"}, {-0.5, "-0.5"},
                      {95.0, "95"}};
    for (const auto& level : bad_levels) {
      cases.push_back(
          {3, 1.0, level.value, how,
           std::string("effect_limit: confidence must lie strictly between 0 and 1, got ") +
               level.text});
    }
  }
  // 1e39 is above the largest float, about 3.4e38, so it is refused only in legacy arithmetic.
  // This case is added once, outside the loop over both arithmetics.
  cases.push_back({3, 1e39, 0.9, arithmetic::legacy,
                   "effect_limit: b must lie in the single-precision range in legacy arithmetic, "
                   "got 1e+39"});
  // An enumerator outside exact and legacy is refused with its integer value.
  cases.push_back({3, 1.0, 0.9, arithmetic(7), "effect_limit: how must be exact or legacy, got 7"});
  return cases;
}

TEST(LibraryTraps, EveryLimitEntryPointRefusesEveryBadArgumentQuietly) {
  std::vector<refusal> refusals;
  for (const limit_arguments& a : refused_limit_arguments()) {
    // The label joins the entry point's name with the arguments as text() renders them.
    const std::string request = "(" + std::to_string(a.Nm) + ", " + text(a.b) + ", " +
                                text(a.confidence) + ", " + std::to_string(int(a.how)) + ")";
    // Captures by reference, which holds because add is called only within this iteration; each
    // run closure copies a itself.
    const auto add = [&](const char* name, std::function<void()> run) {
      refusals.push_back({name + request, std::move(run), refused_as::invalid_argument, a.message});
    };
    add("upper_limit", [a] { upper_limit(a.Nm, a.b, a.confidence, a.how); });
    add("upper_limit_result", [a] { upper_limit_result(a.Nm, a.b, a.confidence, a.how); });
    // The bad level last, after a good one: the list is checked whole.
    add("upper_limits(pointer)", [a] {
      const double levels[] = {0.9, a.confidence};
      upper_limits(a.Nm, a.b, levels, 2, a.how);
    });
    add("upper_limits(vector)", [a] {
      upper_limits(a.Nm, a.b, std::vector<double>{0.9, a.confidence}, a.how);
    });
    // In the list form the bad level comes first, so the check cannot stop after a good one.
    add("upper_limits(list)", [a] { upper_limits(a.Nm, a.b, {a.confidence, 0.5}, a.how); });
    add("upper_limits(array)", [a] {
      const double levels[3] = {0.5, a.confidence, 0.9};
      upper_limits(a.Nm, a.b, levels, a.how);
    });
    // A batch keeps a request's refusal in its error; the request beside it
    // is answered.
    add("upper_limits_batch", [a] {
      // Two requests at two levels need four results, request i taking limits[2*i] and
      // limits[2*i+1]. A bad level is shared by both requests, so both are refused then, but only
      // errors[1] is rethrown. A bad arithmetic throws from upper_limits_batch itself, before any
      // request.
      const limit_request requests[] = {{5, 1.0}, {a.Nm, a.b}};
      const double levels[] = {0.9, a.confidence};
      limit_result limits[4];
      std::exception_ptr errors[2];
      upper_limits_batch(requests, 2, levels, 2, limits, errors, a.how);
      if (errors[1]) std::rethrow_exception(errors[1]);
    });
  }
  // The batch's own arguments.
  refusals.push_back({"upper_limits(null levels)", [] { upper_limits(3, 1.0, nullptr, 2); },
                      refused_as::invalid_argument,
                      "effect_limit: confidences must not be null when count is 2"});
  refusals.push_back(
      {"upper_limits_batch(null requests)",
       [] {
         const double levels[] = {0.9};
         limit_result limits[1];
         std::exception_ptr errors[1];
         // A null request list is refused before the levels are looked at.
         upper_limits_batch(nullptr, 1, levels, 1, limits, errors);
       },
       refused_as::invalid_argument,
       "effect_limit: requests, limits and errors must not be null when count is 1"});
  refusals.push_back({"upper_limits_batch(null levels)",
                      [] {
                        const limit_request requests[] = {{5, 1.0}};
                        limit_result limits[1];
                        std::exception_ptr errors[1];
                        // Valid requests but null levels: the level_count check comes after the
                        // request checks.
                        upper_limits_batch(requests, 1, nullptr, 1, limits, errors);
                      },
                      refused_as::invalid_argument,
                      "effect_limit: confidences must not be null when level_count is 1"});
  // Every case above runs under all three callers.
  expect_refused_everywhere(refusals);
}

// ---- analysis.hpp ----

// A refused measurement, or a refused background and efficiency alone.
struct analysis_arguments {
  // The refused measurement; for expected_limits only its b and eff are passed.
  measurement m;
  double confidence;
  refused_as type;
  std::string message;
  bool counts_Nm;  // refused for its Nm, which expected_limits does not take
};

// The exact message for a normal efficiency prior, shared by both its cases.
const std::string improper_normal =
    "effect_limit: a normal efficiency prior has no proper posterior: its density is positive "
    "at eff = 0, so under the flat signal prior the posterior falls as 1/s and cannot be "
    "normalised; use a gamma (eff_sd < eff) or lognormal efficiency prior";

// Builds the gamma refusal around eff and eff_sd as number_text renders them.
std::string improper_gamma(const char* eff, const char* eff_sd) {
  return std::string(
             "effect_limit: a gamma efficiency prior with eff_sd >= eff (shape <= 1) has no "
             "proper posterior: its density does not vanish at eff = 0, so under the flat signal "
             "prior the posterior cannot be normalised; got eff = ") +
         eff + ", eff_sd = " + eff_sd + "; use eff_sd < eff or a lognormal efficiency prior";
}

// Builds the refused measurements and levels. Each case records whether its refusal comes from Nm,
// since expected_limits never sees Nm.
std::vector<analysis_arguments> refused_analysis_arguments() {
  constexpr refused_as invalid = refused_as::invalid_argument;
  std::vector<analysis_arguments> cases;
  for (const std::int64_t Nm : {std::int64_t(-1), int64_min}) {
    cases.push_back({{Nm, 1.0},
                     0.9,
                     invalid,
                     "effect_limit: Nm must not be negative, got " + std::to_string(Nm),
                     true});
  }
  // One above max_analysis_Nm; the message is built from the constant rather than a literal.
  cases.push_back({{max_analysis_Nm + 1, 1.0},
                   0.9,
                   invalid,
                   "effect_limit: Nm must not exceed " + std::to_string(max_analysis_Nm) +
                       ", got " + std::to_string(max_analysis_Nm + 1),
                   true});
  // These six values are refused as b and as b_sd under every prior shape, and as eff_sd.
  const struct {
    double value;
    const char* text;
  } not_finite_or_negative[] = {{nan, "nan"},   {-nan, "-nan"}, {inf, "inf"},
                                {-inf, "-inf"}, {-1.0, "-1"},   {-tiny, "-5e-324"}};
  for (const auto& v : not_finite_or_negative) {
    for (const shape s : {shape::gamma, shape::normal, shape::lognormal}) {
      cases.push_back(
          {{3, uncertain{v.value, 1.0, s}},
           0.9,
           invalid,
           std::string("effect_limit: b must be finite and not negative, got ") + v.text,
           false});
      cases.push_back(
          {{3, uncertain{2.0, v.value, s}},
           0.9,
           invalid,
           std::string("effect_limit: b_sd must be finite and not negative, got ") + v.text,
           false});
    }
    // eff_sd is checked under the default shape of uncertain.
    cases.push_back(
        {{3, 1.0, uncertain{0.8, v.value}},
         0.9,
         invalid,
         std::string("effect_limit: eff_sd must be finite and not negative, got ") + v.text,
         false});
  }
  // Both zeros join the non-finite and negative values for tau and eff, which must be strictly
  // positive.
  const struct {
    double value;
    const char* text;
  } not_positive[] = {{nan, "nan"}, {-nan, "-nan"}, {inf, "inf"}, {-inf, "-inf"},
                      {0.0, "0"},   {-0.0, "-0"},   {-1.0, "-1"}, {-tiny, "-5e-324"}};
  for (const auto& v : not_positive) {
    cases.push_back({{3, sideband{4, v.value}},
                     0.9,
                     invalid,
                     std::string("effect_limit: tau must be finite and positive, got ") + v.text,
                     false});
    // The efficiency value is tested only under the gamma and lognormal shapes.
    for (const shape s : {shape::gamma, shape::lognormal}) {
      cases.push_back({{3, 1.0, uncertain{v.value, 0.1, s}},
                       0.9,
                       invalid,
                       std::string("effect_limit: eff must be finite and positive, got ") + v.text,
                       false});
    }
  }
  // Noff goes through the same count rule as Nm, with the same largest value.
  for (const std::int64_t Noff : {std::int64_t(-1), int64_min}) {
    cases.push_back({{3, sideband{Noff, 1.0}},
                     0.9,
                     invalid,
                     "effect_limit: Noff must not be negative, got " + std::to_string(Noff),
                     false});
  }
  cases.push_back({{3, sideband{max_analysis_Nm + 1, 1.0}},
                   0.9,
                   invalid,
                   "effect_limit: Noff must not exceed " + std::to_string(max_analysis_Nm) +
                       ", got " + std::to_string(max_analysis_Nm + 1),
                   false});
  // A zero background with a positive spread is refused under gamma and lognormal; the normal
  // shape is not in this case.
  for (const shape s : {shape::gamma, shape::lognormal}) {
    cases.push_back({{3, uncertain{0.0, 1.0, s}},
                     0.9,
                     invalid,
                     "effect_limit: b must be positive when b_sd is positive with a gamma or "
                     "lognormal prior, got 0",
                     false});
  }
  // Out-of-range shapes are refused with their integer value, for the background and for the
  // efficiency.
  cases.push_back({{3, uncertain{2.0, 1.0, shape(7)}},
                   0.9,
                   invalid,
                   "effect_limit: the background prior must be gamma, normal or lognormal, got 7",
                   false});
  cases.push_back({{3, 1.0, uncertain{0.8, 0.1, shape(-1)}},
                   0.9,
                   invalid,
                   "effect_limit: the efficiency prior must be gamma, normal or lognormal, got -1",
                   false});
  // A background source outside the named ones is refused without a value in the message.
  measurement unknown_source{3, 1.0};
  unknown_source.b.from = background::source(5);
  cases.push_back(
      {unknown_source, 0.9, invalid, "effect_limit: b must be an estimate or a sideband", false});
  // A normal efficiency prior is refused as domain_error whether its spread is 0.1 or 0.
  cases.push_back({{3, 1.0, uncertain{0.8, 0.1, shape::normal}},
                   0.9,
                   refused_as::domain_error,
                   improper_normal,
                   false});
  cases.push_back({{3, 1.0, uncertain{0.8, 0.0, shape::normal}},
                   0.9,
                   refused_as::domain_error,
                   improper_normal,
                   false});
  // eff_sd equal to eff is the gamma boundary the message names (shape <= 1).
  cases.push_back({{3, 1.0, uncertain{0.5, 0.5}},
                   0.9,
                   refused_as::domain_error,
                   improper_gamma("0.5", "0.5"),
                   false});
  // Extreme values in the gamma message: the smallest subnormal prints as 5e-324 and 1e300 as
  // 1e+300.
  cases.push_back({{3, 1.0, uncertain{tiny, 1e300}},
                   0.9,
                   refused_as::domain_error,
                   improper_gamma("5e-324", "1e+300"),
                   false});
  // Levels refused by the analysis entry points, with an uncertain background so that the check
  // runs on that path.
  const struct {
    double value;
    const char* text;
  } bad_levels[] = {{nan, "nan"}, {-nan, "-nan"}, {inf, "inf"}, {-inf, "-inf"},    {0.0, "0"},
                    {-0.0, "-0"}, {1.0, "1"},     {2.5, "2.5"}, {-tiny, "-5e-324"}};
  for (const auto& level : bad_levels) {
    cases.push_back(
        {{3, uncertain{1.2, 0.4}},
         level.value,
         invalid,
         std::string("effect_limit: confidence must lie strictly between 0 and 1, got ") +
             level.text,
         false});
  }
  return cases;
}

TEST(LibraryTraps, EveryAnalysisEntryPointRefusesEveryBadArgumentQuietly) {
  std::vector<refusal> refusals;
  for (const analysis_arguments& a : refused_analysis_arguments()) {
    // The label carries the message, since a measurement has no text form here.
    const std::string request = "(" + a.message + ")";
    refusals.push_back(
        {"upper_limit" + request, [a] { upper_limit(a.m, a.confidence); }, a.type, a.message});
    // credible_interval is tried under each interval kind, and each must give the same refusal.
    for (const interval kind : {interval::upper, interval::central, interval::shortest}) {
      refusals.push_back({"credible_interval" + request,
                          [a, kind] { credible_interval(a.m, a.confidence, kind); }, a.type,
                          a.message});
    }
    // Cases refused for their Nm are skipped for expected_limits, which takes no Nm.
    if (!a.counts_Nm) {
      refusals.push_back({"expected_limits" + request,
                          [a] { expected_limits(a.m.b, a.confidence, a.m.eff); }, a.type,
                          a.message});
    }
  }
  // Kinds just outside the enum on each side are refused with their integer value.
  for (const int kind : {3, -1}) {
    refusals.push_back(
        {"credible_interval(kind " + std::to_string(kind) + ")",
         [kind] {
           credible_interval(measurement{5, uncertain{1.2, 0.4}}, 0.9, interval(kind));
         },
         refused_as::invalid_argument,
         "effect_limit: kind must be upper, central or shortest, got " + std::to_string(kind)});
  }
  expect_refused_everywhere(refusals);
}

// The reproducer, alone: a NaN level with an uncertain background.
TEST(LibraryTraps, ANanLevelWithAnUncertainBackgroundRaisesNoSignal) {
  // callers[0] is the trapping caller, where a NaN reaching an ordered comparison would raise
  // SIGFPE.
  const outcome o = run_under(callers[0], [] {
    upper_limit(measurement{5, background(uncertain{1.2, 0.4})}, nan);
  });
  EXPECT_FALSE(o.trapped);
  EXPECT_EQ(o.what, "effect_limit: confidence must lie strictly between 0 and 1, got nan");
  // Only the caller's own FE_INEXACT remains raised, so the call left no flag of its own.
  EXPECT_EQ(o.flags, FE_INEXACT);
}

}  // namespace
}  // namespace effect_limit
