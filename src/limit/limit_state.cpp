/*
 * Defines each thread's cache instance, starting empty on every thread.
 */
#include "limit/limit_state.hpp"

namespace limit {

thread_local limit_state thread_state;

}  // namespace limit
