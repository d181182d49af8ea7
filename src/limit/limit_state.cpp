#include "limit/limit_state.hpp"

namespace limit {

thread_local limit_state state;

}  // namespace limit
