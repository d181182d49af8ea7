/*
 * Parses effect-limit's command line into parsed_options. sort_arguments first separates the
 * request values from the option words, CLI11 then parses the options into local texts and flags,
 * and each text is checked and converted in turn. The first problem returns a usage_error action
 * with its message, while help and version requests return a print action with the text to write.
 * After the single options come checks between them: --decimal-comma and --digits against the
 * format, --legacy against the analysis options, and argument values against -i, --column and
 * --delimiter. With neither values nor files, "-" becomes the only input.
 */
#include "command_line/options.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <system_error>

#include "command_line/argument_split.hpp"
#include "command_line/ordered_batches.hpp"
#include "command_line/quoted_text.hpp"

#ifndef EFFECT_LIMIT_VERSION
#error "EFFECT_LIMIT_VERSION (the project's version) must be defined by the build"
#endif

namespace command_line {

namespace {

// The width of the option column of --help; descriptions are wrapped by hand
// to keep every line within 80 columns.
constexpr std::size_t option_column_width = 24;

// CLI11 writes one usage line; the program has several forms.
class usage_formatter : public CLI::Formatter {
 public:
  // Applies option_column_width to CLI11's layout of --help; the descriptions below are wrapped
  // with '\n' to match it.
  usage_formatter() { column_width(option_column_width); }
  // Replaces CLI11's generated line with every form of the command and a summary of the request
  // format; both arguments are ignored.
  std::string make_usage(const CLI::App*, std::string) const override {
    return "Usage: effect-limit [OPTION]... NM B [NM B]...\n"
           "  or:  effect-limit [OPTION]... -i FILE [-i FILE]...\n"
           "  or:  effect-limit [OPTION]...\n"
           "Bayesian upper limits on a signal for Nm measured events over an expected\n"
           "background b: for the requests given as arguments, read from files (\"-\" is\n"
           "standard input), or else read from standard input.  A request line holds\n"
           "Nm and b separated by blanks, or is a record of comma-, semicolon- or\n"
           "tab-separated values with a header naming the columns Nm and b, and for\n"
           "uncertainties b_sd, eff, eff_sd, or Noff and tau in place of b.\n"
           "With no argument at all, effect-limit starts its interactive dialogue.\n";
  }
  // Returns nothing so --help lists no positional section; NM B is described in the usage text
  // instead.
  std::string make_positionals(const CLI::App*) const override { return {}; }
};

// Goes through unsigned char because std::tolower on a negative char is undefined; this makes
// --format case-insensitive.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string format_error(const std::string& text) {
  return "--format: " + quoted_text(text) + " is not table, csv or json";
}

std::string digits_error(const std::string& text) {
  return "--digits: " + quoted_text(text) + " is not an integer from 1 to " +
         std::to_string(max_digits);
}

}  // namespace

