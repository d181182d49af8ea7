#include "command_line/command_line.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_line/options.hpp"
#include "command_line/quoted_text.hpp"
#include "command_line/request_line.hpp"
#include "command_line/request_runner.hpp"
#include "command_line/request_source.hpp"
#include "command_line/request_values.hpp"

namespace command_line {

namespace {

int usage_error(const std::string& message) {
  std::fprintf(stderr, "%.*s: %s\nTry '%.*s --help'.\n", int(program_name.size()),
               program_name.data(), message.c_str(), int(program_name.size()), program_name.data());
  return 2;
}

// Requests given as arguments: "argument N" names the request by the
// position of its Nm among the request values (1, 3, 5, ...).
void answer_values(const std::vector<std::string>& values, request_runner& runner) {
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    const std::string where = "argument " + std::to_string(i + 1);
    const Nm_value Nm = read_Nm(values[i]);
    const b_value b = read_b(values[i + 1]);
    if (!Nm.error.empty()) {
      runner.reject(where, Nm.error);
    } else if (!b.error.empty()) {
      runner.reject(where, b.error);
    } else {
      runner.answer(where, {Nm.value, b.value});
    }
  }
}

// The lines of one input.  Its first line with a value may be a header of
// column names, which is skipped.
void answer_lines(const input_file& file, request_runner& runner) {
  line_reader reader(file.fd, [] { std::fflush(stdout); });
  std::string line;
  bool header_possible = true;
  for (;;) {
    const line_reader::status status = reader.next(line);
    if (status == line_reader::status::end) return;
    if (status == line_reader::status::failed) {
      runner.reject(file.name, std::string("cannot read: ") + std::strerror(reader.error_number()));
      return;
    }
    const std::string where = file.name + ":" + std::to_string(reader.line_number());
    if (status == line_reader::status::too_long) {
      runner.reject(where, "line longer than " + std::to_string(max_line_length) +
                               " bytes: " + quoted_text(line));
      header_possible = false;
      continue;
    }
    const request_line read = read_request_line(line);
    if (read.kind == line_kind::nothing) continue;
    if (header_possible) {
      header_possible = false;
      if (is_header_line(line)) continue;
    }
    if (read.kind == line_kind::error) {
      runner.reject(where, read.error);
    } else {
      runner.answer(where, read.value);
    }
  }
}

}  // namespace

}  // namespace command_line

int run_command_line(int argc, char** argv) {
  using namespace command_line;
  const parsed_options parsed = parse_options(argc, argv);
  if (parsed.what == parsed_options::action::print) {
    std::fwrite(parsed.text.data(), 1, parsed.text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (parsed.what == parsed_options::action::usage_error) return usage_error(parsed.text);

  const options& settings = parsed.settings;
  opened_inputs inputs = open_inputs(settings.inputs);
  if (!inputs.error.empty()) return usage_error(inputs.error);

  request_runner runner(
      result_writer(settings.format, settings.levels, settings.digits, settings.how), settings.how,
      stdout, stderr);
  runner.begin();
  answer_values(settings.values, runner);
  for (const input_file& file : inputs.files) answer_lines(file, runner);
  close_inputs(inputs.files);

  bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (!written) runner.report(std::string("standard output: ") + std::strerror(errno));
  return runner.all_answered() && written ? 0 : 1;
}
