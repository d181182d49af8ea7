#include "console/real_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace console {
namespace {

std::string text_of(std::uint32_t bits) {
  const formatted_real text = format_free_real(std::bit_cast<float>(bits));
  return std::string(text.bytes, text.length);
}

std::uint32_t bits_of(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

struct text_case {
  std::uint32_t bits;
  const char* text;
};

void expect_texts(const text_case* begin, const text_case* end) {
  for (const text_case* c = begin; c != end; ++c) {
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "%08X", static_cast<unsigned>(c->bits));
    EXPECT_EQ(text_of(c->bits), c->text) << "pattern " << pattern;
  }
}

// The published examples: value (as its exact bit pattern), text, and the
// blanks the 15-column field puts before the text.
TEST(FormatFreeReal, PublishedExamples) {
  struct row {
    std::uint32_t bits;
    const char* text;
    int blanks;
  };
  const row rows[] = {
      {0x00000000u, "0.000000E+00", 3},     // 0.0
      {0x80000000u, "0.000000E+00", 3},     // -0.0
      {0x3F800000u, "1.000000", 7},         // 1.0
      {0xBF800000u, "-1.000000", 6},        // -1.0
      {0x3F000000u, "5.000000E-01", 3},     // 0.5
      {0x3DCCCCCDu, "1.000000E-01", 3},     // 0.100000001490116...
      {0x41200000u, "10.000000", 6},        // 10.0
      {0x42F6E979u, "123.456000", 5},       // 123.456001281738...
      {0x3F92EEA2u, "1.147907", 7},         // 1.14790749549866...
      {0x4996B438u, "1234567.000000", 1},   // 1234567.0
      {0xC996B438u, "-1234567.000000", 0},  // -1234567.0
      {0x4996B43Cu, "1234568.000000", 1},   // 1234567.5
      {0x4B18967Fu, "9999999.000000", 1},   // 9999999.0
      {0x4B189680u, "1.000000E+07", 3},     // 10000000.0
      {0x4B3C614Eu, "1.234568E+07", 3},     // 12345678.0
      {0x3F7FFFFFu, "9.999999E-01", 3},     // 0.99999994
      {0x3727C5ACu, "1.000000E-05", 3},     // 9.99999974737875...E-6
      {0xB727C5ACu, "-1.000000E-05", 2},    // -1.0E-5
      {0x3D3A5E35u, "4.550000E-02", 3},     // 0.0454999990761280...
      {0x1AF1C900u, "1.000000E-22", 3},     // 9.99999968265522...E-23
      {0x7F7FFFFFu, "3.402823E+38", 3},     // largest finite value
      {0x00000001u, "1.401298E-45", 3},     // smallest, 1.40129846432481...E-45
      {0x7F800000u, "1#INF........", 2},    // +infinity
      {0xFF800000u, "1#INF........", 2},    // -infinity
      {0xFFC00000u, "1#IND........", 2},    // the processor's default NaN
      {0x7FC00000u, "1#QNAN.......", 2},    // another quiet NaN
  };
  for (const row& r : rows) {
    const std::string text = text_of(r.bits);
    EXPECT_EQ(text, r.text) << std::hex << r.bits;
    EXPECT_EQ(real_field_width - static_cast<int>(text.size()), r.blanks) << std::hex << r.bits;
  }
}

// Ties on the 8th digit go up, also when the 7th digit is even.
TEST(FormatFreeReal, RoundsHalfUpNotToEven) {
  ASSERT_EQ(bits_of(1234566.5f), 0x4996B434u);
  const text_case cases[] = {
      {0x4996B434u, "1234567.000000"},   // 1234566.5
      {0xC996B434u, "-1234567.000000"},  // -1234566.5
      {0x4996B43Cu, "1234568.000000"},   // 1234567.5
      {bits_of(2.5f), "2.500000"},
      {bits_of(0.125f), "1.250000E-01"},
      {bits_of(1.2345665e7f), "1.234567E+07"},  // 12345665 exactly
      {bits_of(1.2345685e7f), "1.234569E+07"},  // 12345685 exactly
  };
  expect_texts(std::begin(cases), std::end(cases));
}

// A 7-digit carry into a new leading digit raises the exponent but keeps the
// exponent form chosen from the unrounded exponent.
TEST(FormatFreeReal, CarryIntoNewLeadingDigitKeepsExponentForm) {
  const text_case cases[] = {
      {0x3727C5ACu, "1.000000E-05"},   // 9.99999974737875...E-6
      {0x1AF1C900u, "1.000000E-22"},   // 9.99999968265522...E-23
      {0x51BA43B7u, "1.000000E+11"},   // 99999997952
      {0xD1BA43B7u, "-1.000000E+11"},  // -99999997952
  };
  expect_texts(std::begin(cases), std::end(cases));
}

TEST(FormatFreeReal, SubnormalsUseTheirExactExpansion) {
  const text_case cases[] = {
      {0x00000001u, "1.401298E-45"},   // 1.40129846432481...E-45
      {0x80000001u, "-1.401298E-45"},  //
      {0x00000002u, "2.802597E-45"},   // 2.80259692864963...E-45
      {0x00000003u, "4.203895E-45"},   // 4.20389539297445...E-45
      {0x007FFFFFu, "1.175494E-38"},   // largest subnormal, 1.17549421069244...E-38
      {0x00800000u, "1.175494E-38"},   // smallest normal, 1.17549435082228...E-38
  };
  expect_texts(std::begin(cases), std::end(cases));
}

TEST(FormatFreeReal, LargestFiniteValues) {
  const text_case cases[] = {
      {0x7F7FFFFFu, "3.402823E+38"},   // 340282346638528859811704183484516925440
      {0xFF7FFFFFu, "-3.402823E+38"},  //
      {0x7F7FFFFEu, "3.402823E+38"},   // 340282326356119256160033759537265639424
  };
  expect_texts(std::begin(cases), std::end(cases));
}

TEST(FormatFreeReal, FixedFormEndsBelowTenMillion) {
  const text_case cases[] = {
      {0x4B18967Fu, "9999999.000000"},   // 9999999
      {0xCB18967Fu, "-9999999.000000"},  // -9999999
      {0x4B189680u, "1.000000E+07"},     // 10000000
      {0x4B189681u, "1.000000E+07"},     // 10000001
      {0x4B18967Eu, "9999998.000000"},   // 9999998
  };
  expect_texts(std::begin(cases), std::end(cases));
}

TEST(FormatFreeReal, FixedFormStartsAtOne) {
  const text_case cases[] = {
      {0x3F7FFFFFu, "9.999999E-01"},  // 0.99999994039535...
      {0x3F800000u, "1.000000"},      // 1
      {0x3F800001u, "1.000000"},      // 1.00000011920928...
      {0xBF7FFFFFu, "-9.999999E-01"},
  };
  expect_texts(std::begin(cases), std::end(cases));
}

// Fixed form keeps 7 significant digits and pads the 6 fraction digits with
// zeros: the text grows with the integer part, from 8 to 14 bytes.
TEST(FormatFreeReal, FixedFormPadsFractionWithZeros) {
  const text_case cases[] = {
      {bits_of(1.5f), "1.500000"},
      {bits_of(99.125f), "99.125000"},
      {bits_of(4096.0f), "4096.000000"},
      {bits_of(65536.5f), "65536.500000"},
      {bits_of(654321.25f), "654321.300000"},  // 8 digits, the last a 5
      {bits_of(8388607.5f), "8388608.000000"},
  };
  expect_texts(std::begin(cases), std::end(cases));
}

// Infinities and NaNs are classified from the bit pattern; signaling NaNs,
// which the running system never lets through unwidened, give the quiet text.
TEST(FormatFreeReal, SpecialTextsCarryNoSign) {
  const text_case cases[] = {
      {0x7F800000u, "1#INF........"}, {0xFF800000u, "1#INF........"},
      {0xFFC00000u, "1#IND........"}, {0x7FC00000u, "1#QNAN......."},
      {0xFFC00001u, "1#QNAN......."}, {0xFFFFFFFFu, "1#QNAN......."},
      {0x7FFFFFFFu, "1#QNAN......."}, {0x7F800001u, "1#QNAN......."},
      {0xFF800001u, "1#QNAN......."}, {0xFFA00000u, "1#QNAN......."},
  };
  expect_texts(std::begin(cases), std::end(cases));
}

// An independent reference: glibc prints the exact decimal expansion of a
// double given enough digits; the roundings are then done in integers.
// With fewer digits than the expansion, the printed digits are correctly
// rounded, which changes the first 18 only by a carry that leaves zeros in
// all later printed positions; such texts are printed again in full.
std::string reference_text(float value, int printed_digits) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const double wide = double(value);
  if (std::isinf(wide)) return "1#INF........";
  if (std::isnan(wide)) return bits == 0xFFC00000u ? "1#IND........" : "1#QNAN.......";
  if (wide == 0.0) return "0.000000E+00";

