// The command line's options, parsed with CLI11 from one table that also
// writes --help, and checked before anything is answered: every usage error
// is found here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_line/analysis_options.hpp"
#include "command_line/column_table.hpp"
#include "command_line/confidence_list.hpp"
#include "command_line/field_split.hpp"
#include "command_line/result_writer.hpp"
#include "effect-limit/limit.hpp"

namespace command_line {

/// The most threads -j allows.
inline constexpr unsigned max_threads = 256;

/// What the options ask for.
struct options {
  std::vector<confidence_level> levels;                            ///< --cl, or the default levels
  output_format format = output_format::table;                     ///< --format
  effect_limit::arithmetic how = effect_limit::arithmetic::exact;  ///< --legacy or not
  int digits = default_digits;                                     ///< --digits
  bool wide = false;                                               ///< --wide
  bool decimal_comma = false;                                      ///< --decimal-comma
  /// --progress (on), --no-progress (off), or neither: on when standard
  /// error is a terminal and the run lasts.
  std::optional<bool> progress;
  std::optional<delimiter> forced_delimiter;      ///< --delimiter
  column_names columns = default_column_names();  ///< --column
  analysis_options analysis;                      ///< --b-sd, --eff, --interval, --expected, ...
  unsigned threads = 1;                           ///< -j: the threads that answer requests
  std::vector<std::string> inputs;                ///< -i files in order; none when values are given
  std::vector<std::string>
      values;  ///< the request values given as arguments: NM B pairs (B alone with --expected)
};

/// The outcome of reading the arguments.
struct parsed_options {
  /// What to do next.
  enum class action {
    run,          ///< answer requests as `settings` say
    print,        ///< write `text` (--help, --version) on standard output; status 0
    usage_error,  ///< report `text` as a usage error; status 2
  };
  action what = action::run;  ///< what to do next
  options settings;           ///< the options, for action::run
  std::string text;           ///< the text to print, or the usage error
};

/// Reads `argv[1..argc-1]`.  With neither values nor -i, the input is "-".
parsed_options parse_options(int argc, const char* const* argv);

}  // namespace command_line
