#include "command_line/command_line.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/analysis_runner.hpp"
#include "command_line/analysis_writer.hpp"
#include "command_line/column_table.hpp"
#include "command_line/input_records.hpp"
#include "command_line/options.hpp"
#include "command_line/progress_line.hpp"
#include "command_line/quoted_text.hpp"
#include "command_line/request_line.hpp"
#include "command_line/request_runner.hpp"
#include "command_line/request_source.hpp"
#include "command_line/request_values.hpp"
#include "command_line/standard_descriptors.hpp"
#include "command_line/workbook_signature.hpp"

namespace command_line {

namespace {

int usage_error(const std::string& message) {
  std::fprintf(stderr, "%.*s: %s\nTry '%.*s --help'.\n", int(program_name.size()),
               program_name.data(), message.c_str(), int(program_name.size()), program_name.data());
  return 2;
}

// Today's runner and the analysis runner, one of which answers: the
// analysis runner when an option asks for it, or the first input's header
// has a column of its own (b_sd, eff, eff_sd, Noff, tau).
class answering {
 public:
  answering(request_runner& plain, analysis_runner& analysis, bool analysing)
      : plain_(plain), analysis_(analysis), analysing_(analysing) {}

  bool analysing() const { return analysing_; }
  void analyse() { analysing_ = true; }
  bool begun() const { return begun_; }

  void begin() {
    begun_ = true;
    analysing_ ? analysis_.begin() : plain_.begin();
  }
  std::vector<std::string> own_columns() const {
    return analysing_ ? analysis_.writer().own_columns() : plain_.own_columns();
  }
  void carry(const std::vector<std::string>& names) {
    plain_.carry(names);
    analysis_.writer().carry(names);
  }
  analysis_writer& analysis_output() { return analysis_.writer(); }
  void answer(const request_place& where, const request_line& r,
              const carried_fields& carried = {}) {
    analysing_ ? analysis_.answer(where, r, carried) : plain_.answer(where, r.value, carried);
  }
  void reject(const request_place& where, const request_line& read, std::string_view message,
              const carried_fields& carried = {}) {
    analysing_ ? analysis_.reject(where, read, message, carried)
               : plain_.reject(where, read, message, carried);
  }
  void fail(const std::string& message) {
    analysing_ ? analysis_.fail(message) : plain_.fail(message);
  }
  void report(const std::string& message) {
    analysing_ ? analysis_.report(message) : plain_.report(message);
  }
  void flush() { analysing_ ? analysis_.flush() : plain_.flush(); }
  bool all_answered() { return plain_.all_answered() && analysis_.all_answered(); }
  bool output_failed() const { return plain_.output_failed() || analysis_.output_failed(); }
  int output_error() const {
    return plain_.output_failed() ? plain_.output_error() : analysis_.output_error();
  }