  char printed[160];
  std::snprintf(printed, sizeof printed, "%.*e", printed_digits - 1, std::fabs(wide));
  bool later_all_zero = true;
  for (int i = 19; i <= printed_digits; ++i) later_all_zero = later_all_zero && printed[i] == '0';
  if (later_all_zero && printed_digits < 121) return reference_text(value, 121);

  // printed: "d.ddd...de+XX"; the first 18 digits are printed[0] and printed[2..18].
  std::uint64_t first18 = std::uint64_t(printed[0] - '0');
  for (int i = 2; i <= 18; ++i) first18 = first18 * 10 + std::uint64_t(printed[i] - '0');
  int p = std::atoi(printed + printed_digits + 2) + 1;  // magnitude = 0.D × 10^p

  constexpr std::uint64_t ten17 = 100000000000000000ull;
  std::uint64_t d17 = (first18 + 5) / 10;
  if (d17 == ten17) {
    d17 = ten17 / 10;
    ++p;
  }
  const bool fixed_form = p >= 1 && p <= 7;
  constexpr std::uint64_t ten10 = 10000000000ull;
  std::uint64_t d7 = (d17 + ten10 / 2) / ten10;
  if (d7 == 10000000u) {
    d7 = 1000000u;
    ++p;
  }

  std::string text = (bits >> 31) != 0 ? "-" : "";
  char digits[32];
  if (fixed_form) {
    std::snprintf(digits, sizeof digits, "%07llu", static_cast<unsigned long long>(d7));
    std::string all(digits);
    all.resize(static_cast<std::size_t>(p) + 6, '0');
    text +=
        all.substr(0, static_cast<std::size_t>(p)) + "." + all.substr(static_cast<std::size_t>(p));
  } else {
    std::snprintf(digits, sizeof digits, "%c.%06lluE%+03d", char('0' + d7 / 1000000),
                  static_cast<unsigned long long>(d7 % 1000000), p - 1);
    text += digits;
  }
  return text;
}

