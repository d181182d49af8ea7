/*
 * Collects read requests and refused lines into one block, computes the limits of every accepted
 * request in a single call, and renders rows and messages into buffers that write() emits
 * together. add_answer and add_reject append an entry and copy its carried fields (and a refused
 * line's message) into the shared text_ buffer, keeping offsets rather than views, so that text_
 * may reallocate as it grows. answer() must follow the adds: it fills limits_ and errors_ by
 * position among the accepted entries, walks every entry in input order, and marks how much of
 * out_ comes before each message. write() replays those marks and then clears the block.
 */
#include "command_line/request_batch.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace command_line {

namespace {

// A 64-bit integer takes at most 20 characters with its sign, so the 24-byte buffer always holds
// it, and the returned ptr marks the end of the digits; no terminator is written.
void append_integer(std::string& out, std::int64_t value) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Renders a request for messages, e.g. Nm 5 gives "(Nm=5, b=" then b as shortest_text writes it,
// then ")".
void append_request(std::string& out, const request& r) {
  out += "(Nm=";
  append_integer(out, r.Nm);
  out += ", b=";
  out += shortest_text(r.b);
  out += ')';
}

// What a search that stopped early left as its value.
const char* stop_warning(effect_limit::search_end end) {
  // A null result means the search converged and no warning is written.
  switch (end) {
    case effect_limit::search_end::too_many_bisections:
      return "too many bisections";
    case effect_limit::search_end::not_bracketed:
      return "root not bracketed for bisection";
    case effect_limit::search_end::converged:
      break;
  }
  return nullptr;
}

// Only too_many_bisections has its own wording; answer() calls this only when stop_warning gave a
// warning, so converged never reaches it.
const char* stop_value(effect_limit::search_end end) {
  return end == effect_limit::search_end::too_many_bisections ? "the last bisection point"
                                                              : "the best point the search reached";
}

}  // namespace

// Example: a null input with number 3 gives "argument 3"; an input named in.txt with number 12
// gives "in.txt:12".
void append_place(std::string& out, const request_place& where) {
  if (where.input == nullptr) {
    out += "argument ";
  } else {
    out += *where.input;
    out += ':';
  }
  append_integer(out, where.number);
}

// Field i of an entry spans from the previous end (carried_text for the first) to text_ends_[i];
// e.g. with text_ at 10 bytes and fields "ab" and "c", carried_text is 10 and the ends pushed are
// 12 and 13.
void request_batch::keep_carried(entry& e, const carried_fields& carried) {
  e.carried_text = text_.size();
  e.carried_begin = text_ends_.size();
  e.carried_count = carried.texts.size();
  for (const std::string_view text : carried.texts) {
    text_ += text;
    text_ends_.push_back(text_.size());
  }
}

// carried_views_ is cleared and refilled on every call; each view points into text_ and is rebuilt
// from the offsets that keep_carried recorded.
carried_fields request_batch::carried_of(const entry& e) {
  carried_views_.clear();
  std::size_t begin = e.carried_text;
  for (std::size_t i = e.carried_begin; i < e.carried_begin + e.carried_count; ++i) {
    carried_views_.emplace_back(text_.data() + begin, text_ends_[i] - begin);
    begin = text_ends_[i];
  }
  return carried_fields{carried_views_};
}

void request_batch::add_answer(const request_place& where, const request& r,
                               const carried_fields& carried) {
  // An accepted request has both values, and only accepted requests enter requests_, so its
  // position there equals the count of accepted entries before it, which answer() uses as k.
  entry& e = entries_.emplace_back();
  e.where = where;
  e.value = r;
  e.has_Nm = true;
  e.has_b = true;
  keep_carried(e, carried);
  requests_.push_back({r.Nm, r.b});
}

// Refused entries stay out of requests_; the message is copied into text_ so that the entry does
// not depend on the caller's buffer.
void request_batch::add_reject(const request_place& where, const request_line& read,
                               std::string_view message, const carried_fields& carried) {
  entry& e = entries_.emplace_back();
  e.where = where;
  e.value = read.value;
  e.has_Nm = read.has_Nm;
  e.has_b = read.has_b;
  e.refused = true;
  e.message_begin = text_.size();
  text_ += message;
  e.message_end = text_.size();
  keep_carried(e, carried);
}

