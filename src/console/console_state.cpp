#include "console/console_state.hpp"

namespace console {

struct console_state console_state;

}  // namespace console
