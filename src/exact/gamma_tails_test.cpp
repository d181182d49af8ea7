#include "exact/gamma_tails.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// log(Q / f) at integer shapes a and exact doubles x, from mpmath at 40
// digits: log(gammainc(a, x, inf, regularized=True) / (x^(a-1) e^-x / gamma(a))).
// Below the mode, around it, above the bulk and far above; a = 201 takes the
// uniform expansion, the others the finite sum (at a = 150 and 200 at an x
// whose reciprocal rounds by nearly half an ulp).
struct mills_row {
  double a;
  double x;
  double log_mills;
};
constexpr mills_row mills_rows[] = {
    {2, 1.0, 0.6931471805599453094172321},
    {2, 3.414213562373095, 0.2568825123218146919330864},
    {2, 20.0, 0.0487901641694320030653744},
    {2, 0.25, 1.609437912434100374600759},
    {21, 20.0, 1.839530794875342685889255},
    {21, 25.58257569495584, 1.228399124797759760540291},
    {21, 34.74772708486752, 0.7864758568627646194618165},
    {21, 210.0, 0.09953592082302458150226892},
    {21, 5.0, 15.14685813097896965076564},
    {101, 100.0, 2.580971138228201647134055},
    {101, 111.04987562112089, 1.9479328648033579181809},
    {101, 131.14962686336267, 1.356233602785277879953201},
    {101, 202.0, 0.6740730441934204164927863},
    {101, 1010.0, 0.1041405526425522717478384},
    {101, 25.0, 66.85179306874341522392813},
    {150, 179.5625, 1.653877087081368466287683},
    {200, 228.96875, 1.88206179772708879141346},
    {200, 245.640625, 1.587018205074697075811777},
    {201, 200.0, 2.912266087961215506942731},
    {201, 215.17744687875782, 2.274602947885366067858936},
    {201, 243.5323406362735, 1.637842860046782447234371},
    {201, 402.0, 0.6833874167942125864089568},
    {201, 2010.0, 0.1047469052182095868073388},
    {201, 50.0, 130.8273861067762617719565},
};

// The Mills ratio M = Q / f that every form above the mode rests on: its
// logarithm within 2^-51 of itself (at least absolute), about two ulps.
TEST(GammaTails, MillsRatioAgreesWithHighPrecision) {
  for (const mills_row& row : mills_rows) {
    const exact::gamma_shape shape(row.a);
    const exact::gamma_point p =
        exact::gamma_tails_at(shape, row.x - row.a, row.x, exact::tails_needed::upper_mills);
    EXPECT_NEAR(p.log_upper_mills, row.log_mills, 0x1p-51 * std::fmax(1.0, row.log_mills))
        << "a " << row.a << ", x " << row.x;
  }
}

// P(a, x) below the bulk, where the solver asks at b (below the count, at
// levels from 1/2) only what log Q = log1p(-P) needs: mpmath's
// gammainc(a, 0, x, regularized=True) at 40 digits.  Where P < 2^-26 it is
// summed to that need, 2^-65 absolute (not to its own last digits), above
// by Boost.
struct lower_row {
  double a;
  double x;
  double lower;
};
constexpr lower_row lower_rows[] = {
    {6, 0.1, 1.274898692229791884981333e-9},       {21, 3.0, 1.179044819414563916616106e-11},
    {51, 20.0, 4.82873748227937637746337e-9},      {101, 50.0, 1.569745972437395267606756e-10},
    {101, 62.5, 0.000004662939893124518416410217},
};

TEST(GammaTails, LowerTailForTheBoundAtB) {
  for (const lower_row& row : lower_rows) {
    const exact::gamma_shape shape(row.a);
    const exact::gamma_point p =
        exact::gamma_tails_at(shape, row.x - row.a, row.x, exact::tails_needed::upper_tail);
    EXPECT_NEAR(p.lower, row.lower, 0x1p-65) << "a " << row.a << ", x " << row.x;
    EXPECT_NEAR(p.log_upper(), std::log1p(-row.lower), 0x1p-65) << "a " << row.a << ", x " << row.x;
  }
}

}  // namespace
