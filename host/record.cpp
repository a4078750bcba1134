// The message record: the fields a parser sets for the message it reports
// (source file, line, column, text), each kept until it is set again, and the
// list of parser names the library announces at start-up. Every string is
// copied when it is given: callers release or reuse theirs at once.
//
// Invariant (RecordState::CheckInvariants, asserted in debug builds): a field
// set to null holds the empty string, so records that report the same
// message compare equal field by field (the walk's stall guard compares them).
#include "host/internal.h"

namespace host::internal {

RecordState& TheRecord() {
  static RecordState state;
  return state;
}

void RecordState::Reset() {
  record = Record{};
  parser_list.clear();
}

void RecordState::CheckInvariants() const {
  assert((record.has_file || record.file.empty()) && "a record without a file holds a file name");
  assert((record.has_message || record.message.empty()) && "a record without a message holds a text");
}

}  // namespace host::internal

using host::internal::TheRecord;

extern "C" {

void ERRORSRCFILE(const char* file) {
  host::Record& r = TheRecord().record;
  r.has_file = file != nullptr;
  r.file = file ? file : "";
  TheRecord().CheckInvariants();
}
void ERRORLINE(int32_t line) { TheRecord().record.line = line; }
void ERRORCOLUMN(int32_t column) { TheRecord().record.column = column; }
void ERRORMSGLINE(const char* message) {
  host::Record& r = TheRecord().record;
  r.has_message = message != nullptr;
  r.message = message ? message : "";
  TheRecord().CheckInvariants();
}
void AddErrorInfoName(const char* name) {
  if (name) TheRecord().parser_list.emplace_back(name);
}

}  // extern "C"

namespace host {
const Record& CurrentRecord() { return TheRecord().record; }
void ClearRecord() { TheRecord().record = Record{}; }
const std::vector<std::string>& ParserList() { return TheRecord().parser_list; }
}  // namespace host
