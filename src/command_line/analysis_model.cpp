/*
 * Turns one parsed request line and the analysis options into an analysis_request, and that
 * request into the library's measurement. resolved_request fills each value from the line, else
 * from the option, else from a fixed default; values_read keeps only what the line held, for lines
 * that are refused. measurement_of maps the optional fields to a sideband or an uncertain
 * background, and to an uncertain efficiency. request_text renders a request for messages.
 */
#include "command_line/analysis_model.hpp"

#include <charconv>

namespace command_line {

namespace {

// to_chars with no format gives the shortest text that reads back to the same value: 0.1 gives
// "0.1", and 64 chars hold any double or integer.
template <typename T>
std::string shortest(T value) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

analysis_request resolved_request(const request_line& r, const analysis_options& options) {
  analysis_request resolved;
  // Expected limits take no Nm, so it stays empty even when the line gave one.
  if (!options.expected) resolved.Nm = r.value.Nm;
  const analysis_values& own = r.more;
  if (own.sideband()) {
    resolved.Noff = own.Noff;
    resolved.tau = own.tau;
  } else {
    resolved.b = r.value.b;
    // Each value falls back from the line to the option to a default, so b_sd, eff and eff_sd are
    // always set in a resolved request.
    resolved.b_sd = own.b_sd ? own.b_sd : options.b_sd ? options.b_sd : 0.0;
  }
  resolved.eff = own.eff ? own.eff : options.eff ? options.eff : 1.0;
  resolved.eff_sd = own.eff_sd ? own.eff_sd : options.eff_sd ? options.eff_sd : 0.0;
  return resolved;
}

analysis_request values_read(const request_line& read, const analysis_options& options) {
  analysis_request values;
  if (read.has_Nm && !options.expected) values.Nm = read.value.Nm;
  if (read.has_b) values.b = read.value.b;
  const analysis_values& own = read.more;
  values.b_sd = own.b_sd;
  values.Noff = own.Noff;
  values.tau = own.tau;
  values.eff = own.eff;
  values.eff_sd = own.eff_sd;
  return values;
}

effect_limit::measurement measurement_of(const analysis_request& r,
                                         const analysis_options& options) {
  effect_limit::measurement m;
  m.Nm = r.Nm.value_or(0);
  // A set Noff selects the sideband; an unset tau becomes 0.0, and an unset Nm, b or b_sd becomes
  // 0.
  if (r.Noff) {
    m.b = effect_limit::sideband{*r.Noff, r.tau.value_or(0.0)};
  } else {
    m.b = effect_limit::uncertain{r.b.value_or(0.0), r.b_sd.value_or(0.0), options.b_prior};
  }
  m.eff = effect_limit::uncertain{r.eff.value_or(1.0), r.eff_sd.value_or(0.0), options.eff_prior};
  return m;
}

std::string request_text(const analysis_request& r) {
  std::string text;
  const auto add = [&text](const char* name, const std::string& value) {
    text += text.empty() ? "(" : ", ";
    text += name;
    text += '=';
    text += value;
  };
  // Values equal to the defaults are left out: Nm 5, b 3, b_sd 0, eff 1 gives "(Nm=5, b=3)".
  if (r.Nm) add("Nm", shortest(*r.Nm));
  if (r.b) add("b", shortest(*r.b));
  if (r.b_sd && *r.b_sd != 0.0) add("b_sd", shortest(*r.b_sd));
  if (r.Noff) add("Noff", shortest(*r.Noff));
  if (r.tau) add("tau", shortest(*r.tau));
  if (r.eff && *r.eff != 1.0) add("eff", shortest(*r.eff));
  if (r.eff_sd && *r.eff_sd != 0.0) add("eff_sd", shortest(*r.eff_sd));
  return text + ")";
}

}  // namespace command_line
