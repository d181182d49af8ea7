// The gamma density of shape Nm + 1 at b + u relative to its value at b, as
// a function of u: no rounding of b + u enters, so digits survive b >> u.
#pragma once

namespace exact {

/// log(density(b + u) / density(b)) = -u (b - Nm) / b + Nm log1pmx(u / b), for b > 0, u >= 0:
/// the two terms of -u + Nm log1p(u / b) that cancel near the mode taken apart.
double log_density_ratio(double Nm, double b, double u);

/// The integral over [0, s] of density(b + u) / density(b) du, by Gauss-Legendre quadrature.
double density_ratio_integral(double Nm, double b, double s);

}  // namespace exact
