// The text of the answers for a real analysis, in the formats of
// result_writer.hpp, with the values that define each request:
//   Nm (not for expected limits), b, then b_sd when a background
//   uncertainty is in use, Noff and tau when sidebands are, eff and eff_sd
//   when an efficiency is;
// then per level the upper limit ("limit"), or the interval ("lower",
// "upper"); for expected limits a row per band, "band" (-2 .. 2) with the
// count "Nm" at the band's quantile and its "limit".  csv and json have a
// line per request and level (and band), --wide a line per request (and
// band) with the levels' columns "limit_90%", "lower_90%", "upper_90%"; the
// table a row per request (and band), a column per level ("lower 90%" and
// "upper 90%" for intervals).  A request not answered keeps its lines, its
// message in "error", as in today's output.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/analysis_model.hpp"
#include "command_line/analysis_options.hpp"
#include "command_line/confidence_list.hpp"
#include "command_line/result_writer.hpp"
#include "effect-limit/analysis.hpp"

namespace command_line {

/// The optional groups of columns that define a request.
struct shown_columns {
  bool b_sd = false;      ///< b_sd: a background uncertainty is in use
  bool sideband = false;  ///< Noff and tau: sidebands are in use
  bool eff = false;       ///< eff and eff_sd: an efficiency is in use

  /// Whether every group of `other` is in this one.
  bool holds(const shown_columns& other) const {
    return (b_sd || !other.b_sd) && (sideband || !other.sideband) && (eff || !other.eff);
  }
};

/// One request's answer, a value per level in order.
struct analysis_answer {
  std::vector<effect_limit::credible_range> ranges;  ///< limits ({0, limit}) or intervals
  std::vector<std::array<effect_limit::expected_limit, 5>> bands;  ///< expected limits
};

/// Writes answers for a real analysis in one format for one list of levels.
class analysis_writer {
 public:
  /// `digits` (1..max_digits) is used by the table only; `wide` by csv and
  /// json; `style` by csv.
  analysis_writer(output_format format, std::vector<confidence_level> levels, int digits, bool wide,
                  const analysis_options& options, csv_style style = {});

  /// Sets the groups of columns shown, before header().
  void show(const shown_columns& columns) { shown_ = columns; }
  /// The groups of columns shown.
  const shown_columns& shown() const { return shown_; }

  /// The names of the output's own columns, which a carried column may not take.
  std::vector<std::string> own_columns() const;

  /// Sets the names of the carried columns, before header().
  void carry(std::vector<std::string> names) { carried_names_ = std::move(names); }

  /// The header line (table, csv); nothing for JSON Lines.
  std::string header() const;

  /// Appends the lines answering `r`.
  void append_rows(std::string& out, const analysis_request& r, const analysis_answer& answer,
                   const carried_fields& carried = {}) const;

  /// Appends the lines of a request not answered: its values `r`, `message`.
  void append_error_rows(std::string& out, const analysis_request& r, std::string_view message,
                         const carried_fields& carried = {}) const;

  /// The levels, in order.
  const std::vector<confidence_level>& levels() const { return levels_; }

  /// A column of the values that define a request.
  enum class value_column { Nm, b, b_sd, Noff, tau, eff, eff_sd };

 private:
  std::vector<value_column> value_columns() const;
  std::vector<std::string> result_names(std::size_t level) const;
  std::size_t level_width(const std::string& heading) const;
  void append_start(std::string& out, const analysis_request& r, const carried_fields& carried,
                    bool json) const;
  void append_table_values(std::string& out, const analysis_request& r,
                           const carried_fields& carried) const;
  void append_lines(std::string& out, const analysis_request& r, const analysis_answer* answer,
                    std::string_view message, const carried_fields& carried) const;

  output_format format_;
  std::vector<confidence_level> levels_;
  int digits_;
  bool wide_;
  csv_style style_;
  bool expected_;
  bool two_sided_;
  shown_columns shown_;
  std::vector<std::string> carried_names_;
  std::vector<std::string> cl_texts_;
};

}  // namespace command_line
