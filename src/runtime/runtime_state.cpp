#include "runtime/runtime_state.hpp"

namespace runtime {

struct runtime_state runtime_state;

}  // namespace runtime
