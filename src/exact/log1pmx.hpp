// log(1 + y) - y, the part of a gamma density's logarithm that is left when
// its linear term cancels: every density ratio of the solver goes through it.
#pragma once

namespace exact {

/// log(1 + y) - y for y > -1, to a few ulps relative.  On [-1/2, 1] from
/// the series of 2 atanh(y / (2 + y)), 17 terms at most, where Boost's
/// log1pmx sums the series of log(1 + y) itself (some 80 terms at y = 2/3);
/// outside, where little cancels, as the difference.
double log1pmx(double y);

}  // namespace exact
