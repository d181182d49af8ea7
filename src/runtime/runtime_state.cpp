#include "runtime/runtime_state.hpp"

namespace runtime {

runtime_state process_state;

}  // namespace runtime
