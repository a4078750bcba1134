#include "cli/walk.h"

#include <cstdint>

namespace cli {

namespace {

bool SameRecord(const host::Record& a, const host::Record& b) {
  return a.has_file == b.has_file && a.file == b.file && a.line == b.line && a.column == b.column &&
         a.has_message == b.has_message && a.message == b.message;
}

}  // namespace

WalkOutcome Walk(const Tool& tool, BufferHandle output, const std::function<void(const Report&)>& emit) {
  const std::string* text = host::BufferText(output);
  // No parser reports more messages than the output has bytes; a walk past
  // that is going round in circles (a cursor that moves back and forth).
  const int64_t max_calls = 2 * static_cast<int64_t>(text ? text->size() : 0) + 1000;

  SetCurrentBuffer(output);
  SetOffset(0);
  bool have_previous = false;
  int repeats = 0;
  int32_t previous_offset = 0;
  int previous_result = 0;
  host::Record previous_record;

  for (int64_t calls = 1;; ++calls) {
    // The host makes the output current before every call; the cursor stays
    // where the previous call left it.
    SetCurrentBuffer(output);
    intptr_t result = 0;
    std::string error;
    if (!host::Call(tool.registered, {}, &result, &error))
      return {WalkEnd::kCallFailed, "cannot call the " + tool.base + " parser: " + error};
    if (result == 0) return {};

    SetCurrentBuffer(output);
    Report report;
    report.tool = tool.base;
    report.result = static_cast<int>(result);
    report.record = host::CurrentRecord();
    report.output_line = GetLine();
    int32_t offset = GetOffset();

    if (have_previous && offset == previous_offset && report.result == previous_result &&
        SameRecord(report.record, previous_record)) {
      if (++repeats >= kStallRepeats)
        return {WalkEnd::kStalled, "the " + tool.base + " parser makes no progress at output line " +
                                       std::to_string(report.output_line) + " (same message " +
                                       std::to_string(kStallRepeats + 1) + " times in a row); walk stopped"};
    } else {
      repeats = 0;
    }
    have_previous = true;
    previous_offset = offset;
    previous_result = report.result;
    previous_record = report.record;

    emit(report);
    if (calls >= max_calls)
      return {WalkEnd::kTooLong, "the " + tool.base + " parser reported " + std::to_string(calls) +
                                     " messages, more than the output can hold; walk stopped"};
  }
}

}  // namespace cli
