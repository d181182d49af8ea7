#include "console/console_state.hpp"

namespace console {

console_state process_state;

}  // namespace console
