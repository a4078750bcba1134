// The data formats behind the C API (host/api_formats.cpp): the catalog of
// format files, and walks of an output buffer with one of them, whole or
// step by step. api.cpp hands a name to these when no parser answers to it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/engine/format.h"
#include "host/doviriva.h"

namespace host {

// The name of the format whose name or alias is `name` (case ignored), or
// null. Loads the shipped formats at the first call.
const char* FormatNamed(const char* name);

// The same for a format's name only, aliases left out.
const char* FormatWithName(const char* name);

// The evidence of the index-th format (dv_format_name's order), or null.
const formats::Evidence* FormatEvidence(int index);

// A finding of a report as detection weighs it: its file and line, and the
// lines of the report it stands on (first line 1; last == first when the
// reader gives only where it starts, as the XML reader does).
struct ReportFinding {
  std::string file;
  int32_t line = 0;
  int32_t first = 0, last = 0;
};
// The findings of `text` read with the report kind named `kind` (none when
// no report kind answers to it), in this process: a report reader runs no
// code of a parser.
std::vector<ReportFinding> ReadFindings(const char* kind, std::string_view text);

// A whole walk of `output` (begun already) with the format named `format`.
int WalkFormat(const char* format, dv_buffer output, dv_callback callback, void* user);

// One step of the format's walk of `output`: the next message, *result 0
// when there is none. The first step after dv_begin, after another tool's
// step, or with another output, starts at the output's start.
int NextFormatMessage(const char* format, dv_buffer output, int* result);

// Fills the record when the last step was a format's; false otherwise.
bool CurrentFormatMessage(dv_record* record);

// Forgets the format walked step by step (a walk begun, a parser's step, a
// reset).
void EndFormatSteps();

// The directory a record's file is relative to (null: none), by one rule
// for the parsers and the data formats (api.cpp): `dirs` the directory lines
// the reader follows over the output, `line` the record's output line.
class MakeDirectories;
// make's directory lines over an output buffer (api.cpp), null for an
// unknown buffer: what a format without directory lines of its own follows,
// as the parsers do.
const MakeDirectories* MakeDirectoriesOf(dv_buffer output);
const char* RecordDirectory(const MakeDirectories* dirs, int32_t line, const char* file);

// Sets dv_last_error (api.cpp) and returns `code`.
int ApiFail(int code, std::string why);
// True, with DV_E_BUSY described, when a walk is in progress: `call` cannot
// be made now.
bool ApiRefused(const char* call);
// dv_walk and dv_begin for the library's own walks inside a walk (a format
// walking the tools it delegates to): the busy guard is the outer walk's.
int ApiWalk(const char* parser, dv_buffer output, dv_callback callback, void* user);
int ApiBegin(dv_buffer output);

}  // namespace host
