// The calculator's main routine: the banner, then prompt, read, compute and
// print, for ever.
#include <cstdint>

#include "console/console_unit.hpp"
#include "dialogue/run_time_services.hpp"
#include "library/legacy_answer.hpp"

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

// The request and its results persist for the whole run: a value the input
// leaves unassigned keeps the one from the request before.
struct dialogue_state {
  std::int32_t Nm = 0;
  float b = 0.0f;
  float results[3] = {};
};
dialogue_state dialogue;

}  // namespace

void run_dialogue() {
  for (const text_item& line : banner) {
    output_begin(default_output_unit, nullptr, 0);
    output_text_item(line.text, line.length);
    output_end();
  }
  for (;;) {
    output_begin(default_output_unit, prompt_format, -1);
    output_end();

    free_input_begin(default_input_unit);
    free_input_integer(dialogue.Nm);
    free_input_real(dialogue.b);
    free_input_end();

    // A count or background below zero has no limit: an input error, like
    // any other value the statement could not use.  (-0 counts as 0.)
    if (dialogue.Nm < 0) console::raise_read_error(6505);
    if (dialogue.b < 0.0f) console::raise_read_error(6506);

    // All three limits are computed before anything is printed.
    for (int i = 0; i < 3; ++i) {
      dialogue.results[i] =
          effect_limit::legacy_answer(dialogue.Nm, dialogue.b, levels[i].confidence, pause_prompt)
              .value;
    }
    for (int i = 0; i < 3; ++i) {
      output_begin(default_output_unit, nullptr, 0);
      output_text_item(levels[i].label.text, levels[i].label.length);
      output_real_item(dialogue.results[i]);
      output_end();
    }
  }
}
