/*
 * Maps the columns of a request onto the fields of an input line. read_column_names turns --column
 * texts into the header name each known column is searched for. is_header decides whether a first
 * line is a header. read_header then matches that header's fields against those names, ignoring
 * case, and records each known column's position. It keeps every other field as a carried column,
 * or stops at the first error it finds. layout_without_header gives the fixed layout used when the
 * input has no header.
 */
#include "command_line/column_table.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "command_line/quoted_text.hpp"

namespace command_line {

namespace {

// The cast to unsigned char keeps bytes of 0x80 and above from reaching std::tolower as negative
// values, which would be undefined behaviour.
char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The sizes are checked first so std::equal never reads past the end of b; case is folded one byte
// at a time, so multi-byte letters must match exactly.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// Only spaces and tabs are removed, from both ends: "nm = counts" splits into "nm" and "counts".
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Gives "Nm, b, b_sd, eff, eff_sd, Noff, tau" for the message that refuses an unknown column.
std::string known_list() {
  std::string list;
  for (const known_column& column : known_columns) {
    if (!list.empty()) list += ", ";
    list += column.name;
  }
  return list;
}

// The known column named `name` (in any case), or known_column_count.
std::size_t known_index(std::string_view name) {
  // The names in known_columns differ even ignoring case, so at most one can match.
  for (std::size_t i = 0; i < known_column_count; ++i) {
    if (same_ignoring_case(known_columns[i].name, name)) return i;
  }
  return known_column_count;
}

// The header's names, for a message: 'a', 'b', 'c'.
std::string header_list(std::span<const std::string> fields) {
  std::string list;
  for (const std::string& field : fields) {
    if (!list.empty()) list += ", ";
    list += quoted_text(field);
  }
  return list;
}

// These words are spellings of numbers, in any case, so a line such as "nan inf" counts as data
// rather than as a header.
bool is_number_word(std::string_view field) {
  for (const std::string_view word : {"inf", "infinity", "nan"}) {
    if (same_ignoring_case(field, word)) return true;
  }
  return false;
}

}  // namespace

column_names default_column_names() {
  column_names names;
  for (std::size_t i = 0; i < known_column_count; ++i) {
    names.header_name[i] = std::string(known_columns[i].name);
  }
  return names;
}

// Names are written into `names` as they are read, so on an error `names` may already be partly
// changed; a column given twice keeps its last name.
std::string read_column_names(const std::vector<std::string>& texts, column_names& names) {
  for (const std::string& text : texts) {
    std::string_view rest = text;
    for (;;) {
      // When there is no comma, find returns npos and substr takes the whole rest as the last
      // item.
      const std::size_t comma = rest.find(',');
      const std::string_view item = rest.substr(0, comma);
      const std::size_t equals = item.find('=');
      // A trailing comma leaves an empty last item, which has no '=' and is refused: "Nm=a," gives
      // "''".
      if (equals == item.npos) {
        return quoted_text(item) + " is not COLUMN=NAME (e.g. Nm=counts)";
      }
      const std::string_view column = trimmed(item.substr(0, equals));
      const std::string_view name = trimmed(item.substr(equals + 1));
      const std::size_t index = known_index(column);
      if (index == known_column_count) {
        return quoted_text(column) + " is not a column of a request (" + known_list() + ")";
      }
      if (name.empty()) return "no name for " + std::string(known_columns[index].name);
      names.header_name[index] = std::string(name);
      names.given[index] = true;
      names.mapped = true;
      // This ends the loop after the last item, so an item is only dropped by an error.
      if (comma == rest.npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  // Every pair is compared, defaults included, so b=nm clashes with Nm's own default name, and
  // Nm=x with b=X clashes across two texts.
  for (std::size_t i = 0; i < known_column_count; ++i) {
    for (std::size_t j = i + 1; j < known_column_count; ++j) {
      if (same_ignoring_case(names.header_name[i], names.header_name[j])) {
        return std::string(known_columns[i].name) + " and " + std::string(known_columns[j].name) +
               " cannot both be read from " + quoted_text(names.header_name[i]);
      }
    }
  }
  return {};
}

// The required columns take consecutive positions in known_columns order, giving Nm 0, b 1,
// field_count 2. With background_only, Nm is skipped and b alone is at 0 with field_count 1. The
// optional columns are absent.
column_layout layout_without_header(const column_needs& needs) {
  column_layout layout;
  layout.field_count = 0;
  for (std::size_t i = 0; i < known_column_count; ++i) {
    if (known_columns[i].required && !(needs.background_only && i == index_of(column_id::Nm))) {
      layout.position[i] = layout.field_count++;
    } else {
      layout.position[i] = column_layout::absent;
    }
  }
  return layout;
}

// A field counts when it names a current header name, or when its first byte is a letter, '_' or
// any byte from 0x80 up and it is not a number word. Empty fields never count. So "5 x" is a
// header, but "1e3 +.5" is not.
bool is_header(std::span<const std::string> fields, const column_names& names) {
  for (const std::string& field : fields) {
    const std::string_view name = trimmed(field);
    if (name.empty()) continue;
    for (const std::string& known : names.header_name) {
      if (same_ignoring_case(known, name)) return true;
    }
    const auto first = static_cast<unsigned char>(name.front());
    if ((std::isalpha(first) != 0 || first == '_' || first >= 0x80) && !is_number_word(name)) {
      return true;
    }
  }
  return false;
}

header_layout read_header(std::span<const std::string> fields, const column_names& names,
                          std::span<const std::string> reserved, const column_needs& needs) {
  header_layout result;
  column_layout& layout = result.layout;
  layout.field_count = fields.size();
  // Clears the default positions 0 and 1, so only columns found in this header are present.
  layout.position.fill(column_layout::absent);
  layout.header.assign(fields.begin(), fields.end());
  for (std::size_t at = 0; at < fields.size(); ++at) {
    const std::string& field = fields[at];
    std::size_t known = known_column_count;
    for (std::size_t i = 0; i < known_column_count; ++i) {
      // The header names differ ignoring case (read_column_names checks this), so at most one i
      // matches.
      if (same_ignoring_case(names.header_name[i], trimmed(field))) known = i;
    }
    // With background_only, an Nm field is dropped before the duplicate check, so it is neither
    // placed nor carried.
    if (known == index_of(column_id::Nm) && needs.background_only) continue;
    if (known != known_column_count) {
      if (layout.position[known] != column_layout::absent) {
        result.error = "the header has two columns " + quoted_text(names.header_name[known]) +
                       " (" + header_list(fields) + ")";
        return result;
      }
      layout.position[known] = at;
      continue;
    }
    // The carried name keeps the field untrimmed, although matching used the trimmed text.
    layout.carried.push_back(at);
    layout.carried_name.push_back(field);
  }
  // A sideband stands in for b: Noff and tau, each useless alone.
  const bool sideband = layout.has(column_id::Noff) || layout.has(column_id::tau);
  // The message names the first of the pair that is missing: a header with tau alone is told it
  // lacks Noff.
  if (sideband) {
    for (const auto& [id, other] :
         {std::pair{column_id::Noff, column_id::tau}, std::pair{column_id::tau, column_id::Noff}}) {
      if (layout.has(id)) continue;
      result.error = "the header has a column " + quoted_text(names.header_name[index_of(other)]) +
                     " but no column " + quoted_text(names.header_name[index_of(id)]) +
                     ": a sideband is given by Noff and tau (" + header_list(fields) + ")";
      return result;
    }
  }
  // A required column first, then one --column named, in column order.
  for (const bool named : {false, true}) {
    for (std::size_t i = 0; i < known_column_count; ++i) {
      if (layout.position[i] != column_layout::absent) continue;
      if (i == index_of(column_id::Nm) && needs.background_only) continue;
      // In the first pass b is excused by a sideband. In the second, a b named by --column is
      // still wanted, so "tau=ratio,Noff=off,b=bg" without bg fails there.
      const bool wanted =
          named ? names.given[i]
                : known_columns[i].required && !(i == index_of(column_id::b) && sideband);
      if (!wanted) continue;
      result.error = "the header has no column " + quoted_text(names.header_name[i]);
      // " for b" is added only when the searched name differs from the column's own; the --column
      // hint is added only when it is the same.
      if (names.header_name[i] != known_columns[i].name) {
        result.error += " for " + std::string(known_columns[i].name);
      }
      result.error += " (" + header_list(fields) + ")";
      if (names.header_name[i] == known_columns[i].name) {
        result.error +=
            "; --column " + std::string(known_columns[i].name) + "=NAME reads it from another";
      }
      return result;
    }
  }
  // These checks compare names exactly, unlike the case-free matching of known columns.
  for (std::size_t i = 0; i < layout.carried.size(); ++i) {
    const std::string& field = layout.carried_name[i];
    const auto same = [&](const std::string& other) { return other == field; };
    if (std::any_of(reserved.begin(), reserved.end(), same)) {
      result.error = "the header's column " + quoted_text(field) +
                     " would be carried into the output, which has a column of that name";
      return result;
    }
    // Only earlier names are searched, so a repeated carried name is reported at its second
    // occurrence.
    if (std::any_of(layout.carried_name.begin(), layout.carried_name.begin() + std::ptrdiff_t(i),
                    same)) {
      result.error =
          "the header has two columns " + quoted_text(field) + " (" + header_list(fields) + ")";
      return result;
    }
  }
  return result;
}

}  // namespace command_line
