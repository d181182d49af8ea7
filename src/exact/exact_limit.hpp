// PROVISIONAL (replaced by the exact solver's own header).
#pragma once

#include <cstdint>

namespace exact {

double exact_upper_limit(std::int64_t Nm, double b, double confidence);

}  // namespace exact
