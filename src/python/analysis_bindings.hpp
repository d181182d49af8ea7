// The analysis entry points of <effect-limit/analysis.hpp> in effect_limit._core:
// uncertain background and efficiency, sidebands, credible intervals and
// expected limits over flat arrays.
#pragma once

#include <pybind11/pybind11.h>

namespace effect_limit_python {

/// Adds the analysis functions and their enumerations to the module.
void bind_analysis(pybind11::module_& m);

}  // namespace effect_limit_python
