// The columns a request is read from.  Each known column has a name that a
// header line is searched for (without regard to case), which --column can
// change; a header may hold them in any order, among columns of its own,
// which are carried into the output unchanged.  A feature that reads another
// value adds a row to known_columns and an entry to column_id.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

/// The known columns, as indexes into known_columns.
enum class column_id : std::size_t { Nm, b, b_sd, eff, eff_sd, Noff, tau };

/// One known column.
struct known_column {
  std::string_view name;  ///< its name in a header and in the output
  bool required;          ///< whether a header must hold it
};

/// Every known column, in the order a line without a header holds the
/// required ones ("Nm b").
inline constexpr std::array<known_column, 7> known_columns{{
    {"Nm", true},
    {"b", true},
    // The per-request values of a limit for a real analysis (see
    // analysis_values.hpp): each optional; Noff with tau stand in for b.
    {"b_sd", false},
    {"eff", false},
    {"eff_sd", false},
    {"Noff", false},
    {"tau", false},
}};

inline constexpr std::size_t known_column_count = known_columns.size();

/// The index of `id` in known_columns.
constexpr std::size_t index_of(column_id id) {
  return static_cast<std::size_t>(id);
}

/// The header name each known column is read from.
struct column_names {
  std::array<std::string, known_column_count> header_name;  ///< by column_id
  std::array<bool, known_column_count> given{};             ///< by column_id: named by --column
  bool mapped = false;                                      ///< whether --column named any
};

/// The names by default: each column's own.
column_names default_column_names();

/// Reads the --column texts, each a comma-separated list of COLUMN=NAME
/// ("Nm=counts,b=expected background"), COLUMN a known column in any case.
/// Returns an error message quoting the text, or nothing.
std::string read_column_names(const std::vector<std::string>& texts, column_names& names);

/// Where the values of a request are in a record, and which fields are carried.
struct column_layout {
  static constexpr std::size_t absent = static_cast<std::size_t>(-1);
  std::size_t field_count = 2;  ///< the fields a record has
  std::array<std::size_t, known_column_count> position{
      0, 1, absent, absent, absent, absent, absent};  ///< by column_id, or absent
  std::vector<std::size_t> carried;                   ///< the other fields' positions, in order
  std::vector<std::string> carried_name;              ///< their names in the header
  std::vector<std::string> header;  ///< every name of the header; empty without one

  /// Whether the two layouts carry the same columns under the same names.
  bool carries_as(const column_layout& other) const { return carried_name == other.carried_name; }

  /// Whether the record has the column `id`.
  bool has(column_id id) const { return position[index_of(id)] != absent; }
};

/// Which columns a request needs.
struct column_needs {
  /// Expected limits (--expected): a request is the background alone, and a
  /// header's Nm column is not read.
  bool background_only = false;
};

/// The layout of lines without a header: the required columns in order (Nm
/// b; b alone for `needs.background_only`).
column_layout layout_without_header(const column_needs& needs = {});

/// Whether a line's fields are a header: one of them begins with a letter
/// (or '_') and is not a spelling of a number ("inf", "nan", ...), or one
/// names a known column.
bool is_header(std::span<const std::string> fields, const column_names& names);

/// The layout a header describes, or an error message quoting it.
struct header_layout {
  column_layout layout;
  std::string error;  ///< empty when the header is good
};

/// Matches the header `fields` against `names`.  The result's own columns
/// are named in `reserved` (the output's): a carried column may not take one
/// of those names, nor the name of another carried column.  The header must
/// hold Nm (unless `needs.background_only`, when an Nm column is neither read
/// nor carried) and b, or in place of b a sideband's Noff and tau; Noff and
/// tau go together.  A column that --column names must be there, optional
/// or not (Nm aside when it is not read): a value the user named is never
/// silently left out.
header_layout read_header(std::span<const std::string> fields, const column_names& names,
                          std::span<const std::string> reserved, const column_needs& needs = {});

}  // namespace command_line
