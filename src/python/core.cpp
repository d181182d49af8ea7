// effect_limit._core: the library's entry points over whole arrays.
//
// The Python package (effect_limit/__init__.py) checks and broadcasts the
// arguments with numpy and hands flat, contiguous arrays to these functions.
// They compute without the interpreter lock, split across threads in
// contiguous blocks; each element is one call of the library's pure entry
// point, so the bits do not depend on how the work is split.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis_bindings.hpp"
#include "effect-limit/limit.hpp"
#include "interrupt.hpp"
#include "parallel.hpp"

namespace py = pybind11;

namespace {

using input_counts = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
using input_reals = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Below this many elements per thread a thread costs more than it saves.
constexpr std::size_t min_elements_per_thread = 64;
// Elements a thread takes at a time: a fraction of a millisecond of work
// (an exact limit costs at most a few microseconds), so that a stop is seen
// at once; one at a time in legacy arithmetic, whose requests take up to a
// tenth of a second at the largest counts it computes.
std::size_t elements_per_chunk(bool legacy) {
  return legacy ? 1 : 256;
}

effect_limit::arithmetic arithmetic_of(bool legacy) {
  return legacy ? effect_limit::arithmetic::legacy : effect_limit::arithmetic::exact;
}

std::uint8_t end_code(effect_limit::search_end end) {
  return std::uint8_t(end);
}

// Runs compute over [0, n) on up to `threads` threads, without the
// interpreter lock, and raises the exception of an interrupt, else throws the
// failure of the lowest index, with that index.
template <class Compute>
void for_each_index(std::size_t n, std::size_t threads, std::size_t chunk, const Compute& compute) {
  effect_limit_python::element_failure failure;
  {
    const py::gil_scoped_release unlocked;
    failure =
        effect_limit_python::for_each_index(n, threads, min_elements_per_thread, chunk, compute,
                                            effect_limit_python::python_signal_raised);
  }
  effect_limit_python::raise_if_interrupted(failure);
  if (failure.failed) {
    throw std::invalid_argument(failure.message + " (element " + std::to_string(failure.index) +
                                ")");
  }
}

std::size_t length_of(const py::array& a, const char* name) {
  if (a.ndim() != 1) throw std::invalid_argument(std::string(name) + " must be one-dimensional");
  return std::size_t(a.shape(0));
}

// One argument over the requests: n values, or one for all (no copy of a
// broadcast scalar: a copy of 10^8 values takes a second, deaf to Ctrl-C).
template <class T>
struct column {
  const T* data;
  std::size_t stride;
  T operator[](std::size_t i) const { return data[i * stride]; }
};

// The column of `a`: of length n, or, where the caller gave n (`shared`),
// of length 1 too; else throws with `mismatch`.
template <class T>
column<T> column_of(const py::array_t<T, py::array::c_style | py::array::forcecast>& a,
                    std::size_t n, bool shared, const char* name, const char* mismatch) {
  const std::size_t length = length_of(a, name);
  if (length != n && !(shared && length == 1)) throw std::invalid_argument(mismatch);
  return {a.data(), length == n ? std::size_t(1) : std::size_t(0)};
}

// The limits of Nm[i], b[i] at cl[i], with the way each search ended.  With
// n given, each array has length n or 1 (one value for all).
py::tuple upper_limit_each(const input_counts& Nm, const input_reals& b, const input_reals& cl,
                           bool legacy, std::size_t threads, std::optional<std::size_t> given_n) {
  const char* mismatch =
      given_n ? "Nm, b and cl must have length n or 1" : "Nm, b and cl must have the same length";
  const std::size_t n = given_n.value_or(length_of(Nm, "Nm"));
  const column<std::int64_t> counts = column_of(Nm, n, bool(given_n), "Nm", mismatch);
  const column<double> backgrounds = column_of(b, n, bool(given_n), "b", mismatch);
  const column<double> levels = column_of(cl, n, bool(given_n), "cl", mismatch);
  py::array_t<double> limits{py::ssize_t(n)};
  py::array_t<std::uint8_t> ends{py::ssize_t(n)};
  double* limit_out = limits.mutable_data();
  std::uint8_t* end_out = ends.mutable_data();
  const effect_limit::arithmetic how = arithmetic_of(legacy);
  for_each_index(n, threads, elements_per_chunk(legacy), [&](std::size_t i) {
    const effect_limit::limit_result r =
        effect_limit::upper_limit_result(counts[i], backgrounds[i], levels[i], how);
    limit_out[i] = r.limit;
    end_out[i] = end_code(r.end);
  });
  return py::make_tuple(limits, ends);
}

// Requests per call of the library's batch entry point: the floating-point
// environment is held once per block, and nothing is allocated per request.
// At most this many; fewer where a block would take long (see
// elements_per_chunk): as many as make about 1024 limits.
constexpr std::size_t requests_per_block = 256;
std::size_t requests_per_block_of(bool legacy, std::size_t levels) {
  if (legacy) return 1;
  return std::clamp<std::size_t>(1024 / levels, 1, requests_per_block);
}

// The limits of Nm[i], b[i] at every level of `cl`: n rows of cl.size()
// limits.  With n given, Nm and b have length n or 1 (one value for all).
py::tuple upper_limits_each(const input_counts& Nm, const input_reals& b, const input_reals& cl,
                            bool legacy, std::size_t threads, std::optional<std::size_t> given_n) {
  const char* mismatch =
      given_n ? "Nm and b must have length n or 1" : "Nm and b must have the same length";
  const std::size_t n = given_n.value_or(length_of(Nm, "Nm"));
  const column<std::int64_t> counts = column_of(Nm, n, bool(given_n), "Nm", mismatch);
  const column<double> backgrounds = column_of(b, n, bool(given_n), "b", mismatch);
  const std::size_t k = length_of(cl, "cl");
  py::array_t<double> limits({py::ssize_t(n), py::ssize_t(k)});
  py::array_t<std::uint8_t> ends({py::ssize_t(n), py::ssize_t(k)});
  const std::vector<double> levels(cl.data(), cl.data() + k);
  double* limit_out = limits.mutable_data();
  std::uint8_t* end_out = ends.mutable_data();
  const effect_limit::arithmetic how = arithmetic_of(legacy);
  // With no level there is nothing to compute, nor any argument to check.
  if (k == 0) return py::make_tuple(limits, ends);
  const std::size_t per_block = requests_per_block_of(legacy, k);
  const std::size_t blocks = (n + per_block - 1) / per_block;
  // The first failing element of each block, for the message.
  std::vector<std::size_t> failed_element(blocks);
  effect_limit_python::element_failure failure;
  {
    const py::gil_scoped_release unlocked;
    failure = effect_limit_python::for_each_index(
        blocks, threads, min_elements_per_thread / per_block + 1, 1,
        [&](std::size_t block) {
          const std::size_t first = block * per_block;
          const std::size_t count = std::min(per_block, n - first);
          effect_limit::limit_request requests[requests_per_block];
          std::exception_ptr errors[requests_per_block];
          for (std::size_t i = 0; i < count; ++i) {
            requests[i] = {counts[first + i], backgrounds[first + i]};
          }
          std::vector<effect_limit::limit_result> results(count * k);
          effect_limit::upper_limits_batch(requests, count, levels.data(), k, results.data(),
                                           errors, how);
          for (std::size_t i = 0; i < count; ++i) {
            if (errors[i]) {
              failed_element[block] = first + i;
              std::rethrow_exception(errors[i]);
            }
            for (std::size_t j = 0; j < k; ++j) {
              limit_out[(first + i) * k + j] = results[i * k + j].limit;
              end_out[(first + i) * k + j] = end_code(results[i * k + j].end);
            }
          }
        },
        effect_limit_python::python_signal_raised);
  }
  effect_limit_python::raise_if_interrupted(failure);
  if (failure.failed) {
    throw std::invalid_argument(failure.message + " (element " +
                                std::to_string(failed_element[failure.index]) + ")");
  }
  return py::make_tuple(limits, ends);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The compiled core of effect_limit: flat arrays in, limits out. Use effect_limit.";
  m.attr("__version__") = EFFECT_LIMIT_VERSION;
  m.attr("max_Nm") = effect_limit::max_Nm;
  m.def("upper_limit_each", &upper_limit_each, py::arg("Nm"), py::arg("b"), py::arg("cl"),
        py::arg("legacy"), py::arg("threads"), py::arg("n") = py::none(),
        "(limits, ends) of Nm[i], b[i] at cl[i]; flat arrays of one length, or, with n, each of "
        "length n or 1.");
  m.def("upper_limits_each", &upper_limits_each, py::arg("Nm"), py::arg("b"), py::arg("cl"),
        py::arg("legacy"), py::arg("threads"), py::arg("n") = py::none(),
        "(limits, ends), n x len(cl), of Nm[i], b[i] at every level of cl; Nm and b of one "
        "length, or, with n, each of length n or 1.");
  effect_limit_python::bind_analysis(m);
}
