// The calculator's main routine: the banner, then prompt, read, compute and
// print, for ever.
#include "dialogue/dialogue.hpp"

#include <cstdint>

#include "console/console_unit.hpp"
#include "console/free_input.hpp"
#include "console/output_statement.hpp"
#include "console/pause.hpp"
#include "library/legacy_answer.hpp"
#include "runtime/run_time_messages.hpp"

namespace dialogue {
namespace {

struct text_item {
  const char* text;
  std::int32_t length;
};

template <std::size_t N>
constexpr text_item item(const char (&text)[N]) {
  return {text, std::int32_t(N - 1)};
}

constexpr text_item banner[] = {
    item("  "),
    item("     Estimation of upper limit on effect in accordance"),
    item("        with O.Helene procedure (NIMA 212(1983)319)"),
    item("                       EffLimit 2026 "),
    item("  "),
    item("Nm - measured number of events"),
    item("b  - supposed background"),
};

struct confidence_level {
  double confidence;
  text_item label;
};

constexpr confidence_level levels[] = {
    {0.6827, item("effect's limit with 68.27% = ")},
    {0.90, item("                    90.00% = ")},
    {0.9545, item("                    95.45% = ")},
};

constexpr char prompt_format[] = "(/,' Nm, b : ',$)";

}  // namespace

void run_dialogue() {
  using console::default_input_unit;
  using console::default_output_unit;
  // The request persists for the whole run: a value the input leaves
  // unassigned keeps the one from the request before.
  std::int32_t Nm = 0;
  float b = 0.0f;
  float results[3] = {};

  for (const text_item& line : banner) {
    console::output_begin(default_output_unit, nullptr, 0);
    console::output_text_item(line.text, line.length);
    console::output_end();
  }
  for (;;) {
    console::output_begin(default_output_unit, prompt_format, -1);
    console::output_end();

    console::free_input_begin(default_input_unit);
    console::free_input_integer(Nm);
    console::free_input_real(b);
    console::free_input_end();

    // A count or background below zero has no limit: an input error, like
    // any other value the statement could not use.  (-0 counts as 0.)
    if (Nm < 0) console::raise_read_error(runtime::error_negative_count);
    if (b < 0.0f) console::raise_read_error(runtime::error_negative_background);

    // All three limits are computed before anything is printed.
    for (int i = 0; i < 3; ++i) {
      results[i] = library::legacy_answer(Nm, b, levels[i].confidence, console::pause_prompt).value;
    }
    for (int i = 0; i < 3; ++i) {
      console::output_begin(default_output_unit, nullptr, 0);
      console::output_text_item(levels[i].label.text, levels[i].label.length);
      console::output_real_item(results[i]);
      console::output_end();
    }
  }
}

}  // namespace dialogue
