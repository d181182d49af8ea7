// The message texts of the numbered run-time errors that this system raises.
#pragma once

namespace runtime {

/// The one-line message for run-time error `number`; an empty text for a
/// number this system never raises.
const char* run_time_message(int number);

}  // namespace runtime
