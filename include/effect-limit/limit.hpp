// The limit computation of effect-limit as a library (libeffect-limit.a):
// upper limits on a signal over a known background for counting experiments
// by the O.Helene procedure, in single precision.
//
//   float s90 = limit::upper_limit(5, 1.0f, 0.90f);   // 8.275783
//
// The computation runs in the calculator's run-time: a search that cannot
// settle pauses with a message on standard output (see effect-limit(1)), and
// a math-function error (the logarithm of 0, an exponential beyond the double
// range) is reported on standard error and ends the process with status 1.
// Other floating-point exceptions (a sum beyond the single range, 0/0) are
// trapped only where the traps are enabled, as the calculator does at
// start-up; elsewhere they give infinities or NaNs.  Link with -lm.
#pragma once

#include "limit/limit_equation.hpp"
#include "limit/upper_limit.hpp"
