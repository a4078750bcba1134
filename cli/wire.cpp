/*
 * Flattens a Report into one byte string and rebuilds it. The bytes carry no field names or
 * version, so both functions must list the same fields in the same order, and a change to one
 * needs the same change in the other. A leading flag byte says which optional parts were set.
 */
#include "cli/wire.h"

#include <utility>

namespace cli {

std::string EncodeReport(const Report& report) {
  std::string out;
  // Keeps an absent optional apart from an empty one, since both are written below as length 0;
  // file and code alone give 1 | 4 = 5.
  out += static_cast<char>((report.file ? 1 : 0) | (report.message ? 2 : 0) | (report.code ? 4 : 0) |
                           (report.new_context ? 8 : 0) | (report.finding ? 16 : 0));
  // A negative value survives the casts: -1 travels as 0xffffffff and is read back as -1.
  PutU32(out, static_cast<uint32_t>(report.result));
  PutU32(out, static_cast<uint32_t>(report.line));
  PutU32(out, static_cast<uint32_t>(report.column));
  PutU32(out, static_cast<uint32_t>(report.output_line));
  PutText(out, report.tool);
  PutText(out, report.file.value_or(""));
  PutText(out, report.message.value_or(""));
  PutText(out, report.directory);
  PutText(out, report.level);
  PutText(out, report.code.value_or(""));
  PutText(out, report.text);
  if (const auto& f = report.finding) {
    for (const std::string* t : {&f->tool, &f->tool_version, &f->tool_uri, &f->rule, &f->help, &f->help_uri,
                                 &f->fingerprints, &f->partial_fingerprints, &f->related})
      PutText(out, *t);
    PutU32(out, static_cast<uint32_t>(f->end_line));
    PutU32(out, static_cast<uint32_t>(f->end_column));
  }
  return out;
}

bool DecodeReport(const std::string& payload, Report* report) {
  if (payload.empty()) return false;
  Reader in{payload, 1};
  Report out;
  const int flags = static_cast<unsigned char>(payload[0]);
  out.result = static_cast<int32_t>(in.U32());
  out.line = static_cast<int32_t>(in.U32());
  out.column = static_cast<int32_t>(in.U32());
  out.output_line = static_cast<int32_t>(in.U32());
  out.tool = in.Text();
  // Read whatever the flags say, because the encoder writes a length even for an absent text;
  // skipping one would shift every later field.
  std::string file = in.Text(), message = in.Text();
  if (flags & 1) out.file = std::move(file);
  if (flags & 2) out.message = std::move(message);
  out.directory = in.Text();
  out.level = in.Text();
  std::string code = in.Text();
  if (flags & 4) out.code = std::move(code);
  out.new_context = (flags & 8) != 0;
  out.text = in.Text();
  if (flags & 16) {
    Finding f;
    for (std::string* t : {&f.tool, &f.tool_version, &f.tool_uri, &f.rule, &f.help, &f.help_uri, &f.fingerprints,
                           &f.partial_fingerprints, &f.related})
      *t = in.Text();
    f.end_line = static_cast<int32_t>(in.U32());
    f.end_column = static_cast<int32_t>(in.U32());
    out.finding = std::move(f);
  }
  // Checked once here, as failed reads just yield zeros and empty strings; leftover bytes also
  // fail, and *report is then untouched.
  if (!in.ok || in.at != payload.size()) return false;
  *report = std::move(out);
  return true;
}

}  // namespace cli
