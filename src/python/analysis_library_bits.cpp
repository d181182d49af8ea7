// Reads analysis requests from standard input, one a line:
//   what Nm b b_sd b_prior Noff tau eff eff_sd eff_prior cl
// with `what` one of upper (the upper limit), central, shortest (the credible
// interval of that kind) or expected (the expected limits; Nm is ignored), a
// negative Noff for a background b with sd b_sd, else the sideband (Noff,
// tau).  Writes the library's results as the hexadecimal bits of their
// doubles, space-separated (for expected: the five limits, then the five
// counts in decimal), or "error" when the library refuses the request.  The
// Python tests compare the module's values with these.
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "effect-limit/analysis.hpp"

namespace {

effect_limit::shape shape_of(const char* name) {
  if (std::strcmp(name, "normal") == 0) return effect_limit::shape::normal;
  if (std::strcmp(name, "lognormal") == 0) return effect_limit::shape::lognormal;
  return effect_limit::shape::gamma;
}

std::string bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, bits);
  return text;
}

std::string results_of(const char* what, const effect_limit::measurement& m, double cl) {
  if (std::strcmp(what, "upper") == 0) return bits_of(effect_limit::upper_limit(m, cl));
  if (std::strcmp(what, "expected") == 0) {
    const std::array<effect_limit::expected_limit, 5> e =
        effect_limit::expected_limits(m.b, cl, m.eff);
    std::string text;
    for (const effect_limit::expected_limit& band : e) text += bits_of(band.limit) + " ";
    for (const effect_limit::expected_limit& band : e) text += std::to_string(band.Nm) + " ";
    text.pop_back();
    return text;
  }
  const effect_limit::interval kind = std::strcmp(what, "shortest") == 0
                                          ? effect_limit::interval::shortest
                                          : effect_limit::interval::central;
  const effect_limit::credible_range r = effect_limit::credible_interval(m, cl, kind);
  return bits_of(r.lower) + " " + bits_of(r.upper);
}

}  // namespace

int main() {
  char what[16] = {};
  char b_prior[16] = {};
  char eff_prior[16] = {};
  std::int64_t Nm = 0;
  std::int64_t Noff = 0;
  double b = 0.0, b_sd = 0.0, tau = 0.0, eff = 0.0, eff_sd = 0.0, cl = 0.0;
  while (std::scanf("%15s %" SCNd64 " %lf %lf %15s %" SCNd64 " %lf %lf %lf %15s %lf", what, &Nm, &b,
                    &b_sd, b_prior, &Noff, &tau, &eff, &eff_sd, eff_prior, &cl) == 11) {
    effect_limit::measurement m;
    m.Nm = Nm;
    if (Noff < 0) {
      m.b = effect_limit::uncertain{b, b_sd, shape_of(b_prior)};
    } else {
      m.b = effect_limit::sideband{Noff, tau};
    }
    m.eff = effect_limit::uncertain{eff, eff_sd, shape_of(eff_prior)};
    try {
      std::printf("%s\n", results_of(what, m, cl).c_str());
    } catch (const std::exception&) {
      std::printf("error\n");
    }
  }
  return 0;
}
