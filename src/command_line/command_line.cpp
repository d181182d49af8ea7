#include "command_line/command_line.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/column_table.hpp"
#include "command_line/input_records.hpp"
#include "command_line/options.hpp"
#include "command_line/quoted_text.hpp"
#include "command_line/request_line.hpp"
#include "command_line/request_runner.hpp"
#include "command_line/request_source.hpp"
#include "command_line/request_values.hpp"
#include "command_line/standard_descriptors.hpp"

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
    const request_place where{nullptr, std::int64_t(i + 1)};
    const Nm_value Nm = read_Nm(values[i]);
    const b_value b = read_b(values[i + 1]);
    request_line read;
    read.has_Nm = Nm.error.empty();
    read.has_b = b.error.empty();
    read.value = {Nm.value, b.value};
    if (!Nm.error.empty()) {
      runner.reject(where, read, Nm.error);
    } else if (!b.error.empty()) {
      runner.reject(where, read, b.error);
    } else {
      runner.answer(where, read.value);
    }
  }
}

// What the inputs share: the columns the output carries, named by the first
// input that has a record.
struct carried_columns {
  std::optional<std::vector<std::string>> names;
  std::string first_input;
};

// Settles the output's carried columns on the first input's, and checks
// that a later input carries the same.  Returns a usage error, or nothing.
std::string settle_columns(const column_layout& layout, const std::string& name,
                           carried_columns& shared, request_runner& runner, output_format format) {
  if (!shared.names) {
    shared.names = layout.carried_name;
    shared.first_input = name;
    runner.carry(layout.carried_name);
    runner.begin();
    return {};
  }
  if (format == output_format::table || *shared.names == layout.carried_name) return {};
  const auto list = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& column : names)
      text += (text.empty() ? "" : ", ") + quoted_text(column);
    return text.empty() ? std::string("none") : text;
  };
  return "its other columns (" + list(layout.carried_name) + ") are not those of " +
         shown_name(shared.first_input) + " (" + list(*shared.names) + ")";
}

// The carried fields of a record, picked from `fields` into `texts`.
carried_fields pick_carried(std::span<const std::string> fields,
                            const std::vector<std::size_t>& positions,
                            std::vector<std::string_view>& texts) {
  texts.clear();
  for (const std::size_t position : positions) {
    texts.emplace_back(position < fields.size() ? std::string_view(fields[position])
                                                : std::string_view());
  }
  return carried_fields{texts};
}

// The records of one input, whose name messages show as `name`.  Its first
// record may be a header of column names.  Returns a usage error (a bad
// header), or nothing.
std::string answer_records(const input_file& file, const std::string& name, const options& settings,
                           carried_columns& shared, request_runner& runner) {
  input_records records(
      file.fd, [&runner] { runner.flush(); }, settings.forced_delimiter);
  column_layout layout = layout_without_header();
  std::vector<std::string_view> carried_texts;
  bool first = true;
  for (;;) {
    const input_records::status status = records.next();
    if (status == input_records::status::end) return {};
    if (status == input_records::status::failed) {
      runner.fail(name + ": cannot read: " + std::strerror(records.error_number()));
      return {};
    }
    const request_place where{&name, records.line_number()};
    if (first) {
      first = false;
      const std::string place = name + ":" + std::to_string(records.line_number());
      const bool header =
          status == input_records::status::record && is_header(records.fields(), settings.columns);
      if (header) {
        header_layout read = read_header(records.fields(), settings.columns, runner.own_columns());
        if (!read.error.empty()) return place + ": " + read.error;
        layout = std::move(read.layout);
      } else if (settings.columns.mapped) {
        return place + ": --column needs a header line, not " + quoted_text(records.text());
      }
      records.set_comment_rule(layout.carried.empty() ? comment_rule::anywhere
                                                      : comment_rule::none);
      std::string error = settle_columns(layout, file.name, shared, runner, settings.format);
      if (!error.empty()) return place + ": " + error;
      if (header) continue;
    }
    if (status == input_records::status::error) {
      runner.reject(where, request_line{}, records.error(),
                    pick_carried({}, layout.carried, carried_texts));
      continue;
    }
    const carried_fields carried = pick_carried(records.fields(), layout.carried, carried_texts);
    const request_line read =
        read_request_fields(records.fields(), records.text(), layout, records.reading());
    switch (read.kind) {
      case line_kind::nothing:
        break;
      case line_kind::error:
        runner.reject(where, read, read.error, carried);
        break;
      case line_kind::request:
        runner.answer(where, read.value, carried);
        break;
    }
  }
}

}  // namespace

}  // namespace command_line

int run_command_line(int argc, char** argv) {
  using namespace command_line;
  const held_descriptors held = hold_standard_descriptors();
  const parsed_options parsed = parse_options(argc, argv);
  if (parsed.what == parsed_options::action::print) {
    std::fwrite(parsed.text.data(), 1, parsed.text.size(), stdout);
    return std::fflush(stdout) == 0 && !held.output_closed ? 0 : 1;
  }
  if (parsed.what == parsed_options::action::usage_error) return usage_error(parsed.text);

  const options& settings = parsed.settings;
  opened_inputs inputs = open_inputs(settings.inputs, held.input_closed);
  if (!inputs.error.empty()) return usage_error(inputs.error);

  request_runner runner(
      result_writer(settings.format, settings.levels, settings.digits, settings.how, settings.wide),
      settings.how, stdout, stderr, settings.threads);
  // The table's header does not depend on the inputs' columns: it goes out
  // at once, before any input is waited for.
  if (settings.format == output_format::table || !settings.values.empty()) runner.begin();
  answer_values(settings.values, runner);
  carried_columns shared;
  // The names as messages show them, kept while blocks that name them are in flight.
  std::vector<std::string> names;
  for (const input_file& file : inputs.files) names.push_back(shown_name(file.name));
  std::string error;
  for (std::size_t i = 0; i < inputs.files.size(); ++i) {
    error = answer_records(inputs.files[i], names[i], settings, shared, runner);
    if (!error.empty()) break;
  }
  runner.flush();
  close_inputs(inputs.files);
  if (error.empty()) runner.begin();

  bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  int write_error = errno;
  if (held.output_closed) {
    written = false;
    write_error = EBADF;
  }
  if (!written) runner.report(std::string("standard output: ") + std::strerror(write_error));
  if (!error.empty()) {
    usage_error(error);
    return 2;
  }
  return runner.all_answered() && written ? 0 : 1;
}