// Compares the texts of the patterns first, first + step, ... up to 2^32 - 1.
void expect_reference_texts(std::uint64_t first, std::uint64_t step, int printed_digits) {
  int mismatches = 0;
  for (std::uint64_t b = first; b <= 0xFFFFFFFFull; b += step) {
    const auto bits = static_cast<std::uint32_t>(b);
    const std::string expected = reference_text(std::bit_cast<float>(bits), printed_digits);
    const std::string actual = text_of(bits);
    if (actual != expected && ++mismatches <= 10) {
      ADD_FAILURE() << std::hex << "pattern " << bits << ": " << actual << " expected " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(FormatFreeReal, SampledPatternsMatchExactExpansion) {
  expect_reference_texts(0, 4099, 121);
}

// Every one of the 2^32 patterns; takes about an hour of CPU time, so it runs only
// when EFFECT_LIMIT_EVERY_REAL_PATTERN is set.
TEST(FormatFreeReal, EveryPatternMatchesExactExpansion) {
  if (std::getenv("EFFECT_LIMIT_EVERY_REAL_PATTERN") == nullptr) {
    GTEST_SKIP() << "set EFFECT_LIMIT_EVERY_REAL_PATTERN to check all 2^32 patterns";
  }
  expect_reference_texts(0, 1, 26);
}

}  // namespace
}  // namespace console
