// The confidence levels of --cl: a comma-separated list of fractions (0.95)
// or percentages (95%), each strictly between 0 and 1, in any decimal
// spelling (1e-6, 5E-2, 1e-4%, +0.9); no "inf", "nan" or hexadecimal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace command_line {

/// The levels used when --cl is not given.
inline constexpr std::string_view default_confidence_list = "68.27%,90%,95.45%";

/// One confidence level.
struct confidence_level {
  double value = 0.0;  ///< the fraction, the double nearest the decimal written ("95%": 0.95)
  std::string label;   ///< as a percentage with no superfluous zeros: "95%", "68.27%"
};

/// The levels of a list, or an error message (quoting the text) when `error` is not empty.
struct confidence_list {
  std::vector<confidence_level> levels;  ///< in the order written
  std::string error;                     ///< what is wrong, quoting the text; empty when none
};

/// Reads a list; blanks around each level are allowed.
confidence_list read_confidence_list(std::string_view text);

}  // namespace command_line
