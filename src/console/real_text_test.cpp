#include "console/real_text.hpp"

#include <fenv.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/number_text_test_support.hpp"
#include "runtime/floating_point.hpp"
#include "support/child_process.hpp"
#include "support/report_texts.hpp"

namespace console {
namespace {

using number_text_testing::bytes;
using test_support::read_error_report;

struct real_case {
  std::string text;
  std::uint32_t expected_bits;  // the single-precision pattern
};

struct error_case {
  std::string text;
  int error;
};

std::uint32_t bits_of(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

void expect_real(const real_case& c) {
  const real_text_outcome outcome = convert_real_text(bytes(c.text), c.text.size());
  EXPECT_EQ(outcome.error, 0) << c.text;
  EXPECT_EQ(bits_of(outcome.value), c.expected_bits) << c.text << " gave " << outcome.value;
}

TEST(RealText, AcceptedFormsGiveTheirValue) {
  const real_case cases[] = {
      {"3", 0x40400000},
      {"+3", 0x40400000},
      {"-3", 0xC0400000},
      {".5", 0x3F000000},
      {"+.5", 0x3F000000},
      {"-.5", 0xBF000000},
      {"5.", 0x40A00000},
      {"0.1", 0x3DCCCCCD},
      {"-0.1", 0xBDCCCCCD},
      {"1d2", 0x42C80000},
      {"1D2", 0x42C80000},
      {"1E2", 0x42C80000},
      {"1e2", 0x42C80000},
      {"1e+2", 0x42C80000},
      {"1+2", 0x42C80000},
      {"1.e2", 0x42C80000},
      {".01e4", 0x42C80000},
      {"1.5+3", 0x44BB8000},
      {"2-3", 0x3B03126F},
      {"2e-3", 0x3B03126F},
      {"2.0D-03", 0x3B03126F},
      {"123456789.0e-3", 0x47F12065},
      {"1e0000000000000000000000000000000000000004", 0x461C4000},
      {"0000000000000000000000000000000000000001.5", 0x3FC00000},
      {"0.00000000000000000000000000000000000001", 0x006CE3EE},
      {"1e38", 0x7E967699},
  };
  for (const real_case& c : cases) expect_real(c);
}

TEST(RealText, ZerosKeepTheirSign) {
  const real_case cases[] = {
      {"0", 0x00000000},       {"-0", 0x80000000},      {"+0", 0x00000000},
      {"-0.0e-5", 0x80000000}, {"0e99999", 0x00000000}, {"-.000", 0x80000000},
      {"000.000", 0x00000000},
  };
  for (const real_case& c : cases) expect_real(c);
}

TEST(RealText, SinglePrecisionRoundsToNearestEven) {
  const real_case cases[] = {
      {"16777217", 0x4B800000},  // halfway: to the even neighbour below
      {"16777219", 0x4B800002},  // halfway: to the even neighbour above
      {"16777217.000001", 0x4B800001},
  };
  for (const real_case& c : cases) expect_real(c);
}

TEST(RealText, TinyValuesBecomeSubnormalOrZeroWithoutError) {
  const real_case cases[] = {
      {"1e-40", 0x000116C2},
      {"1.1754942e-38", 0x007FFFFF},
      {"1.17549435e-38", 0x00800000},
      {"1.4e-45", 0x00000001},
      {"7.1e-46", 0x00000001},
      {"7e-46", 0x00000000},
      // Exactly half the smallest subnormal, and three halves: ties to even.
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319"
       "094181060791015625E-46",
       0x00000000},
      {"2.1019476964872256063855943749348741969203929128147736576356024258346866240287909022299"
       "57282543182373046875E-45",
       0x00000002},
      {"-1e-40", 0x800116C2},
      {"1e-320", 0x00000000},  // subnormal in double precision
      {"4.9e-324", 0x00000000},
      {"1e-400", 0x00000000},
      {"-1e-400", 0x80000000},
      {"1e-5200", 0x00000000},
      {"1e-5201", 0x00000000},
      {"1e-99999999999999999999999999", 0x00000000},
      {"-1e-99999999999999999999999999", 0x80000000},
  };
  for (const real_case& c : cases) expect_real(c);
}

TEST(RealText, LimitIsOneDoubleStepAboveTheLargestSingle) {
  // Accepted up to the double nearest 3.402823466385289e38; all of these
  // round to the largest single.
  const real_case cases[] = {
      {"3.402823466385289e38", 0x7F7FFFFF},
      {"-3.402823466385289e38", 0xFF7FFFFF},
      {"3.4028234663852886e38", 0x7F7FFFFF},
      {"340282346638528859811704183484516925440", 0x7F7FFFFF},
      // Above the limit's decimal, but still nearest to the limit double.
      {"3.40282346638528897590636046441678635009e38", 0x7F7FFFFF},
      {"3.4028234e38", 0x7F7FFFFF},
  };
  for (const real_case& c : cases) expect_real(c);
}

TEST(RealText, TwentyFifthDigitRoundsTheTwentyFourthHalfUp) {
  const real_case cases[] = {
      // Just below the double halfway between 1 + 2^-24 (a single-precision
      // tie) and the double above it.  Rounding the 24 digits up carries the
      // value past that halfway, so the single rounds up, where correct
      // rounding of the full text would give the even 1.0.
      {"1.000000059604644886412925", 0x3F800001},
      // A 25th digit below 5 leaves the 24 digits alone, and the digits after
      // it do not count: the value stays below the double halfway point.
      {"1.000000178813934215149574999999999999", 0x3F800001},
      // The rounding carries through the trailing nines.
      {"3.726290165317891064889999e-9", 0x318008CC},
      // All 24 digits nines: the carry makes a new leading digit.
      {"0.000999999999999999999999995e3", 0x3F800000},
      {"99999999999999999999999950", 0x6AA56FA6},
      // Digits after the 25th are dropped but those before the point keep
      // their place.
      {"12345678901234567890123456789", 0x6E1F906D},
      {"12345678901234567890123450000.999", 0x6E1F906D},
      {"1" + std::string(38, '0'), 0x7E967699},
  };
  for (const real_case& c : cases) expect_real(c);
}

const std::vector<error_case>& real_errors() {
  static const std::vector<error_case> cases = {
      {"", 6103},
      {"+", 6103},
      {"-", 6103},
      {".", 6103},
      {"+.", 6103},
      {"-.e5", 6103},
      {"1.5e", 6103},
      {"1.5e+", 6103},
      {"1.5+", 6103},
      {"1.5d-", 6103},
      {"e5", 6103},
      {"E5", 6103},
      {"d5", 6103},
      {"INF", 6103},
      {"inf", 6103},
      {"-Infinity", 6103},
      {"NaN", 6103},
      {"abc", 6103},
      {"1..5", 6103},
      {"1.5.", 6103},
      {"1e5e", 6103},
      {"1e5.0", 6103},
      {"1e+-5", 6103},
      {"1+5+5", 6103},
      {"--1", 6103},
      {"+-1", 6103},
      {"1 ", 6103},
      {" 1", 6103},
      {"1,5", 6103},
      {"0x10", 6103},
      {"#FF", 6103},
      {"1f", 6103},
      {std::string("1\0", 2), 6103},
      {std::string("1\x1A", 2), 6103},
      {"1e309", 6102},
      {"1.8e308", 6102},
      {"-1.8e308", 6102},
      {"1e400", 6102},
      {"-1e400", 6102},
      {"1e5200", 6102},
      {"1e5201", 6102},
      {"0.001e5203", 6102},
      {"1e99999999999999999999999999", 6102},
      {"1.7976931348623157e308", 6104},
      {"1e39", 6104},
      {"-1e39", 6104},
      {"3.4028236e38", 6104},
      // The eight-digit form of the largest single is some 10^30 above the
      // limit double.
      {"3.4028235e38", 6104},
      {"-3.4028235e38", 6104},
      {"3.40282346638529e38", 6104},
      {std::string("1").append(40, '0'), 6104},
  };
  return cases;
}

TEST(RealText, RejectedTextsGiveTheirErrorNumber) {
  for (const error_case& c : real_errors()) {
    const real_text_outcome outcome = convert_real_text(bytes(c.text), c.text.size());
    EXPECT_EQ(outcome.error, c.error) << c.text;
  }
}

TEST(RealText, RejectedTextsEndTheProcessWithAReadReport) {
  for (const error_case& c : real_errors()) {
    const test_support::child_result result =
        test_support::run_in_child([&] { parse_real_text(bytes(c.text), c.text.size()); });
    EXPECT_EQ(result.err, read_error_report(c.error)) << c.text;
    EXPECT_EQ(result.out, "") << c.text;
    EXPECT_EQ(result.exit_status, 1) << c.text;
  }
}

TEST(RealText, TrappedRunReportsRangeErrorsNotFloatingPointFaults) {
  // While the program runs, overflow, invalid and divide-by-zero trap; the
  // conversion must neither trip them nor leave a flag or a changed trap
  // setting behind.
  for (const char* text : {"1e309", "1e400", "1e39"}) {
    const std::string value = text;
    const test_support::child_result result = test_support::run_in_child([&] {
      runtime::floating_point_setup();
      parse_real_text(bytes(value), value.size());
    });
    const int expected = value == "1e39" ? 6104 : 6102;
    EXPECT_EQ(result.err, read_error_report(expected)) << value;
    EXPECT_EQ(result.exit_status, 1) << value;
  }
  const test_support::child_result result = test_support::run_in_child([] {
    runtime::floating_point_setup();
    for (const char* text :
         {"1e-400", "1e-40", "3.402823466385289e38", "-3.402823466385289e38", "0.1"}) {
      const std::string value = text;
      const float converted = parse_real_text(bytes(value), value.size());
      std::printf("%08X %d %d\n", bits_of(converted), fetestexcept(FE_ALL_EXCEPT) != 0,
                  fegetexcept() == (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
    }
    std::fflush(stdout);
  });
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out,
            "00000000 0 1\n"
            "000116C2 0 1\n"
            "7F7FFFFF 0 1\n"
            "FF7FFFFF 0 1\n"
            "3DCCCCCD 0 1\n");
}

TEST(RealText, ReadsOnlyTheGivenLength) {
  const std::string buffer = "1.5e3x";
  expect_real({buffer.substr(0, 3), 0x3FC00000});
  EXPECT_EQ(bits_of(convert_real_text(bytes(buffer), 3).value), 0x3FC00000u);
  EXPECT_EQ(convert_real_text(bytes(buffer), 3).error, 0);
  EXPECT_EQ(convert_real_text(bytes(buffer), 4).error, 6103);  // "1.5e"
  EXPECT_EQ(convert_real_text(bytes(buffer), 0).error, 6103);
}

TEST(RealText, TextsOfTheWholeValueBufferAndLonger) {
  // 260 bytes, the most the scanner hands over: 255 digits shifted back.
  const std::string full = "1" + std::string(254, '0') + "e-250";
  ASSERT_EQ(full.size(), 260u);
  expect_real({full, 0x461C4000});
  // Longer texts are converted by the same rules; every digit before the
  // point counts and every leading zero after it too.
  expect_real({"0." + std::string(1000, '0') + "1e1001", 0x3F800000});
  expect_real({"0." + std::string(6000, '0') + "1e6001", 0x3F800000});
  expect_real({"1" + std::string(6000, '0') + "e-6000", 0x3F800000});
  expect_real({"1" + std::string(6000, '0') + "e-99999", 0x00000000});
  // Exactly as long as its digits, with nothing after them in memory.
  const std::vector<unsigned char> nines_300(300, '9');
  EXPECT_EQ(convert_real_text(nines_300.data(), nines_300.size()).error, 6104);
  const std::vector<unsigned char> nines_400(400, '9');
  EXPECT_EQ(convert_real_text(nines_400.data(), nines_400.size()).error, 6102);
}

}  // namespace
}  // namespace console
