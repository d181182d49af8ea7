#include "command_line/options.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <memory>
#include <system_error>

#include "command_line/quoted_text.hpp"

#ifndef EFFECT_LIMIT_VERSION
#error "EFFECT_LIMIT_VERSION (the project's version) must be defined by the build"
#endif

namespace command_line {

namespace {

// CLI11 writes one usage line; the program has several forms.
class usage_formatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "Usage: effect-limit [OPTION]... NM B [NM B]...\n"
           "  or:  effect-limit [OPTION]... -i FILE [-i FILE]...\n"
           "  or:  effect-limit [OPTION]...\n"
           "Bayesian upper limits on a signal over a known background for Nm measured\n"
           "events over an expected background b: for the requests given as arguments,\n"
           "read from files (\"-\" is standard input), or else read from standard input.\n"
           "Each request line holds Nm and b, separated by blanks, tabs or one comma.\n";
  }
};

std::string format_error(const std::string& text) {
  return "--format: " + quoted_text(text) + " is not table, csv or json";
}

std::string digits_error(const std::string& text) {
  return "--digits: " + quoted_text(text) + " is not an integer from 1 to " +
         std::to_string(max_digits);
}

}  // namespace

parsed_options parse_options(int argc, const char* const* argv) {
  parsed_options parsed;
  options& settings = parsed.settings;
  std::string cl_text(default_confidence_list);
  std::string format_text = "table";
  std::string digits_text = std::to_string(default_digits);
  bool legacy = false;

  CLI::App app;
  app.name("effect-limit");
  app.formatter(std::make_shared<usage_formatter>());
  app.allow_extras();
  // A repeated option takes its last value, as most programs do.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "usage on standard output, status 0");
  app.set_version_flag("-V,--version", std::string("effect-limit ") + EFFECT_LIMIT_VERSION,
                       "\"effect-limit VERSION\" on standard output, status 0");
  app.add_option("-c,--cl", cl_text,
                 "confidence levels, comma separated, as fractions (0.95) or percentages "
                 "(95%); default " +
                     std::string(default_confidence_list))
      ->type_name("LIST");
  app.add_option("-f,--format", format_text, "table (default), csv or json")->type_name("FORMAT");
  app.add_flag("--legacy", legacy, "the dialogue's single-precision arithmetic, digit for digit");
  app.add_option("-i,--input", settings.inputs, "read requests from FILE (repeatable)")
      ->type_name("FILE")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--digits", digits_text,
                 "significant digits in table format (default " + std::to_string(default_digits) +
                     ", 1.." + std::to_string(max_digits) + ")")
      ->type_name("N");
  app.add_option("requests", settings.values, "requests as pairs of values NM B")
      ->type_name("NM B");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {parsed_options::action::print, {}, app.help()};
  } catch (const CLI::CallForVersion& version) {
    return {parsed_options::action::print, {}, std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    return {parsed_options::action::usage_error, {}, error.what()};
  }

  const auto usage_error = [](std::string text) {
    return parsed_options{parsed_options::action::usage_error, {}, std::move(text)};
  };
  // With extras allowed, CLI11 leaves unknown options, and the "--" that
  // ends the options, in the remaining arguments.
  for (const std::string& unknown : app.remaining()) {
    if (unknown != "--") return usage_error("unknown option " + quoted_text(unknown));
  }

  confidence_list levels = read_confidence_list(cl_text);
  if (!levels.error.empty()) return usage_error("--cl: " + levels.error);
  settings.levels = std::move(levels.levels);

  if (format_text == "table") {
    settings.format = output_format::table;
  } else if (format_text == "csv") {
    settings.format = output_format::csv;
  } else if (format_text == "json") {
    settings.format = output_format::json;
  } else {
    return usage_error(format_error(format_text));
  }

  const char* const digits_end = digits_text.data() + digits_text.size();
  const auto [stop, error] = std::from_chars(digits_text.data(), digits_end, settings.digits);
  if (error != std::errc() || stop != digits_end || settings.digits < 1 ||
      settings.digits > max_digits) {
    return usage_error(digits_error(digits_text));
  }

  settings.how = legacy ? effect_limit::arithmetic::legacy : effect_limit::arithmetic::exact;

  if (!settings.values.empty() && !settings.inputs.empty()) {
    return usage_error("the argument " + quoted_text(settings.values.front()) +
                       " cannot be combined with -i: give requests as arguments or in files");
  }
  if (settings.values.size() % 2 != 0) {
    return usage_error("the value " + quoted_text(settings.values.back()) + " (argument " +
                       std::to_string(settings.values.size()) +
                       ") has no b: requests are given as pairs NM B");
  }
  if (settings.values.empty() && settings.inputs.empty()) settings.inputs.push_back("-");
  return parsed;
}

}  // namespace command_line
