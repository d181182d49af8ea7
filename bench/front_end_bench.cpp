// The command line's front end alone, per request: a csv file of requests
// read record by record, each request's values read, its rows formatted and
// written (to /dev/null), with a stand-in for the library that answers at
// once, so that what is timed is all but the solve.  One thread, three
// levels, csv in its long form as by default.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/column_table.hpp"
#include "command_line/input_records.hpp"
#include "command_line/request_batch.hpp"
#include "command_line/request_line.hpp"
#include "command_line/request_runner.hpp"
#include "command_line/result_writer.hpp"

namespace {

constexpr int request_count = 100000;

// Limits with as many digits as real ones have.
void stand_in(const effect_limit::limit_request*, std::size_t count, const double*,
              std::size_t levels, effect_limit::limit_result* limits, std::exception_ptr* errors,
              effect_limit::arithmetic) {
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < levels; ++j) {
      limits[i * levels + j] = {8.275782200593754 + double(i % 97) * 0.0123456789, {}};
    }
    errors[i] = nullptr;
  }
}

int request_file() {
  std::string text = "Nm,b\n";
  for (int i = 0; i < request_count; ++i) {
    text += std::to_string(i % 21) + "," + std::to_string(double(i % 1000) * 0.01003) + "\n";
  }
  const int fd = ::memfd_create("requests", 0);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size())) return -1;
  return fd;
}

void front_end_per_request(benchmark::State& state) {
  using namespace command_line;
  const int fd = request_file();
  std::FILE* const sink = std::fopen("/dev/null", "w");
  if (fd < 0 || sink == nullptr) {
    state.SkipWithError("no scratch file or /dev/null");
    return;
  }
  const std::vector<confidence_level> levels = {
      {0.6827, "68.27%"}, {0.9, "90%"}, {0.9545, "95.45%"}};
  const std::string name = "requests";
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    request_runner runner(
        result_writer(output_format::csv, levels, default_digits, effect_limit::arithmetic::exact),
        effect_limit::arithmetic::exact, sink, sink, 1, &stand_in);
    runner.begin();
    input_records records(
        fd, [] {}, std::nullopt);
    column_layout layout = layout_without_header();
    bool header = true;
    while (records.next() == input_records::status::record) {
      if (header) {
        header = false;
        layout = read_header(records.fields(), default_column_names(), {}).layout;
        records.set_comment_rule(comment_rule::anywhere);
        continue;
      }
      const request_line read =
          read_request_fields(records.fields(), records.text(), layout, records.reading());
      runner.answer({&name, records.line_number()}, read.value);
    }
    runner.flush();
  }
  state.SetItemsProcessed(state.iterations() * request_count);
  std::fclose(sink);
  ::close(fd);
}

}  // namespace

BENCHMARK(front_end_per_request)->Unit(benchmark::kMillisecond)->Iterations(5);
