/*
 * Defines the single process-wide platform_state that the platform layer's functions share.
 */
#include "platform/platform_state.hpp"

namespace platform {

platform_state process_state;

}  // namespace platform
