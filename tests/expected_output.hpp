// The calculator's own texts, as end-to-end tests expect them byte for byte.
#pragma once

#include <string>

namespace expected {

/// The seven banner lines as they reach standard output (no line end after the last).
inline std::string banner() {
  return std::string("  \r\n") + "     Estimation of upper limit on effect in accordance\r\n" +
         "        with O.Helene procedure (NIMA 212(1983)319)\r\n" +
         "                       EffLimit 2026 \r\n" + "  \r\n" +
         "Nm - measured number of events\r\n" + "b  - supposed background";
}

/// The prompt: end of the previous line, an empty line, the prompt text.
inline const std::string prompt = "\r\n\r\nNm, b : ";

inline const std::string label68 = "effect's limit with 68.27% = ";
inline const std::string label90 = "                    90.00% = ";
inline const std::string label95 = "                    95.45% = ";

/// A 15-column right-justified field holding `number`.
inline std::string field(const std::string& number) {
  return std::string(15 - number.size(), ' ') + number;
}

/// The three result lines of a request; `first_prefix` is what precedes the
/// first label (nothing on a terminal; the record's leading blank when the
/// output continues the prompt's line of separate units).
inline std::string results(const std::string& first_prefix, const std::string& v68,
                           const std::string& v90, const std::string& v95) {
  return first_prefix + label68 + field(v68) + "\r\n" + label90 + field(v90) + "\r\n" + label95 +
         field(v95);
}

/// The report at the end of the input.
inline std::string end_of_input_report() {
  return "\r\nrun-time error F6501: READ(CON)\r\n- end of input\r\n";
}

}  // namespace expected
