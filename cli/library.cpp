// The command line's commands called from a host's process (doviriva_cli.h):
// the program's own option reading, walks and output formats, standard
// output caught in a buffer and standard error's lines handed back.
#include "cli/doviriva_cli.h"

#include <dlfcn.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <variant>

#include "cli/commands.h"
#include "cli/errors.h"
#include "cli/input.h"
#include "cli/options.h"

namespace cli {

namespace {

std::mutex one_call;

// The parser library beside this one: a host loads libdoviriva_cli.so from
// wherever it was installed, and /proc/self/exe is the host's program.
std::string LibraryBesideThis() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&dvc_call), &info) || !info.dli_fname) return "";
  std::error_code ec;
  std::filesystem::path here = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) return "";
  std::filesystem::path beside = here.parent_path() / kLibraryName;
  return std::filesystem::is_regular_file(beside, ec) ? beside.string() : "";
}

std::string* notes_now = nullptr;
void Note(const std::string& line) { *notes_now += line + "\n"; }

// For the length of one call: `stdout` is a buffer of ours, the lines for
// standard error are gathered, standard input is the host's text.
class Captured {
 public:
  Captured(const char* input, size_t length) : input_(input ? std::string(input, length) : std::string()) {
    buffer_ = open_memstream(&data_, &size_);
    if (!buffer_) return;
    saved_ = stdout;
    stdout = buffer_;
    notes_now = &notes_;
    standard_error_sink = Note;
    StandardInput::given = &input_;
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  ~Captured() {
    Restore();
    std::free(data_);
  }
  bool ok() const { return buffer_ != nullptr; }

  // Ends the capture and hands its strings to `result`.
  void Hand(int code, dvc_result* result) {
    Restore();
    result->code = code;
    result->output = static_cast<char*>(std::malloc(size_ + 1));
    result->notes = static_cast<char*>(std::malloc(notes_.size() + 1));
    if (!result->output || !result->notes) {
      std::free(result->output);
      std::free(result->notes);
      *result = {};
      result->code = kExitUsage;
      return;
    }
    if (size_) std::memcpy(result->output, data_, size_);
    result->output[size_] = '\0';
    result->output_length = size_;
    std::memcpy(result->notes, notes_.data(), notes_.size());
    result->notes[notes_.size()] = '\0';
    result->notes_length = notes_.size();
  }

 private:
  void Restore() {
    if (!buffer_) return;
    std::fflush(buffer_);
    stdout = saved_;
    std::fclose(buffer_);
    buffer_ = nullptr;
    standard_error_sink = nullptr;
    notes_now = nullptr;
    StandardInput::given = nullptr;
  }

  std::string input_;
  std::string notes_;
  FILE* buffer_ = nullptr;
  FILE* saved_ = nullptr;
  char* data_ = nullptr;
  size_t size_ = 0;
};

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// The program's argument vector: its name, the parser library beside this
// one unless the host names another, then the host's arguments.
std::vector<std::string> Arguments(int argc, const char* const* args, const std::vector<std::string>& around = {}) {
  std::vector<std::string> argv{"doviriva"};
  bool library_given = false;
  for (int i = 0; i < argc; ++i) library_given = library_given || std::string_view(args[i]) == "--library";
  if (const std::string beside = LibraryBesideThis(); !library_given && !beside.empty()) {
    argv.push_back("--library");
    argv.push_back(beside);
  }
  for (int i = 0; i < argc; ++i) argv.push_back(args[i]);
  for (const std::string& a : around) argv.push_back(a);
  return argv;
}

std::optional<Invocation> Read(std::vector<std::string>& argv, int* code) {
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return ReadCommandLine(static_cast<int>(argv.size()), pointers.data(), code);
}

int Call(int argc, const char* const* args) {
  std::vector<std::string> argv = Arguments(argc, args);
  int code = kExitOk;
  std::optional<Invocation> invocation = Read(argv, &code);
  if (!invocation) return code;
  // Messages written out again later (dvc_write) relate as the walk's did.
  if (auto* parse = std::get_if<ParseArgs>(&invocation->command)) parse->output.new_context_field = true;
  if (std::holds_alternative<RunArgs>(invocation->command))
    return Complain("run starts a command: the library walks logs only (parse, detect, list)", kExitUsage);
  const Tools tools = LoadTools(invocation->library, "", invocation->formats);
  return std::visit(Overloaded{
                        [&](const ParseArgs& a) { return commands::Parse(a, tools); },
                        [&](const RunArgs&) { return kExitUsage; },
                        [&](const DetectArgs& a) { return commands::Detect(a, tools); },
                        [&](const ListArgs& a) { return commands::List(a, tools); },
                    },
                    invocation->command);
}

std::optional<std::string> StringField(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) Fail(std::string("a message's \"") + key + "\" is not a string");
  return it->get<std::string>();
}

