#include "cli/report.h"

#include <nlohmann/json.hpp>

namespace cli {

namespace {

std::string JsonValue(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonText(bool present, const std::string& text) {
  return present ? JsonValue(text) : "null";
}

// A gathered message may span lines; the GNU form keeps one per message.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

const char* Severity(int result) { return result == 1 ? "warning" : "error"; }

std::string FormatGnu(const Report& report) {
  const Record& r = report.record;
  std::string out;
  if (r.has_file) {
    out = OneLine(r.file) + ":";
    if (r.line != 0) {
      out += std::to_string(r.line) + ":";
      if (r.column != 0) out += std::to_string(r.column) + ":";
    }
    out += " ";
  }
  out += Severity(report.result);
  if (r.has_message) out += ": " + OneLine(r.message);
  return out;
}

std::string FormatJson(const Report& report) {
  const Record& r = report.record;
  // Written field by field to keep this order and the ", " / ": " spacing.
  std::string out = "{\"tool\": " + JsonValue(report.tool);
  out += ", \"result\": " + std::to_string(report.result);
  out += ", \"severity\": " + JsonValue(Severity(report.result));
  out += ", \"file\": " + JsonText(r.has_file, r.file);
  out += ", \"line\": " + std::to_string(r.line);
  out += ", \"column\": " + std::to_string(r.column);
  out += ", \"message\": " + JsonText(r.has_message, r.message);
  out += ", \"output_line\": " + std::to_string(report.output_line);
  out += "}";
  return out;
}

}  // namespace cli
