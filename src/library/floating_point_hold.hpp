// The caller's floating-point environment, put aside for the length of a
// library call: the call runs with every exception masked, rounding to
// nearest and subnormals kept (flush-to-zero and denormals-are-zero off),
// and the caller gets back its own modes, traps and flags, whatever the call
// raised.
#pragma once

#include <cfenv>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace effect_limit {

/// Holds the floating-point environment for its lifetime.
class floating_point_hold {
 public:
  floating_point_hold() {
    std::feholdexcept(&saved_);
    std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
    // MXCSR bit 15 flushes subnormal results to zero, bit 6 reads subnormal
    // operands as zero; the saved environment holds the caller's bits.
    constexpr unsigned flush_to_zero = 0x8000;
    constexpr unsigned denormals_are_zero = 0x0040;
    _mm_setcsr(_mm_getcsr() & ~(flush_to_zero | denormals_are_zero));
#endif
  }
  ~floating_point_hold() {
    std::fesetenv(&saved_);
  }
  floating_point_hold(const floating_point_hold&) = delete;
  floating_point_hold& operator=(const floating_point_hold&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace effect_limit
