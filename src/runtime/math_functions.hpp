// The math functions of the limit computation: the math library run with
// every floating-point exception masked, its special cases reported as MATH
// errors.  They keep the global names the computation calls them by.
#pragma once

/// Natural logarithm; a SING or DOMAIN error ends the process with a report.
double math_log(double x);
/// Exponential; an OVERFLOW error ends the process, an underflow gives 0 or a tiny value.
double math_exp(double x);
/// x to the power y; DOMAIN, SING and OVERFLOW errors end the process.
double math_pow(double x, double y);
