// The fingerprint that follows a message from run to run: the kind of
// message (tool and code, or level), its file and its text, not its line,
// which moves when lines above it do. SARIF, Code Climate and --baseline
// share it, so that a baseline written in one format matches in another.
#pragma once
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "cli/output.h"
#include "cli/report.h"

namespace cli {

// 64-bit FNV-1a of the parts, each ended by a NUL byte, as 16 hex digits:
// the same on every machine and in every run.
std::string Fingerprint(std::initializer_list<std::string_view> parts);

// The URI a file is named by in SARIF: absolute names as file URIs, others as
// relative references (against the starting directory), every byte but the
// unreserved ones and '/' as %XX.
std::string ArtifactUri(const std::string& path);

// "Gcc/-Wunused-variable": the tool, then the code, or the level without one.
std::string RuleId(const Report& report);

// Counts fingerprints as messages come: the same message twice in a tool's
// output is told apart by its count.
class Fingerprints {
 public:
  explicit Fingerprints(const OutputOptions& options) : options_(options) {}
  // "<16 hex digits>:<n>" for the n-th message with this print; `log` is the
  // log's name as given ("-" for standard input), the place of a message
  // without a file.
  std::string Next(const Report& report, const std::string& log);

 private:
  OutputOptions options_;
  std::map<std::string, int> seen_;  // print -> messages that have it
};

}  // namespace cli
