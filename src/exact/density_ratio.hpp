// The gamma density of shape a at b + u relative to its value at b, as a
// function of u: no rounding of b + u enters, so digits survive b >> u.
#pragma once

namespace exact {

/// log(density(b + u) / density(b)) = -u + (a - 1) log1p(u / b), for b > 0, u >= 0.
double log_density_ratio(double a, double b, double u);

/// The integral over [0, s] of density(b + u) / density(b) du, by Gauss-Legendre quadrature.
double density_ratio_integral(double a, double b, double s);

}  // namespace exact
