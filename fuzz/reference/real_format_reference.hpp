// Reference text of a single-precision value in free-form output, built from
// the value's exact decimal expansion.
#pragma once

#include <cstdint>
#include <string>

namespace reference {

/// The free-form output text of the single-precision value with bit
/// pattern `bits`, as a NaN arrives after widening (its quiet bit set).
std::string free_real_text(std::uint32_t bits);

}  // namespace reference
