#include <gtest/gtest.h>
#include <cstdio>
#include "analysis/credible_limits.hpp"
#include "analysis/expected_limits.hpp"
#include "analysis/posterior.hpp"
#include "exact/exact_limit.hpp"
namespace analysis { namespace {
TEST(Scratch, Print) {
  model m{5, {false, {3.0, 1.0, prior_shape::gamma}, 0, 1.0}, {1.0, 0.0, prior_shape::gamma}};
  for (auto sh : {prior_shape::gamma, prior_shape::normal, prior_shape::lognormal}) {
    m.b.estimate.shape = sh;
    std::printf("%.17g\n", upper_limit(m, 0.9));
  }
  m.b.estimate.sd = 1e-9;
  std::printf("sd small %.17g exact %.17g\n", upper_limit(m, 0.9), exact::exact_upper_limit(5, 3.0, 0.9));
  m.b.estimate.sd = 0; m.eff = {0.8, 0.1, prior_shape::gamma};
  std::printf("eff gamma %.17g\n", upper_limit(m, 0.9));
  m.eff.shape = prior_shape::lognormal;
  std::printf("eff lognormal %.17g\n", upper_limit(m, 0.9));
  auto r = central_interval(m, 0.9); std::printf("central %.17g %.17g\n", r.lower, r.upper);
  m.Nm = 20; r = shortest_interval(m, 0.9); std::printf("shortest %.17g %.17g\n", r.lower, r.upper);
  posterior p(m); std::printf("dens %.17g %.17g\n", p.density(r.lower), p.density(r.upper));
  auto e = expected_limits(m.b, m.eff, 0.9);
  for (auto x : e) std::printf("exp %lld %.17g\n", (long long)x.Nm, x.limit);
}
}}
