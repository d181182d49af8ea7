#include "platform/platform_state.hpp"

namespace platform {

struct platform_state platform_state;

}  // namespace platform
