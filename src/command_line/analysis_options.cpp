/*
 * Registers the analysis options on a CLI11 app as raw text and, after parsing, converts and
 * checks that text into analysis_options. add_analysis_options must run before the app parses and
 * read_analysis_options after it, since the reader tells given options from absent ones by
 * app.count. Reading goes through the options in a fixed order, stops at the first error and
 * returns it as text, so fields after the failing option keep their defaults. first_given records
 * the first option found in that order.
 */
#include "command_line/analysis_options.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>

#include "command_line/quoted_text.hpp"
#include "command_line/request_values.hpp"

namespace command_line {

namespace {

std::string lower(std::string text) {
  // Going through unsigned char keeps std::tolower defined for bytes above 127; shape and kind
  // names are thus matched without regard to case, so "LogNormal" is accepted.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A standard deviation, a mean: a finite real, not negative, and for a mean
// not zero.  Sets `value` or returns the error.
std::string read_real(const std::string& option, const std::string& text, bool positive,
                      std::optional<double>& value) {
  // The error's prefix is the option's name with a colon; on any error `value` is left untouched.
  const b_value read = read_nonnegative(option + ":", text);
  if (!read.error.empty()) return read.error;
  // Only --eff passes positive, so a zero efficiency mean is refused while a zero sd is accepted.
  if (positive && read.value == 0.0) return option + ": " + quoted_text(text) + " is not positive";
  value = read.value;
  return {};
}

}  // namespace

void add_analysis_options(CLI::App& app, analysis_option_texts& texts) {
  app.add_option("--b-sd", texts.b_sd,
                 "the background's standard deviation (default 0:\na known background)")
      ->type_name("SD");
  app.add_option("--b-prior", texts.b_prior,
                 "the background's prior: gamma (default), normal\nor lognormal")
      ->type_name("SHAPE");
  app.add_option("--eff", texts.eff, "the signal efficiency, in any unit (default 1)")
      ->type_name("MEAN");
  app.add_option("--eff-sd", texts.eff_sd, "the efficiency's standard deviation (default 0)")
      ->type_name("SD");
  app.add_option("--eff-prior", texts.eff_prior,
                 "the efficiency's prior: gamma (default) or\nlognormal")
      ->type_name("SHAPE");
  app.add_option("--interval", texts.interval,
                 "upper (default): limits; central or shortest:\ncredible intervals, lower "
                 "and upper")
      ->type_name("KIND");
  app.add_flag("--expected", texts.expected,
               "expected limits with their bands; a request is\nthe background alone (B "
               "arguments, no NM)");
}

std::string read_analysis_options(const CLI::App& app, const analysis_option_texts& texts,
                                  analysis_options& options) {
  // first_given follows the order of these checks, not the command line's: "--eff 2 --b-sd 1"
  // records "--b-sd".
  const auto given = [&app, &options](const char* name) {
    const bool is_given = app.count(name) > 0;
    if (is_given && options.first_given.empty()) options.first_given = name;
    return is_given;
  };
  if (given("--b-sd")) {
    std::string error = read_real("--b-sd", texts.b_sd, false, options.b_sd);
    if (!error.empty()) return error;
  }
  if (given("--b-prior")) {
    const std::string name = lower(texts.b_prior);
    // Unlike the efficiency, the background accepts a normal prior.
    if (name == "gamma") {
      options.b_prior = effect_limit::shape::gamma;
    } else if (name == "normal") {
      options.b_prior = effect_limit::shape::normal;
    } else if (name == "lognormal") {
      options.b_prior = effect_limit::shape::lognormal;
    } else {
      return "--b-prior: " + quoted_text(texts.b_prior) + " is not gamma, normal or lognormal";
    }
  }
  if (given("--eff")) {
    std::string error = read_real("--eff", texts.eff, true, options.eff);
    if (!error.empty()) return error;
  }
  if (given("--eff-sd")) {
    std::string error = read_real("--eff-sd", texts.eff_sd, false, options.eff_sd);
    if (!error.empty()) return error;
  }
  if (given("--eff-prior")) {
    const std::string name = lower(texts.eff_prior);
    if (name == "gamma") {
      options.eff_prior = effect_limit::shape::gamma;
    } else if (name == "lognormal") {
      options.eff_prior = effect_limit::shape::lognormal;
    } else if (name == "normal") {
      // Its density is positive at 0, so with a flat signal prior the
      // posterior's tail falls as 1/s: no limit exists, whatever the sd.
      return "--eff-prior: a normal efficiency prior leaves the posterior improper (its density "
             "at 0 makes the signal's tail fall as 1/s): use gamma or lognormal";
    } else {
      return "--eff-prior: " + quoted_text(texts.eff_prior) + " is not gamma or lognormal";
    }
  }
  // --interval bypasses `given`, so "--interval upper" alone, which leaves the output unchanged,
  // is never recorded as first_given; "--interval central" alone records "--interval".
  if (app.count("--interval") > 0) {
    const std::string name = lower(texts.interval);
    if (name == "upper") {
      options.kind = effect_limit::interval::upper;
    } else if (name == "central") {
      options.kind = effect_limit::interval::central;
    } else if (name == "shortest") {
      options.kind = effect_limit::interval::shortest;
    } else {
      return "--interval: " + quoted_text(texts.interval) + " is not upper, central or shortest";
    }
    if (options.kind != effect_limit::interval::upper && options.first_given.empty()) {
      options.first_given = "--interval";
    }
  }
  // This check comes after --interval so that the kind is already set; combining expected limits
  // with central or shortest returns an error that names the kind in lower case.
  if (given("--expected")) {
    options.expected = true;
    if (options.kind != effect_limit::interval::upper) {
      return "--expected gives upper limits: --interval " + lower(texts.interval) +
             " does not apply";
    }
  }
  return {};
}

}  // namespace command_line
