// Where reports go: one Output per invocation receives the reports of every
// log walked, in the order of the logs, and writes them in one format.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "cli/report.h"

namespace cli {

struct OutputOptions {
  std::string format = "gnu";  // gnu, json (more formats plug in here)
};

class Output {
 public:
  virtual ~Output() = default;
  // A log begins: its name as given ("-" for standard input) and the tool.
  virtual void BeginLog(const std::string& log, const std::string& tool) {
    (void)log;
    (void)tool;
  }
  virtual void Message(const Report& report) = 0;
  virtual void EndLog() {}
  // Everything has been walked: documents that hold all logs are written now.
  virtual void Finish() {}
};

// Null for an unknown format.
std::unique_ptr<Output> MakeOutput(const OutputOptions& options, std::FILE* out);

}  // namespace cli