int32_t IntField(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return 0;
  if (!it->is_number_integer()) Fail(std::string("a message's \"") + key + "\" is not a whole number");
  const int64_t value = it->get<int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) Fail(std::string("a message's \"") + key + "\" is out of range");
  return static_cast<int32_t>(value);
}

// One line of parse's JSON output as the report it was written from; the
// resolved name, when given, stands for the file.
Report ReportOf(const nlohmann::json& j, std::string* log) {
  if (!j.is_object()) Fail("a message is not a JSON object");
  Report r;
  r.tool = StringField(j, "tool").value_or("");
  r.result = IntField(j, "result");
  r.file = StringField(j, "file");
  if (std::optional<std::string> resolved = StringField(j, "resolved_file")) r.file = resolved;
  r.line = IntField(j, "line");
  r.column = IntField(j, "column");
  r.message = StringField(j, "message");
  r.output_line = IntField(j, "output_line");
  r.level = StringField(j, "level").value_or("");
  r.code = StringField(j, "code");
  r.text = StringField(j, "text").value_or("");
  *log = StringField(j, "log").value_or("-");
  if (auto it = j.find("new_context"); it != j.end() && !it->is_null()) {
    if (!it->is_boolean()) Fail("a message's \"new_context\" is not true or false");
    r.new_context = it->get<bool>();
  }
  return r;
}

int Write(int argc, const char* const* args, std::string_view messages) {
  // parse's options read as the program reads them; the tool and the log
  // are placeholders, every message naming its own.
  std::vector<std::string> argv = Arguments(0, nullptr, {"parse", "--tool", "Gcc"});
  for (int i = 0; i < argc; ++i) argv.push_back(args[i]);
  argv.push_back("-");
  int code = kExitOk;
  std::optional<Invocation> invocation = Read(argv, &code);
  if (!invocation) return code;
  ParseArgs parse = std::get<ParseArgs>(invocation->command);

  std::vector<std::pair<std::string, Report>> reports;
  size_t at = 0, line = 0;
  while (at < messages.size()) {
    size_t end = messages.find('\n', at);
    if (end == std::string_view::npos) end = messages.size();
    std::string_view text = messages.substr(at, end - at);
    at = end + 1;
    ++line;
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) Fail("message " + std::to_string(line) + " is not JSON");
    std::string log;
    try {
      Report r = ReportOf(j, &log);
      reports.emplace_back(std::move(log), std::move(r));
    } catch (const UsageError& e) {
      Fail("message " + std::to_string(line) + ": " + e.message);
    }
  }
  // The line formats name each message's tool when a log has several.
  for (size_t i = 1; i < reports.size(); ++i)
    parse.output.name_tools = parse.output.name_tools || (reports[i].first == reports[i - 1].first &&
                                                          reports[i].second.tool != reports[i - 1].second.tool);
  std::unique_ptr<Output> out = OpenOutput(parse.output, false);
  const std::string* open_log = nullptr;
  for (const auto& [log, report] : reports) {
    if (!open_log || *open_log != log) {
      if (open_log) out->EndLog();
      out->BeginLog(log, report.tool);
      open_log = &log;
    }
    out->Message(report);
  }
  if (open_log) out->EndLog();
  return FinishOutput(*out, parse.output, kExitOk);
}

// The call under the one lock, its output caught, no exception let out.
template <typename F>
int Guarded(const char* input, size_t length, dvc_result* result, F&& call) {
  if (!result) return kExitUsage;
  *result = {};
  std::lock_guard<std::mutex> lock(one_call);
  Captured captured(input, length);
  if (!captured.ok()) {
    result->code = kExitUsage;
    return kExitUsage;
  }
  int code = kExitUsage;
  try {
    code = call();
  } catch (const UsageError& e) {
    code = Complain(e.message, kExitUsage);
  } catch (const std::exception& e) {
    code = Complain(std::string("internal error: ") + e.what(), kExitUsage);
  }
  captured.Hand(code, result);
  return result->code;
}

}  // namespace

}  // namespace cli

extern "C" {

int dvc_call(int argc, const char* const* args, const char* input, size_t input_length, dvc_result* result) {
  if (argc < 0 || (argc > 0 && !args)) return cli::kExitUsage;
  return cli::Guarded(input, input_length, result, [&] { return cli::Call(argc, args); });
}

int dvc_write(int argc, const char* const* args, const char* messages, size_t length, dvc_result* result) {
  if (argc < 0 || (argc > 0 && !args)) return cli::kExitUsage;
  const std::string_view text = messages ? std::string_view(messages, length) : std::string_view();
  return cli::Guarded(nullptr, 0, result, [&] { return cli::Write(argc, args, text); });
}

void dvc_result_free(dvc_result* result) {
  if (!result) return;
  std::free(result->output);
  std::free(result->notes);
  *result = {};
}

}  // extern "C"
