// Test support: run a whole walk of one parser over a small log, the way the
// command line does, and collect the record after every call that reports.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/names.h"
#include "host/host.h"
#include "parsers/state.h"

namespace testing_walk {

struct Step {
  int result = 0;
  std::optional<std::string> file;
  int32_t line = 0;
  int32_t column = 0;
  std::optional<std::string> message;
  bool operator==(const Step&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Step& s) {
  os << "{" << s.result << ", " << (s.file ? "\"" + *s.file + "\"" : "null") << ", " << s.line
     << ", " << s.column << ", " << (s.message ? "\"" + *s.message + "\"" : "null") << "}";
  return os;
}

struct Setup {
  std::optional<std::string> source_name;  // source buffer linked to the output
  std::string source_text;
  std::optional<std::string> other_name;   // the host's other buffer
  std::string other_text;
  std::vector<std::pair<std::string, std::string>> buffers;  // further buffers: name, text
  std::optional<std::string> current_dir;  // host current directory
  std::optional<std::string> exec_dir;     // what ExecQCmndDir answers
  std::string output_name = "build.log";
  int max_calls = 500;                     // a walk longer than this is a hang
};

// Inside a TEST body an unqualified `Setup` names gtest's own member; use
// this name (or testing_walk::Setup) there.
using WalkSetup = Setup;

// Prepares the host (fresh state, library registered) with the log as the
// current output buffer, cursor at its start. Returns the output buffer.
inline BufferHandle PrepareHost(const std::string& log, const Setup& setup = {}) {
  state::ResetAll();
  host::Reset();
  host::CaptureMessages(true);
  FrameInit();
  BufferHandle out = host::CreateBuffer(setup.output_name, log, true);
  if (setup.source_name) {
    BufferHandle src = host::CreateBuffer(*setup.source_name, setup.source_text);
    host::LinkSource(out, src);
  }
  if (setup.other_name) host::SetOtherBuffer(host::CreateBuffer(*setup.other_name, setup.other_text));
  for (const auto& [name, text] : setup.buffers) host::CreateBuffer(name, text);
  if (setup.current_dir) host::SetHostCurrentDir(*setup.current_dir);
  if (setup.exec_dir) host::SetExecDir(*setup.exec_dir);
  host::SetOutputContext(out);
  SetCurrentBuffer(out);
  SetOffset(0);
  return out;
}

// Calls the parser once through the host registry; asserts that it left no
// host strings, blocks or saved positions behind.
inline int CallParser(const std::string& base) {
  intptr_t result = -1;
  std::string error;
  bool ok = host::Call("_" + base + "ErrorInfo", {}, &result, &error);
  EXPECT_TRUE(ok) << error;
  host::Balance expected;
  expected.strings = state::HeldStrings();  // module state a parser keeps
  EXPECT_EQ(host::CurrentBalance(), expected) << "parser " << base << " left resources behind";
  return static_cast<int>(result);
}

inline Step CurrentStep(int result) {
  const host::Record& r = host::CurrentRecord();
  Step s;
  s.result = result;
  if (r.has_file) s.file = r.file;
  s.line = r.line;
  s.column = r.column;
  if (r.has_message) s.message = r.message;
  return s;
}

// Walks the host's current buffer from where the cursor stands.
inline std::vector<Step> WalkCurrent(const std::string& base, int max_calls = 500) {
  std::vector<Step> steps;
  for (int i = 0; i < max_calls; ++i) {
    int result = CallParser(base);
    if (result == 0) return steps;
    steps.push_back(CurrentStep(result));
  }
  ADD_FAILURE() << "walk of " << base << " did not end after " << max_calls << " calls";
  return steps;
}

inline std::vector<Step> Walk(const std::string& base, const std::string& log, const Setup& setup = {}) {
  PrepareHost(log, setup);
  return WalkCurrent(base, setup.max_calls);
}

}  // namespace testing_walk