// Every check returns at its first failure, so at most one usage error is reported, and parsed is
// returned only when every check passes.
parsed_options parse_options(int argc, const char* const* argv) {
  parsed_options parsed;
  options& settings = parsed.settings;
  // Options are read into texts preset to their defaults, so the checks below run on each one
  // whether it was given or not.
  std::string cl_text(default_confidence_list);
  std::string format_text = "table";
  std::string digits_text = std::to_string(default_digits);
  std::string delimiter_text;
  std::string jobs_text;
  std::vector<std::string> column_texts;
  analysis_option_texts analysis_texts;
  bool legacy = false;

  const auto usage_error = [](std::string text) {
    return parsed_options{parsed_options::action::usage_error, {}, std::move(text)};
  };
  // A problem sort_arguments found is kept in sorted.error and reported only after CLI11 has
  // parsed the options.
  sorted_arguments sorted = sort_arguments(argc, argv);
  settings.values = std::move(sorted.values);

  CLI::App app;
  app.name("effect-limit");
  app.formatter(std::make_shared<usage_formatter>());
  // Unknown options are left in remaining() instead of raising CLI11's error, so the program names
  // them in its own message.
  app.allow_extras();
  // A repeated option takes its last value, as most programs do.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "this text on standard output, status 0");
  app.set_version_flag("-V,--version", std::string("effect-limit ") + EFFECT_LIMIT_VERSION,
                       "\"effect-limit VERSION\" on standard output");
  app.add_option("-c,--cl", cl_text,
                 "confidence levels, comma separated, as fractions\n(0.95, 1e-6) or percentages "
                 "(95%); default\n" +
                     std::string(default_confidence_list))
      ->type_name("LIST");
  app.add_option("-f,--format", format_text, "table (default), csv or json")->type_name("FORMAT");
  app.add_flag("--wide", settings.wide,
               "csv and json: one line per request, a column\nlimit_LEVEL per level");
  app.add_flag("--decimal-comma", settings.decimal_comma,
               "csv with ';' between fields and ',' as the\ndecimal mark, as spreadsheets in such "
               "locales\nread it (implies -f csv)");
  app.add_flag("--legacy", legacy, "the dialogue's single-precision arithmetic,\ndigit for digit");
  // Exactly one FILE per -i, with every occurrence kept, overriding the TakeLast default set
  // above; --column works the same way.
  app.add_option("-i,--input", settings.inputs, "read requests from FILE (repeatable)")
      ->type_name("FILE")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--column", column_texts,
                 "read a request's column from another header\nname: Nm=counts,b=background")
      ->type_name("MAP")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--delimiter", delimiter_text,
                 "comma, semicolon, tab or blanks; by default\nfound from each input's first line")
      ->type_name("D");
  app.add_option("-j,--jobs", jobs_text,
                 "answer in N threads (default: every core this\nprocess may use); the output "
                 "is the same")
      ->type_name("N");
  app.add_option("--digits", digits_text,
                 "significant digits of the table's limits\n(default " +
                     std::to_string(default_digits) + ", 1.." + std::to_string(max_digits) + ")")
      ->type_name("N");
  // Registers further options whose texts read_analysis_options checks once parsing is done.
  add_analysis_options(app, analysis_texts);
  // Two flags instead of one: with neither given, settings.progress keeps its default, and giving
  // both is an error.
  bool progress = false;
  bool no_progress = false;
  app.add_flag("--progress", progress,
               "show progress on standard error from the start\n(only ever at a terminal)");
  app.add_flag("--no-progress", no_progress,
               "never show progress (by default shown at a\nterminal when a run lasts)");
  app.footer(
      "A long option may be shortened to any prefix that names it alone.\n"
      "Exit status: 0 when every request was answered, 1 when one was not or the\n"
      "output could not be written, 2 for a usage error.\n"
      "Full manual: man effect-limit");

  try {
    // CLI11's vector overload of parse takes arguments in reverse order. The range runs from the
    // last element of sorted.options to the second, leaving out the first.
    std::vector<std::string> arguments(sorted.options.rbegin(), sorted.options.rend() - 1);
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    // An argument problem outranks --help and --version, so it is reported instead of the text
    // being printed.
    if (!sorted.error.empty()) return usage_error(sorted.error);
    return {parsed_options::action::print, {}, app.help()};
  } catch (const CLI::CallForVersion& version) {
    if (!sorted.error.empty()) return usage_error(sorted.error);
    return {parsed_options::action::print, {}, std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    return usage_error(error.what());
  }
  if (!sorted.error.empty()) return usage_error(sorted.error);

  // With extras allowed, CLI11 leaves unknown options in the remaining
  // arguments.
  for (const std::string& unknown : app.remaining()) {
    // Only the first unknown option is named, since the loop returns on its first pass.
    return usage_error("unknown option " + quoted_text(unknown));
  }

  confidence_list levels = read_confidence_list(cl_text);
  // An empty error text from read_confidence_list means every level was read.
  if (!levels.error.empty()) return usage_error("--cl: " + levels.error);
  settings.levels = std::move(levels.levels);

  if (progress && no_progress)
    return usage_error("--progress and --no-progress contradict each other");
  if (progress || no_progress) settings.progress = progress;

  // --decimal-comma alone implies csv. An explicit --format is kept and checked against it below,
  // so "--decimal-comma -f json" fails.
  if (settings.decimal_comma && app.count("--format") == 0) format_text = "csv";
  // "JSON" is accepted as json, but an error quotes the text as typed.
  const std::string format_name = lower(format_text);
  if (format_name == "table") {
    settings.format = output_format::table;
  } else if (format_name == "csv") {
    settings.format = output_format::csv;
  } else if (format_name == "json") {
    settings.format = output_format::json;
  } else {
    return usage_error(format_error(format_text));
  }

  if (settings.decimal_comma && settings.format != output_format::csv) {
    return usage_error(
        "--decimal-comma applies to csv only: the table and json write '.' as the "
        "decimal point");
  }

  const char* const digits_end = digits_text.data() + digits_text.size();
  // from_chars must consume the whole text, so " 5", "+5" or "5x" fail, as does a value outside
  // 1..max_digits.
  const auto [stop, error] = std::from_chars(digits_text.data(), digits_end, settings.digits);
  if (error != std::errc() || stop != digits_end || settings.digits < 1 ||
      settings.digits > max_digits) {
    return usage_error(digits_error(digits_text));
  }
  // Only an explicit --digits is rejected outside the table format; the default digits text passes
  // unnoticed.
  if (app.count("--digits") > 0 && settings.format != output_format::table) {
    return usage_error(
        "--digits applies to the table format only: csv and json give every number as the "
        "shortest text that reads back to it");
  }

  // The default thread count is available_cores(). An explicit --jobs replaces it after the same
  // whole-text and range check as --digits, bounded by max_threads.
  settings.threads = available_cores();
  if (app.count("--jobs") > 0) {
    const char* const jobs_end = jobs_text.data() + jobs_text.size();
    const auto [jobs_stop, jobs_error] =
        std::from_chars(jobs_text.data(), jobs_end, settings.threads);
    if (jobs_error != std::errc() || jobs_stop != jobs_end || settings.threads < 1 ||
        settings.threads > max_threads) {
      return usage_error("--jobs: " + quoted_text(jobs_text) + " is not an integer from 1 to " +
                         std::to_string(max_threads));
    }
  }

  if (app.count("--delimiter") > 0) {
    // read_delimiter yields nullopt for a name it does not know, so an empty optional here means
    // the text was rejected.
    settings.forced_delimiter = read_delimiter(delimiter_text);
    if (!settings.forced_delimiter) {
      return usage_error("--delimiter: " + quoted_text(delimiter_text) +
                         " is not comma, semicolon, tab or blanks");
    }
  }

  const std::string column_error = read_column_names(column_texts, settings.columns);
  // An empty error text means every --column mapping was accepted into settings.columns.
  if (!column_error.empty()) return usage_error("--column: " + column_error);

  const std::string analysis_error = read_analysis_options(app, analysis_texts, settings.analysis);
  if (!analysis_error.empty()) return usage_error(analysis_error);

  settings.how = legacy ? effect_limit::arithmetic::legacy : effect_limit::arithmetic::exact;
  // first_given, when not empty, names the first analysis option given, which the message then
  // quotes.
  if (legacy && !settings.analysis.first_given.empty()) {
    // The single-precision arithmetic has only the known background.
    return usage_error(
        "--legacy computes limits over a known background only: it cannot be "
        "combined with " +
        settings.analysis.first_given);
  }

  // Values and files exclude each other; the first value is quoted to show what was taken as a
  // request.
  if (!settings.values.empty() && !settings.inputs.empty()) {
    return usage_error("the argument " + quoted_text(settings.values.front()) +
                       " cannot be combined with -i: give requests as arguments or in files");
  }
  // Values must come in pairs unless settings.analysis.expected is set. For example, "5 1 7" has
  // three values, so 7 is named as argument 3.
  if (settings.values.size() % 2 != 0 && !settings.analysis.expected) {
    return usage_error("the value " + quoted_text(settings.values.back()) + " (argument " +
                       std::to_string(settings.values.size()) +
                       ") has no b: requests are given as pairs NM B");
  }
  // The message names --column when both were given, since columns.mapped is tested first.
  if (!settings.values.empty() && (settings.columns.mapped || settings.forced_delimiter)) {
    return usage_error(std::string(settings.columns.mapped ? "--column" : "--delimiter") +
                       " applies to input files, not to requests given as arguments");
  }
  // With no values and no -i, requests are read from standard input, given as "-".
  if (settings.values.empty() && settings.inputs.empty()) settings.inputs.push_back("-");
  return parsed;
}

}  // namespace command_line
