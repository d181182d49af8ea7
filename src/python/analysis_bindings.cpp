// The analysis entry points over flat arrays.  The package checks and
// broadcasts the arguments; every array here has the requests' length n, or
// length 1 for a value shared by all (no copy of a broadcast scalar).  The
// work runs without the interpreter lock, split across threads; a request the
// library refuses stops the work, and its index and the library's message come
// back to the package, which raises ValueError with the caller's index.
#include "analysis_bindings.hpp"

#include <pybind11/numpy.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "effect-limit/analysis.hpp"
#include "interrupt.hpp"
#include "parallel.hpp"

namespace py = pybind11;

namespace effect_limit_python {
namespace {

using input_counts = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
using input_reals = py::array_t<double, py::array::c_style | py::array::forcecast>;

// An analysis request takes microseconds to a millisecond: a thread pays
// for itself over a few.
constexpr std::size_t min_requests_per_thread = 4;

// One argument over the requests: n values, or one for all.
template <class T>
struct column {
  const T* data = nullptr;
  std::size_t stride = 0;
  T operator[](std::size_t i) const { return data[i * stride]; }
};

template <class T>
column<T> column_of(const py::array_t<T, py::array::c_style | py::array::forcecast>& a,
                    std::size_t n, const char* name) {
  if (a.ndim() != 1 || (std::size_t(a.shape(0)) != n && a.shape(0) != 1)) {
    throw std::invalid_argument(std::string(name) + " must be one-dimensional, of length " +
                                std::to_string(n) + " or 1");
  }
  return {a.data(), a.shape(0) == 1 ? std::size_t(0) : std::size_t(1)};
}

// The background and efficiency of request i.
struct prior_columns {
  column<double> b, b_sd;
  effect_limit::shape b_shape;
  bool sideband;
  column<std::int64_t> Noff;
  column<double> tau, eff, eff_sd;
  effect_limit::shape eff_shape;

