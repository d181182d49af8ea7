/*
 * Sorts the raw argument list into option words and request values before option parsing.
 * sort_arguments walks argv once. "--" switches to values only, a lone "-" becomes "-i -", a
 * negative or non-finite number is a value, and long options are expanded to their full names
 * through full_name. An option that takes a value pulls the next argument along, whatever it looks
 * like. Only the first usage error found is kept, and unknown options pass through unchanged.
 */
#include "command_line/argument_split.hpp"

#include <array>
#include <cctype>
#include <string_view>

#include "command_line/decimal_text.hpp"
#include "command_line/quoted_text.hpp"

namespace command_line {

namespace {

// The options that take a value, which is the next argument unless attached.
constexpr std::array<std::string_view, 13> long_with_value = {
    "--cl",   "--format",  "--input", "--digits", "--column",    "--delimiter", "--jobs",
    "--b-sd", "--b-prior", "--eff",   "--eff-sd", "--eff-prior", "--interval"};
// A short option takes the next argument only when written alone, as in "-c 90%"; "-fcsv" carries
// its value attached.
constexpr std::string_view short_with_value = "cfij";
// The options that take none.
constexpr std::array<std::string_view, 8> long_flags = {
    "--help",     "--version",       "--legacy",   "--wide",
    "--expected", "--decimal-comma", "--progress", "--no-progress"};

// `word` must be lowercase; only `text` is lowered, so "-INF" and "-Infinity" count as numbers.
bool is_word(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return true;
}

// "-1", "-.5", "-1e3", "-inf", "-nan": a number with a minus sign.
bool is_negative_number(std::string_view argument) {
  // A second '-' marks a long option, so "--1" is never a number.
  if (argument.size() < 2 || argument[0] != '-' || argument[1] == '-') return false;
  const std::string_view rest = argument.substr(1);
  // Any spelling split_decimal accepts after the minus is a number, e.g. "-.5" or "-1e3".
  if (split_decimal(rest)) return true;
  return is_word(rest, "inf") || is_word(rest, "infinity") || is_word(rest, "nan");
}

template <std::size_t N>
bool is_one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  for (const std::string_view candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// The long option that `name` abbreviates, as GNU getopt accepts it: the
// name itself when it is one, else the only long option it begins; nothing
// when it begins none, or several (then `ambiguous` lists them).
std::string_view full_name(std::string_view name, std::string& ambiguous) {
  // An exact name wins even when it begins others, so "--eff" stays "--eff" instead of clashing
  // with --eff-sd and --eff-prior.
  if (is_one_of(name, long_with_value) || is_one_of(name, long_flags)) return name;
  std::string_view found;
  std::string candidates;
  const auto look = [&](std::string_view candidate) {
    if (candidate.substr(0, name.size()) != name) return;
    candidates += (candidates.empty() ? "" : ", ") + std::string(candidate);
    // "-" marks a second match; no option has that name, so it cannot be taken for a real one.
    // Candidates are listed value options first, then flags, each in array order: "--d" gives
    // "--digits, --delimiter, --decimal-comma".
    found = found.empty() ? candidate : std::string_view("-");
  };
  for (const std::string_view candidate : long_with_value) look(candidate);
  for (const std::string_view candidate : long_flags) look(candidate);
  if (found == "-") {
    ambiguous = candidates;
    return {};
  }
  // No match gives an empty name and leaves `ambiguous` untouched.
  return found;
}

}  // namespace

sorted_arguments sort_arguments(int argc, const char* const* argv) {
  sorted_arguments sorted;
  // options begins with the program name, or a fixed one when argc is 0.
  sorted.options.emplace_back(argc > 0 ? argv[0] : "effect-limit");
  bool only_values = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // This check comes before the values test, which would otherwise take the one-character "-" as
    // a value. After "--" a lone "-" is a value.
    if (!only_values && argument == "-") {
      // A lone "-" names standard input, as "-i -" does.
      sorted.options.emplace_back("-i");
      sorted.options.emplace_back("-");
      continue;
    }
    // An argument that does not start with '-', is one character long, or is a negative number is
    // a request value.
    if (only_values || argument.size() < 2 || argument[0] != '-' || is_negative_number(argument)) {
      sorted.values.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      only_values = true;
      continue;
    }
    bool takes_next = false;
    if (argument[1] == '-') {
      // Only the part before the first '=' is matched, so "--column=Nm=n" is the option "--column"
      // with the value "Nm=n".
      const std::size_t equals = argument.find('=');
      std::string ambiguous;
      std::string_view name = full_name(argument.substr(0, equals), ambiguous);
      // Only the first usage error is kept.
      if (!ambiguous.empty() && sorted.error.empty()) {
        sorted.error = "the option " + quoted_text(argument.substr(0, equals)) +
                       " is ambiguous: it may be " + ambiguous;
      }
      // An unknown or ambiguous name is kept as typed.
      if (name.empty()) name = argument.substr(0, equals);
      sorted.options.emplace_back(std::string(name) + std::string(equals == argument.npos
                                                                      ? std::string_view()
                                                                      : argument.substr(equals)));
      if (equals != argument.npos && is_one_of(name, long_flags) && sorted.error.empty()) {
        sorted.error = "the option " + quoted_text(name) + " takes no value";
      }
      // A long option takes the next argument only when no value was attached with '='.
      takes_next = equals == argument.npos && is_one_of(name, long_with_value);
    } else {
      sorted.options.emplace_back(argument);
      takes_next = argument.size() == 2 && short_with_value.find(argument[1]) != argument.npos;
    }
    // The next argument becomes the value even when it looks like an option or a negative number
    // ("-i -inf", "--cl -5"). A value-taking option that comes last takes nothing.
    if (takes_next && i + 1 < argc) sorted.options.emplace_back(argv[++i]);
  }
  return sorted;
}

}  // namespace command_line
