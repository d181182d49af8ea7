// effect-limit: upper limits on a signal over a known background for
// counting experiments, in an endless console dialogue.
#include "runtime/start_up.hpp"

int main() {
  runtime::start_up();
}