// Builds "effect-limit: PLACE: message" plus a newline, and marks how much of out_ exists now, so
// that write() emits the rows formed before this message first.
void request_batch::report(const request_place& where, std::string_view message) {
  err_ += program_name;
  err_ += ": ";
  append_place(err_, where);
  err_ += ": ";
  err_ += message;
  err_ += '\n';
  marks_.push_back({out_.size(), err_.size()});
}

void request_batch::answer(const result_writer& writer, std::span<const double> confidences,
                           effect_limit::arithmetic how, batch_limits_function limits) {
  const std::size_t level_count = confidences.size();
  // limits_ is row-major: the result of accepted request k at level i is at k * level_count + i.
  limits_.resize(requests_.size() * level_count);
  errors_.resize(requests_.size());
  // When every entry was refused the batch function is not called at all.
  if (!requests_.empty()) {
    limits(requests_.data(), requests_.size(), confidences.data(), level_count, limits_.data(),
           errors_.data(), how);
  }
  out_.clear();
  err_.clear();
  marks_.clear();
  // Set false by any refusal or failed request below; warnings leave it true.
  all_answered_ = true;
  const std::vector<confidence_level>& levels = writer.levels();
  std::size_t answered = 0;
  for (const entry& e : entries_) {
    const carried_fields carried = carried_of(e);
    request_line read;
    read.value = e.value;
    read.has_Nm = e.has_Nm;
    read.has_b = e.has_b;
    if (e.refused) {
      const std::string_view message(text_.data() + e.message_begin,
                                     e.message_end - e.message_begin);
      all_answered_ = false;
      report(e.where, message);
      writer.append_error_rows(out_, read, message, carried);
      continue;
    }
    // k counts accepted entries only, matching the order of requests_ and of errors_.
    const std::size_t k = answered++;
    const std::span<const effect_limit::limit_result> found(limits_.data() + k * level_count,
                                                            level_count);
    message_.clear();
    // A failure stored for this request by the batch call becomes the message, with its what()
    // text when it is a std::exception.
    if (errors_[k]) {
      message_ = "no limits for ";
      append_request(message_, e.value);
      message_ += ": ";
      try {
        std::rethrow_exception(errors_[k]);
      } catch (const std::exception& error) {
        message_ += error.what();
      } catch (...) {
        message_ += "an unknown failure";
      }
    } else {
      // A non-finite limit at any level fails the whole request; the first such level is named.
      for (std::size_t i = 0; i < level_count; ++i) {
        if (!std::isfinite(found[i].limit)) {
          message_ = "no finite limit at " + levels[i].label + " ";
          append_request(message_, e.value);
          break;
        }
      }
    }
    // A failed request gets error rows in place of its limits, in the same input order.
    if (!message_.empty()) {
      all_answered_ = false;
      report(e.where, message_);
      writer.append_error_rows(out_, read, message_, carried);
      continue;
    }
    // Warnings do not fail the request: its rows are still written after any warning messages.
    for (std::size_t i = 0; i < level_count; ++i) {
      if (const char* warning = stop_warning(found[i].end)) {
        message_.clear();
        message_ += "warning: ";
        message_ += warning;
        message_ += " at " + levels[i].label + " ";
        append_request(message_, e.value);
        message_ += "; the value printed is ";
        message_ += stop_value(found[i].end);
        report(e.where, message_);
      }
    }
    writer.append_rows(out_, e.value, found, carried);
  }
}

// Before each message, writes the rows that preceded it and flushes both streams, so that output
// and messages sent to one place keep the order a request at a time gives.
void request_batch::write(std::FILE* out, std::FILE* err) {
  std::size_t written = 0;
  std::size_t reported = 0;
  for (const message_mark& mark : marks_) {
    std::fwrite(out_.data() + written, 1, mark.out_position - written, out);
    written = mark.out_position;
    std::fflush(out);
    std::fwrite(err_.data() + reported, 1, mark.err_end - reported, err);
    reported = mark.err_end;
    std::fflush(err);
  }
  // The rows after the last message.
  std::fwrite(out_.data() + written, 1, out_.size() - written, out);
  // Clearing empties the block for reuse; the vectors keep their allocated capacity.
  entries_.clear();
  requests_.clear();
  text_.clear();
  text_ends_.clear();
  out_.clear();
  err_.clear();
  marks_.clear();
}

}  // namespace command_line
