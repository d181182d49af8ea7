// Reads requests "Nm b cl exact|legacy" from standard input, one a line, and
// writes each limit of the library as the hexadecimal bits of its double, or
// "error" when the library refuses the request.  The Python tests compare the
// module's values with these.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "effect-limit/limit.hpp"

int main() {
  std::int64_t Nm = 0;
  double b = 0.0;
  double cl = 0.0;
  char how[16] = {};
  while (std::scanf("%" SCNd64 " %lf %lf %15s", &Nm, &b, &cl, how) == 4) {
    const effect_limit::arithmetic arithmetic = std::strcmp(how, "legacy") == 0
                                                    ? effect_limit::arithmetic::legacy
                                                    : effect_limit::arithmetic::exact;
    try {
      const double limit = effect_limit::upper_limit(Nm, b, cl, arithmetic);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &limit, sizeof bits);
      std::printf("%016" PRIx64 "\n", bits);
    } catch (const std::exception&) {
      std::printf("error\n");
    }
  }
  return 0;
}
