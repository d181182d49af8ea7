// effect-limit: upper limits on a signal over a known background for
// counting experiments, in an endless console dialogue.
#include "start_up.hpp"

int main() {
  start_up();
}
