#include "runtime/floating_point.hpp"

#include <fenv.h>
#include <signal.h>
#include <xmmintrin.h>

#include "runtime/math_error.hpp"

namespace runtime {
namespace {

// MXCSR: bits 0-5 are the exception flags, bits 7-12 their masks.
constexpr unsigned int mxcsr_flags = 0x003f;
constexpr unsigned int mxcsr_all_masks = 0x1f80;

void floating_point_trap(int, siginfo_t* info, void*) {
  floating_point_kind kind;
  switch (info->si_code) {
    case FPE_FLTINV:
      kind = floating_point_kind::invalid;
      break;
    case FPE_FLTDIV:
      kind = floating_point_kind::divide_by_zero;
      break;
    case FPE_FLTOVF:
      kind = floating_point_kind::overflow;
      break;
    case FPE_FLTUND:
      kind = floating_point_kind::underflow;
      break;
    case FPE_FLTRES:
      kind = floating_point_kind::inexact;
      break;
    default:
      // Integer division faults also arrive as SIGFPE; they are faults of the
      // code, not floating-point errors: leave them to the default action,
      // which the re-executed instruction then meets.
      ::signal(SIGFPE, SIG_DFL);
      return;
  }
  report_floating_point_error(kind);
}

}  // namespace

void floating_point_setup() {
  ::fesetround(FE_TONEAREST);
  ::feclearexcept(FE_ALL_EXCEPT);
  ::feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  struct sigaction action {};
  action.sa_sigaction = floating_point_trap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGFPE, &action, nullptr);
}

void clear_floating_point_flags() {
  ::feclearexcept(FE_ALL_EXCEPT);
}

masked_floating_point::masked_floating_point() : saved_control_(_mm_getcsr()) {
  _mm_setcsr((saved_control_ | mxcsr_all_masks) & ~mxcsr_flags);
}

masked_floating_point::~masked_floating_point() {
  _mm_setcsr(saved_control_ & ~mxcsr_flags);
}

}  // namespace runtime