 private:
  request_runner& plain_;
  analysis_runner& analysis_;
  bool analysing_;
  bool begun_ = false;
};

// The size of a regular file's contents; 0 for anything else.
std::uint64_t input_size(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return std::uint64_t(info.st_size);
}

// The progress line: at a terminal unless --no-progress, after a couple of
// seconds (--progress: at once); with the inputs' size when every one of
// them is a regular file.
std::unique_ptr<progress_line> start_progress(const options& settings,
                                              const std::vector<input_file>& files) {
  if (!settings.progress.value_or(true) || ::isatty(STDERR_FILENO) == 0) {
    return std::make_unique<progress_line>();
  }
  std::uint64_t total = 0;
  for (const input_file& file : files) {
    const std::uint64_t size = input_size(file.fd);
    if (size == 0) {
      total = 0;
      break;
    }
    total += size;
  }
  const std::chrono::milliseconds delay(settings.progress ? 0 : 2000);
  return std::make_unique<progress_line>(STDERR_FILENO, delay, total);
}

// Requests given as arguments: "argument N" names the request by the
// position of its Nm among the request values (1, 3, 5, ...); for expected
// limits a request is its b alone (1, 2, 3, ...).  Stops when a write has
// failed.
void answer_values(const std::vector<std::string>& values, answering& runner,
                   bool background_only) {
  const std::size_t step = background_only ? 1 : 2;
  for (std::size_t i = 0; i + step <= values.size() && !runner.output_failed(); i += step) {
    const request_place where{nullptr, std::int64_t(i + 1)};
    const Nm_value Nm = background_only ? Nm_value{} : read_Nm(values[i]);
    const b_value b = read_b(values[i + step - 1]);
    request_line read;
    read.has_Nm = !background_only && Nm.error.empty();
    read.has_b = b.error.empty();
    read.value.Nm = Nm.value;
    read.value.b = b.value;
    if (!Nm.error.empty()) {
      runner.reject(where, read, Nm.error);
    } else if (!b.error.empty()) {
      runner.reject(where, read, b.error);
    } else {
      runner.answer(where, read);
    }
  }
}

// The groups of analysis columns a header has.
shown_columns analysis_columns_of(const column_layout& layout) {
  shown_columns columns;
  columns.b_sd = layout.has(column_id::b_sd);
  columns.sideband = layout.has(column_id::Noff) || layout.has(column_id::tau);
  columns.eff = layout.has(column_id::eff) || layout.has(column_id::eff_sd);
  return columns;
}

std::string analysis_column_list(const column_layout& layout, const column_names& names) {
  std::string list;
  for (const column_id id :
       {column_id::b_sd, column_id::eff, column_id::eff_sd, column_id::Noff, column_id::tau}) {
    if (!layout.has(id)) continue;
    list += (list.empty() ? "" : ", ") + quoted_text(names.header_name[index_of(id)]);
  }
  return list;
}

// Settles the analysis columns the output shows on the options' and the
// first input's, and checks that a later input has none beyond those.
// Returns a usage error, or nothing.
std::string settle_analysis(const column_layout& layout, const options& settings, bool first,
                            answering& runner) {
  const shown_columns own = analysis_columns_of(layout);
  if (!own.b_sd && !own.sideband && !own.eff) return {};
  const std::string list = analysis_column_list(layout, settings.columns);
  if (settings.how == effect_limit::arithmetic::legacy) {
    return "the columns " + list +
           " need the exact arithmetic: --legacy computes limits over a known background only";
  }
  shown_columns shown = runner.analysis_output().shown();
  if (!first || runner.begun()) {
    if (runner.analysing() && shown.holds(own)) return {};
    return "the columns " + list + " are not in the output, whose columns were settled " +
           (first ? std::string("before this header was read (at a terminal, use -f csv or json)")
                  : "by the first input");
  }
  runner.analyse();
  shown.b_sd = shown.b_sd || own.b_sd;
  shown.sideband = shown.sideband || own.sideband;
  shown.eff = shown.eff || own.eff;
  runner.analysis_output().show(shown);
  return {};
}

// What the inputs share: the columns the output carries, named by the first
// input that has a record.
struct carried_columns {
  std::optional<std::vector<std::string>> names;
  std::string first_input;
  bool none_shown = false;  // a table begun before any header: it shows none
};

// Settles the output's carried columns on the first input's, and checks
// that a later input carries the same.  Returns a usage error, or nothing.
std::string settle_columns(const column_layout& layout, const std::string& name,
                           carried_columns& shared, answering& runner) {
  if (!shared.names) {
    // A table whose header went out before this input's was read (at a
    // terminal) has no room for carried columns, from this input or another.
    shared.none_shown = runner.begun();
    shared.names = shared.none_shown ? std::vector<std::string>() : layout.carried_name;
    shared.first_input = name;
    runner.carry(*shared.names);
    runner.begin();
    return {};
  }
  if (shared.none_shown || *shared.names == layout.carried_name) return {};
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
// header), or nothing.  Stops at the first failed write: answers nobody
// can read are not worth computing.  Notes on `progress` the records read
// over every input so far (`records_read`) and the bytes (after
// `read_before` of the inputs before).
std::string answer_records(const input_file& file, const std::string& name, const options& settings,
                           carried_columns& shared, answering& runner, progress_line& progress,
                           std::uint64_t& records_read, std::uint64_t read_before) {
  input_records records(
      file.fd, [&runner] { runner.flush(); }, settings.forced_delimiter);
  const column_needs needs{settings.analysis.expected};
  column_layout layout = layout_without_header(needs);
  std::vector<std::string_view> carried_texts;
  bool first = true;
  while (!runner.output_failed()) {
    const input_records::status status = records.next();
    progress.set_read(++records_read, read_before + records.bytes_consumed());
    if (status == input_records::status::end) return {};
    if (status == input_records::status::failed) {
      runner.fail(name + ": cannot read: " + std::strerror(records.error_number()));
      return {};
    }
    const request_place where{&name, records.line_number()};
    if (first) {
      first = false;
      const std::string_view workbook = workbook_format(records.first_bytes());
      if (!workbook.empty()) return name + ": " + workbook_message(workbook);
      const std::string place = name + ":" + std::to_string(records.line_number());
      const bool header =
          status == input_records::status::record && is_header(records.fields(), settings.columns);
      if (header) {
        header_layout read =
            read_header(records.fields(), settings.columns, runner.own_columns(), needs);
        if (!read.error.empty()) return place + ": " + read.error;
        layout = std::move(read.layout);
        std::string error = settle_analysis(layout, settings, !shared.names.has_value(), runner);
        if (!error.empty()) return place + ": " + error;
        if (runner.analysing()) {
          // The analysis output has columns of its own that a carried one may not take.
          read = read_header(records.fields(), settings.columns, runner.own_columns(), needs);
          if (!read.error.empty()) return place + ": " + read.error;
        }
      } else if (settings.columns.mapped) {
        if (status == input_records::status::error) {
          return place +
                 ": --column needs a header line, and this one cannot be read: " + records.error();
        }
        return place + ": --column needs a header line, not " + quoted_text(records.text());
      }
      records.set_comment_rule(layout.carried.empty() ? comment_rule::anywhere
                                                      : comment_rule::none);
      std::string error = settle_columns(layout, file.name, shared, runner);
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
        runner.answer(where, read, carried);
        break;
    }
  }
  return {};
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

  const csv_style style = settings.decimal_comma ? decimal_comma_style : csv_style{};
  request_runner plain(result_writer(settings.format, settings.levels, settings.digits,
                                     settings.how, settings.wide, style),
                       settings.how, stdout, stderr, settings.threads);
  analysis_runner analysis(analysis_writer(settings.format, settings.levels, settings.digits,
                                           settings.wide, settings.analysis, style),
                           settings.analysis, stdout, stderr, settings.threads);
  answering runner(plain, analysis, settings.analysis.in_use());
  const std::unique_ptr<progress_line> progress = start_progress(settings, inputs.files);
  plain.show_progress(progress.get());
  analysis.show_progress(progress.get());
  // The header goes out at once for requests given as arguments, and for a
  // table read from a terminal, before its first line is waited for; else
  // when the first input's header has settled the columns.
  if (!settings.values.empty() ||
      (settings.format == output_format::table && !inputs.files.empty() &&
       ::isatty(inputs.files.front().fd) != 0)) {
    runner.begin();
  }
  answer_values(settings.values, runner, settings.analysis.expected);
  carried_columns shared;
  // The names as messages show them, kept while blocks that name them are in flight.
  std::vector<std::string> names;
  for (const input_file& file : inputs.files) names.push_back(shown_name(file.name));
  std::string error;
  std::uint64_t read_before = 0;
  std::uint64_t records_read = 0;
  for (std::size_t i = 0; i < inputs.files.size(); ++i) {
    error = answer_records(inputs.files[i], names[i], settings, shared, runner, *progress,
                           records_read, read_before);
    read_before += input_size(inputs.files[i].fd);
    if (!error.empty() || runner.output_failed()) break;
  }
  runner.flush();
  progress->stop();
  plain.show_progress(nullptr);
  analysis.show_progress(nullptr);
  close_inputs(inputs.files);
  if (error.empty()) runner.begin();

  bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  int write_error = errno;
  if (runner.output_failed()) {
    written = false;
    write_error = runner.output_error();
  }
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
