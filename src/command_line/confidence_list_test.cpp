/*
 * Checks read_confidence_list against exact doubles and labels: the default list, many spellings
 * that must give the same level, and bad lists that must each give one exact message and no
 * levels.
 */
#include "command_line/confidence_list.hpp"

#include <gtest/gtest.h>

namespace command_line {
namespace {

TEST(ConfidenceList, DefaultLevels) {
  const confidence_list list = read_confidence_list(default_confidence_list);
  ASSERT_EQ(list.error, "");
  ASSERT_EQ(list.levels.size(), 3u);
  // EXPECT_EQ on doubles is exact, so the parse must give the very double a literal of the same
  // decimal gives.
  EXPECT_EQ(list.levels[0].value, 0.6827);
  EXPECT_EQ(list.levels[0].label, "68.27%");
  EXPECT_EQ(list.levels[1].value, 0.9);
  EXPECT_EQ(list.levels[1].label, "90%");
  EXPECT_EQ(list.levels[2].value, 0.9545);
  EXPECT_EQ(list.levels[2].label, "95.45%");
}

// Each case pairs a spelling with the value and label it must give. For example, "1e-4%" shifts by
// -4 and then by -2 more to 0.000001, and its label is shifted by -4 alone to "0.0001%".
TEST(ConfidenceList, FractionAndPercentFormsGiveTheSameLevel) {
  // The value is the double nearest the decimal written: a percentage is
  // shifted as text, never divided by 100 in binary.
  const struct {
    const char* text;
    double value;
    const char* label;
  } cases[] = {
      {"0.95", 0.95, "95%"},
      {"95%", 0.95, "95%"},
      {" 95.0% ", 0.95, "95%"},
      {".95", 0.95, "95%"},
      {"0.6827", 0.6827, "68.27%"},
      {"068.270%", 0.6827, "68.27%"},
      {"5%", 0.05, "5%"},
      {"0.05", 0.05, "5%"},
      {"0.001%", 0.00001, "0.001%"},
      {"0.00001", 0.00001, "0.001%"},
      {"99.999%", 0.99999, "99.999%"},
      {"0.1234567890123", 0.1234567890123, "12.34567890123%"},
      {"1.%", 0.01, "1%"},
      // Any decimal spelling, as other programs write numbers.
      {"1e-06", 0.000001, "0.0001%"},
      {"5E-2", 0.05, "5%"},
      {"1e-4%", 0.000001, "0.0001%"},
      {"9.5e1%", 0.95, "95%"},
      {"+0.9", 0.9, "90%"},
      {"0.00000000000000000000000000000000000000000000001e46", 0.1, "10%"},
  };
  for (const auto& c : cases) {
    const confidence_list list = read_confidence_list(c.text);
    // ASSERT stops a case whose list failed before its levels are indexed; streaming the text
    // names the case that failed.
    ASSERT_EQ(list.error, "") << c.text;
    ASSERT_EQ(list.levels.size(), 1u) << c.text;
    EXPECT_EQ(list.levels[0].value, c.value) << c.text;
    EXPECT_EQ(list.levels[0].label, c.label) << c.text;
  }
}

// Messages quote the item at fault, or the whole text for an empty level. "0,95" shows that a
// comma always separates levels and is never a decimal comma. "0.99999999999999999999" fails
// because it rounds to 1.0.
TEST(ConfidenceList, BadListsGiveTheExactMessage) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "empty level in ''"},
      {"90%,,95%", "empty level in '90%,,95%'"},
      {"90%,", "empty level in '90%,'"},
      {"100%", "'100%' is not between 0 and 1 (exclusive)"},
      {"0", "'0' is not between 0 and 1 (exclusive)"},
      {"0%", "'0%' is not between 0 and 1 (exclusive)"},
      {"1", "'1' is not between 0 and 1 (exclusive)"},
      {"0.99999999999999999999", "'0.99999999999999999999' is not between 0 and 1 (exclusive)"},
      {"95", "'95' is not between 0 and 1 (exclusive); a percentage is written '95%'"},
      {"150%", "'150%' is not between 0 and 1 (exclusive)"},
      {"-0.5", "'-0.5' is not between 0 and 1 (exclusive)"},
      {"1e0", "'1e0' is not between 0 and 1 (exclusive)"},
      {"1e-400", "'1e-400' is out of range"},
      {"1e-330", "'1e-330' is out of range"},
      {"1e99999999999", "'1e99999999999' is out of range"},
      {"inf", "'inf' is not a fraction (0.95) or a percentage (95%)"},
      {"0x1p-1", "'0x1p-1' is not a fraction (0.95) or a percentage (95%)"},
      {"ninety", "'ninety' is not a fraction (0.95) or a percentage (95%)"},
      {"95 %", "'95 %' is not a fraction (0.95) or a percentage (95%)"},
      {"95%%", "'95%%' is not a fraction (0.95) or a percentage (95%)"},
      {"0.9,nan", "'nan' is not a fraction (0.95) or a percentage (95%)"},
      {"0,95", "'0' is not between 0 and 1 (exclusive)"},
  };
  for (const auto& c : cases) {
    const confidence_list list = read_confidence_list(c.text);
    EXPECT_EQ(list.error, c.error) << c.text;
    // A failed list keeps none of the levels read before the bad item, as "0.9,nan" shows.
    EXPECT_TRUE(list.levels.empty()) << c.text;
  }
}

}  // namespace
}  // namespace command_line
