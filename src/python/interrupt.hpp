// Whether a long call should stop: a signal is pending for the interpreter
// (Ctrl-C, SIGINT, or any signal whose Python handler raises).
#pragma once

#include <pybind11/pybind11.h>

#include "parallel.hpp"

namespace effect_limit_python {

/// Runs the interpreter's pending signal handlers, taking the interpreter
/// lock for it, and says whether one raised: the exception is then set, for
/// pybind11::error_already_set to carry once the work has stopped.  For the
/// calling thread of a computation that runs without the lock.
inline bool python_signal_raised() {
  const pybind11::gil_scoped_acquire locked;
  return PyErr_CheckSignals() != 0;
}

/// Raises the exception a signal handler set, where the work stopped for it.
/// Call it with the interpreter lock held.
inline void raise_if_interrupted(const element_failure& f) {
  if (f.interrupted) throw pybind11::error_already_set();
}

}  // namespace effect_limit_python