  effect_limit::background background_at(std::size_t i) const {
    if (sideband) return effect_limit::sideband{Noff[i], tau[i]};
    return effect_limit::uncertain{b[i], b_sd[i], b_shape};
  }
  effect_limit::uncertain efficiency_at(std::size_t i) const {
    return {eff[i], eff_sd[i], eff_shape};
  }
  /// Request i's measurement of `Nm` events.
  effect_limit::measurement measurement_at(std::size_t i, std::int64_t Nm) const {
    return {Nm, background_at(i), efficiency_at(i)};
  }
};

prior_columns priors_of(std::size_t n, const input_reals& b, const input_reals& b_sd,
                        effect_limit::shape b_shape, bool sideband, const input_counts& Noff,
                        const input_reals& tau, const input_reals& eff, const input_reals& eff_sd,
                        effect_limit::shape eff_shape) {
  return {column_of(b, n, "b"),
          column_of(b_sd, n, "b_sd"),
          b_shape,
          sideband,
          column_of(Noff, n, "Noff"),
          column_of(tau, n, "tau"),
          column_of(eff, n, "eff"),
          column_of(eff_sd, n, "eff_sd"),
          eff_shape};
}

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// The requests the library refused, each with its message, where the caller
// asked for every one (errors="nan").
struct refusals {
  bool collect = false;
  std::mutex lock;
  std::vector<std::pair<std::size_t, std::string>> list;
};

// Runs compute(i) for every request without the interpreter lock, one
// request at a time per thread (each takes microseconds to milliseconds).
// With `collect`, a refused request calls refuse(i) and joins the list, and the
// work goes on; else it stops the work.
template <class Compute, class Refuse>
element_failure for_each_request(std::size_t n, std::size_t threads, refusals& refused,
                                 const Compute& compute, const Refuse& refuse) {
  const py::gil_scoped_release unlocked;
  if (!refused.collect) {
    return for_each_index(n, threads, min_requests_per_thread, 1, compute, python_signal_raised);
  }
  const auto collecting = [&](std::size_t i) {
    try {
      compute(i);
    } catch (const std::exception& e) {
      refuse(i);
      const std::lock_guard<std::mutex> hold(refused.lock);
      refused.list.emplace_back(i, e.what());
    }
  };
  return for_each_index(n, threads, min_requests_per_thread, 1, collecting, python_signal_raised);
}

// None, or (index, message) of the first request the library refused; with
// `collect`, the list of every (index, message) in index order.  The
// exception of an interrupt, raised.
py::object failure_of(const element_failure& f, refusals& refused) {
  raise_if_interrupted(f);
  if (refused.collect) {
    std::sort(refused.list.begin(), refused.list.end());
    py::list all;
    for (const auto& [index, message] : refused.list) all.append(py::make_tuple(index, message));
    return all;
  }
  if (!f.failed) return py::none();
  return py::make_tuple(f.index, f.message);
}

// (limits, failure): the upper limit of request i at cl[i].
py::tuple upper_limit_each(std::size_t n, const input_counts& Nm, const input_reals& b,
                           const input_reals& b_sd, effect_limit::shape b_shape, bool sideband,
                           const input_counts& Noff, const input_reals& tau, const input_reals& eff,
                           const input_reals& eff_sd, effect_limit::shape eff_shape,
                           const input_reals& cl, std::size_t threads, bool collect) {
  const prior_columns priors =
      priors_of(n, b, b_sd, b_shape, sideband, Noff, tau, eff, eff_sd, eff_shape);
  const column<std::int64_t> counts = column_of(Nm, n, "Nm");
  const column<double> levels = column_of(cl, n, "cl");
  py::array_t<double> limits{py::ssize_t(n)};
  double* out = limits.mutable_data();
  refusals refused;
  refused.collect = collect;
  const element_failure failure = for_each_request(
      n, threads, refused,
      [&](std::size_t i) {
        out[i] = effect_limit::upper_limit(priors.measurement_at(i, counts[i]), levels[i]);
      },
      [&](std::size_t i) { out[i] = not_a_number; });
  return py::make_tuple(limits, failure_of(failure, refused));
}

// (lower, upper, failure): the credible interval of `kind` of request i at cl[i].
py::tuple credible_interval_each(std::size_t n, const input_counts& Nm, const input_reals& b,
                                 const input_reals& b_sd, effect_limit::shape b_shape,
                                 bool sideband, const input_counts& Noff, const input_reals& tau,
                                 const input_reals& eff, const input_reals& eff_sd,
                                 effect_limit::shape eff_shape, const input_reals& cl,
                                 effect_limit::interval kind, std::size_t threads, bool collect) {
  const prior_columns priors =
      priors_of(n, b, b_sd, b_shape, sideband, Noff, tau, eff, eff_sd, eff_shape);
  const column<std::int64_t> counts = column_of(Nm, n, "Nm");
  const column<double> levels = column_of(cl, n, "cl");
  py::array_t<double> lower{py::ssize_t(n)};
  py::array_t<double> upper{py::ssize_t(n)};
  double* lower_out = lower.mutable_data();
  double* upper_out = upper.mutable_data();
  refusals refused;
  refused.collect = collect;
  const element_failure failure = for_each_request(
      n, threads, refused,
      [&](std::size_t i) {
        const effect_limit::credible_range r =
            effect_limit::credible_interval(priors.measurement_at(i, counts[i]), levels[i], kind);
        lower_out[i] = r.lower;
        upper_out[i] = r.upper;
      },
      [&](std::size_t i) { lower_out[i] = upper_out[i] = not_a_number; });
  return py::make_tuple(lower, upper, failure_of(failure, refused));
}

constexpr std::size_t bands = 5;

// (limits, counts, failure), n x 5: the expected limits of background i at
// cl[i], bands -2 .. 2, with the count at each quantile.
py::tuple expected_limits_each(std::size_t n, const input_reals& b, const input_reals& b_sd,
                               effect_limit::shape b_shape, bool sideband, const input_counts& Noff,
                               const input_reals& tau, const input_reals& eff,
                               const input_reals& eff_sd, effect_limit::shape eff_shape,
                               const input_reals& cl, std::size_t threads, bool collect) {
  const prior_columns priors =
      priors_of(n, b, b_sd, b_shape, sideband, Noff, tau, eff, eff_sd, eff_shape);
  const column<double> levels = column_of(cl, n, "cl");
  py::array_t<double> limits({py::ssize_t(n), py::ssize_t(bands)});
  py::array_t<std::int64_t> counts({py::ssize_t(n), py::ssize_t(bands)});
  double* limit_out = limits.mutable_data();
  std::int64_t* count_out = counts.mutable_data();
  refusals refused;
  refused.collect = collect;
  const element_failure failure = for_each_request(
      n, threads, refused,
      [&](std::size_t i) {
        const std::array<effect_limit::expected_limit, bands> e = effect_limit::expected_limits(
            priors.background_at(i), levels[i], priors.efficiency_at(i));
        for (std::size_t j = 0; j < bands; ++j) {
          limit_out[i * bands + j] = e[j].limit;
          count_out[i * bands + j] = e[j].Nm;
        }
      },
      [&](std::size_t i) {
        for (std::size_t j = 0; j < bands; ++j) {
          limit_out[i * bands + j] = not_a_number;
          count_out[i * bands + j] = -1;
        }
      });
  return py::make_tuple(limits, counts, failure_of(failure, refused));
}

}  // namespace

void bind_analysis(py::module_& m) {
  py::enum_<effect_limit::shape>(m, "shape", "The form of an uncertain quantity's prior.")
      .value("gamma", effect_limit::shape::gamma)
      .value("normal", effect_limit::shape::normal)
      .value("lognormal", effect_limit::shape::lognormal);
  py::enum_<effect_limit::interval>(m, "interval", "Which credible interval.")
      .value("upper", effect_limit::interval::upper)
      .value("central", effect_limit::interval::central)
      .value("shortest", effect_limit::interval::shortest);

  // The bands' quantiles, as the library states them with every result.
  py::list quantiles;
  for (const effect_limit::expected_limit& e : effect_limit::expected_limits(0.0, 0.5)) {
    quantiles.append(py::make_tuple(e.band, e.quantile));
  }
  m.attr("expected_bands") = py::tuple(quantiles);

  m.def("analysis_upper_limit_each", &upper_limit_each, py::arg("n"), py::arg("Nm"), py::arg("b"),
        py::arg("b_sd"), py::arg("b_shape"), py::arg("sideband"), py::arg("Noff"), py::arg("tau"),
        py::arg("eff"), py::arg("eff_sd"), py::arg("eff_shape"), py::arg("cl"), py::arg("threads"),
        py::arg("collect") = false,
        "(limits, failure): the upper limit of each request; failure is None or (index, "
        "message) of the first request refused; with collect, a refused request gives NaN and "
        "failure lists every (index, message).  Arrays of length n or 1.");
  m.def("credible_interval_each", &credible_interval_each, py::arg("n"), py::arg("Nm"),
        py::arg("b"), py::arg("b_sd"), py::arg("b_shape"), py::arg("sideband"), py::arg("Noff"),
        py::arg("tau"), py::arg("eff"), py::arg("eff_sd"), py::arg("eff_shape"), py::arg("cl"),
        py::arg("kind"), py::arg("threads"), py::arg("collect") = false,
        "(lower, upper, failure): the credible interval of each request.");
  m.def("expected_limits_each", &expected_limits_each, py::arg("n"), py::arg("b"), py::arg("b_sd"),
        py::arg("b_shape"), py::arg("sideband"), py::arg("Noff"), py::arg("tau"), py::arg("eff"),
        py::arg("eff_sd"), py::arg("eff_shape"), py::arg("cl"), py::arg("threads"),
        py::arg("collect") = false,
        "(limits, counts, failure), n x 5: the expected limits of each background, bands -2 .. "
        "2, with the count at each band's quantile.");
}

}  // namespace effect_limit_python
