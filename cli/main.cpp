// doviriva: walks captured tool output with one of the library's parsers
// and prints every message it reports.
//
//   doviriva parse --tool NAME [options] LOG|-
//   doviriva list
//
// Exit codes: 0 the walk completed; 1 --fail-on found such a message; 2 a
// usage, input or output error; 3 the walk was stopped because the parser
// made no progress.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/detect.h"
#include "cli/input.h"
#include "cli/jobs.h"
#include "cli/output.h"
#include "cli/report.h"
#include "cli/run.h"
#include "cli/tools.h"
#include "cli/walk.h"
#include "host/doviriva.h"
#include "host/make_dirs.h"

#ifndef DOVIRIVA_VERSION
#define DOVIRIVA_VERSION "unknown"
#endif
#ifndef DOVIRIVA_BUILD_LIBRARY
#define DOVIRIVA_BUILD_LIBRARY "libdoviriva.so"
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFound = 1;  // --fail-on found such a message
constexpr int kExitUsage = 2;
constexpr int kExitStalled = 3;

constexpr char kLibraryName[] = "libdoviriva.so";
constexpr char kStdinName[] = "<stdin>";

// A problem the user has to fix: one line on standard error, exit 2.
struct UsageError {
  std::string message;
};

[[noreturn]] void Fail(std::string message) { throw UsageError{std::move(message)}; }

int Report(const std::string& message, int code) {
  std::fprintf(stderr, "doviriva: %s\n", message.c_str());
  return code;
}

std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string ProgramDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe.parent_path().string();
}

// The library installed next to the program, else the one this program was
// built with.
std::string DefaultLibrary(const std::string& program_dir) {
  std::string beside = program_dir + "/" + kLibraryName;
  struct stat st;
  if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return beside;
  return DOVIRIVA_BUILD_LIBRARY;
}

std::vector<cli::Tool> LoadParsers(std::string path, const std::string& program_dir) {
  if (path.empty()) path = DefaultLibrary(program_dir);
  // A bare file name means the file in the current directory, not a search
  // of the system's library path.
  if (path.find('/') == std::string::npos) path = "./" + path;
  if (dv_open(path.c_str()) != DV_OK) Fail(dv_last_error());
  std::vector<std::string> names;
  for (int i = 0; i < dv_parser_count(); ++i) names.push_back(std::string("_") + dv_parser_name(i) + "ErrorInfo");
  return cli::ToolsFromParserList(names);
}

// Standard input, read once: every "-" among the logs walks the same text.
std::string ReadStandardInput() {
  std::string text, error;
  if (!cli::ReadLogBytes("-", &text, &error)) Fail(error);
  return text;
}

// The output buffer: the log, decoded as a captured log, with the prefix
// that --strip-prefix names cut from every line. A log whose text is at hand
// (standard input, a command's output) is not read again. *directories
// receives the directories make's lines establish in it; notes about it
// (empty, NUL bytes, overlong lines) go to standard error.
dv_buffer ReadLog(const cli::LogTask& log, const std::string& strip_prefix,
                  std::optional<host::MakeDirectories>* directories) {
  std::vector<std::string> notes;
  if (!log.text && log.name != "-" && strip_prefix.empty()) {
    // A log file goes straight into its buffer: one copy of a large log.
    dv_buffer b = dv_buffer_from_file(log.name.c_str(), log.name.c_str(), DV_DECODE | DV_SYSTEM);
    if (!b) Fail(std::string("cannot read the log ") + dv_last_error());
    size_t length = 0, first_nul_line = 0;
    const char* data = dv_buffer_text(b, &length);
    std::string_view text(data, length);
    size_t nuls = dv_buffer_nuls(b, &first_nul_line);
    cli::NoteLog(text, nuls, first_nul_line, log.name, &notes);
    for (const std::string& note : notes) Report(note, kExitOk);
    directories->emplace(text);
    return b;
  }
  std::string bytes, error;
  if (log.text)
    bytes = *log.text;
  else if (!cli::ReadLogBytes(log.name, &bytes, &error))
    Fail(error);
  const std::string text = cli::PrepareLog(std::move(bytes), log.name, strip_prefix, &notes);
  for (const std::string& note : notes) Report(note, kExitOk);
  directories->emplace(text);
  // Decoded above (before the prefix is cut): the buffer takes it as it is.
  const char* name = log.name == "-" ? kStdinName : log.name.c_str();
  return dv_buffer_from_text(name, text.data(), text.size(), DV_SYSTEM);
}

// A --source, --other or --buffer buffer: the file's text when it exists,
// else empty.
dv_buffer ReadSideFile(const std::string& option, const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return dv_buffer_from_text(path.c_str(), "", 0, 0);
  dv_buffer b = dv_buffer_from_file(path.c_str(), path.c_str(), 0);
  if (!b) Fail("cannot read the " + option + " file " + dv_last_error());
  return b;
}

std::vector<std::string> SettingNames() {
  std::vector<std::string> names;
  for (int i = 0; i < dv_setting_count(); ++i) names.push_back(dv_setting_name(i));
  return names;
}

// --set NAME[=VALUE], in the order given. The debug messages of the
// listing assembler are turned off unless the user sets them.
void ApplySettings(const std::vector<std::string>& sets) {
  const std::vector<std::string> known = SettingNames();
  struct Setting {
    std::string name;
    bool has_value = false;
    std::string value;
    std::string as_given;
  };
  std::vector<Setting> settings;
  bool debug_set = false;
  for (const std::string& item : sets) {
    size_t eq = item.find('=');
    Setting s{item.substr(0, eq), eq != std::string::npos, eq != std::string::npos ? item.substr(eq + 1) : "", item};
    const std::string* match = nullptr;
    for (const std::string& k : known)
      if (EqualNoCase(k, s.name)) match = &k;
    if (!match)
      Fail("unknown setting '" + s.name + "' in --set " + item + " (settings: " + Join(known, ", ") + ")");
    s.name = *match;
    debug_set = debug_set || s.name == "Asm80Debug";
    settings.push_back(std::move(s));
  }

  bool has_debug = false;
  for (const std::string& k : known) has_debug = has_debug || k == "Asm80Debug";
  if (!debug_set && has_debug) dv_set("Asm80Debug", "0");  // a library without it: nothing to turn off
  for (const Setting& s : settings)
    if (dv_set(s.name.c_str(), s.has_value ? s.value.c_str() : nullptr) != DV_OK)
      Fail("--set " + s.as_given + ": " + dv_last_error());
}

struct ParseOptions {
  std::string tool;
  std::vector<std::string> logs;
  int jobs = 0;  // 0: one per processor
  std::string source;
  bool has_source = false;
  std::string other;
  bool has_other = false;
  std::vector<std::string> buffers;
  std::vector<std::string> sets;
  std::string exec_dir;
  bool has_exec_dir = false;
  std::string format = "gnu";
  std::string strip_prefix;  // "" = none
  std::string paths = "native";
  std::string fail_on = "never";
};

const cli::Tool& ChooseTool(const std::vector<cli::Tool>& tools, const std::string& name) {
  const cli::Tool* tool = cli::FindTool(tools, name);
  if (!tool)
    Fail("unknown tool '" + name + "'; closest known names: " + Join(cli::ClosestTools(tools, name), ", ") +
         " ('doviriva list' shows all)");
  if (!dv_parser_available(tool->base.c_str()))
    Fail("the parser library has no parser for " + tool->base + " (no export " + tool->exported + ")");
  return *tool;
}

// A side file that exists but cannot be read fails once, before any log.
void CheckSideFiles(const ParseOptions& options) {
  std::vector<std::pair<std::string, std::string>> files;  // option, path
  if (options.has_source) files.emplace_back("--source", options.source);
  if (options.has_other) files.emplace_back("--other", options.other);
  for (const std::string& name : options.buffers) files.emplace_back("--buffer", name);
  for (const auto& [option, path] : files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Fail("cannot read the " + option + " file " + path + ": " + std::strerror(errno));
    std::fclose(f);
  }
}

// One log in this process: its buffers, then the walk. Settings were
// applied before (they hold for every log).
cli::LogOutcome WalkLog(const ParseOptions& options, const std::vector<cli::Tool>& tools, const cli::LogTask& log,
                        cli::LogEvents& events) {
  if (log.tool.empty()) return {};  // --tool auto found no tool: nothing to walk
  try {
    const cli::Tool& tool = ChooseTool(tools, log.tool);
    // Buffer list order: output, source, other, further buffers.
    std::optional<host::MakeDirectories> directories;
    dv_buffer output = ReadLog(log, options.strip_prefix, &directories);
    if (options.has_source) dv_link_source(output, ReadSideFile("--source", options.source));
    if (options.has_other) dv_set_other(ReadSideFile("--other", options.other));
    for (const std::string& name : options.buffers) ReadSideFile("--buffer", name);
    if (options.has_exec_dir) dv_set_build_dir(options.exec_dir.c_str());

    events.Begin();
    // Each message carries the directory make's lines establish there.
    cli::WalkOutcome outcome = cli::Walk(tool, output, [&](const cli::Report& report) {
      cli::Report with_directory = report;
      with_directory.directory = directories->At(report.output_line);
      // Without make's lines, names are relative to where the build ran.
      if (with_directory.directory.empty() && options.has_exec_dir) with_directory.directory = options.exec_dir;
      events.Message(with_directory);
    });
    switch (outcome.end) {
      case cli::WalkEnd::kCompleted: return {};
      case cli::WalkEnd::kStalled: return {kExitStalled, outcome.detail};
      case cli::WalkEnd::kCallFailed: return {kExitUsage, outcome.detail};
    }
    return {};
  } catch (const UsageError& e) {
    return {kExitUsage, e.message};
  }
}

std::unique_ptr<cli::Output> MakeOutput(const ParseOptions& options) {
  cli::OutputOptions output_options;
  output_options.format = options.format;
  cli::ParsePathStyle(options.paths, &output_options.paths);
  std::error_code ec;
  output_options.start_dir = std::filesystem::current_path(ec).string();
  std::unique_ptr<cli::Output> out = cli::MakeOutput(output_options, stdout);
  if (!out) Fail("unknown format '" + options.format + "'");
  return out;
}

// The end of the output: a failed write (a reader that went away, as
// `| head` does, ends it quietly), the summary on a terminal, --fail-on.
int FinishOutput(cli::Output& out, const ParseOptions& options, int code) {
  out.Finish();
  if (int error = out.write_error(); error != 0 && error != EPIPE)
    code = Report(std::string("cannot write the output: ") + std::strerror(error), std::max(code, kExitUsage));
  const cli::Tally tally = out.tally();
  if (isatty(STDERR_FILENO)) std::fprintf(stderr, "%s\n", cli::SummaryLine(tally).c_str());
  if (code == kExitOk && cli::FailOnHit(options.fail_on, tally)) return kExitFound;
  return code;
}

bool IsAuto(const std::string& tool) { return EqualNoCase(tool, "auto"); }

// The part of a log that detection looks at.
bool SampleOf(const cli::LogTask& log, cli::LogSample* sample, std::string* problem) {
  if (log.text) {
    *sample = cli::SampleOfText(*log.text);
    return true;
  }
  std::string error;
  if (cli::SampleOfFile(log.name, sample, &error)) return true;
  *problem = "cannot read the log " + error;
  return false;
}

// Every parser walks the sample, each in a fresh worker, with the buffers
// and settings of a real walk.
std::vector<cli::Evidence> RankTools(const ParseOptions& options, const std::vector<cli::Tool>& tools,
                                     const std::string& name, const std::string& sample) {
  int jobs = options.jobs > 0 ? options.jobs : cli::DefaultJobs();
  // The evidence is weighed on the text the walks see.
  std::vector<std::string> notes;
  const std::string seen = cli::PrepareLog(sample, name, options.strip_prefix, &notes);
  return cli::Rank(name, sample, seen, tools, jobs,
                   [&](const cli::LogTask& log, cli::LogEvents& events) { return WalkLog(options, tools, log, events); });
}

// --tool auto: each log walks with the best-ranked tool of its sample; a log
// in whose sample no parser finds a message is not walked (it reports
// nothing).
void DetectTools(const ParseOptions& options, const std::vector<cli::Tool>& tools, std::vector<cli::LogTask>& logs) {
  for (cli::LogTask& log : logs) {
    cli::LogSample sample;
    if (!SampleOf(log, &sample, &log.problem)) {
      log.problem_code = kExitUsage;
      continue;
    }
    std::vector<cli::Evidence> ranking = RankTools(options, tools, log.name, sample.text);
    log.tool = cli::Recognised(ranking) ? ranking[0].tool : "";
  }
}

// The tool's base name; "" for auto.
std::string ToolBase(const std::vector<cli::Tool>& tools, const std::string& name) {
  return IsAuto(name) ? "" : ChooseTool(tools, name).base;
}

int RunParse(const ParseOptions& options, const std::vector<cli::Tool>& tools) {
  const std::string tool = ToolBase(tools, options.tool);
  if (options.jobs < 0) Fail("--jobs wants a positive number, not " + std::to_string(options.jobs));
  CheckSideFiles(options);
  ApplySettings(options.sets);

  std::string standard_input;
  bool stdin_read = false;
  std::vector<cli::LogTask> logs;
  for (const std::string& name : options.logs) {
    cli::LogTask log;
    log.name = name;
    log.tool = tool;
    if (name == "-") {
      if (!stdin_read) standard_input = ReadStandardInput();
      stdin_read = true;
      log.text = &standard_input;
    }
    logs.push_back(std::move(log));
  }
  if (IsAuto(options.tool)) DetectTools(options, tools, logs);

  std::unique_ptr<cli::Output> out = MakeOutput(options);
  int jobs = options.jobs > 0 ? options.jobs : cli::DefaultJobs();
  int code = cli::WalkLogs(
      logs, jobs,
      [&](const cli::LogTask& log, cli::LogEvents& events) { return WalkLog(options, tools, log, events); }, *out);
  return FinishOutput(*out, options, code);
}

struct RunOptions {
  std::vector<std::string> command;
  std::string cwd;  // "" = the current directory
};

// `run`: the command first, then a walk of what it printed. The exit status
// is the command's own when it failed, else that of the walk.
int RunAndWalk(ParseOptions options, const RunOptions& run, const std::vector<cli::Tool>& tools) {
  const std::string tool = ToolBase(tools, options.tool);
  CheckSideFiles(options);
  ApplySettings(options.sets);
  std::error_code ec;
  std::string dir = std::filesystem::absolute(run.cwd.empty() ? "." : run.cwd, ec).lexically_normal().string();
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (ec || !std::filesystem::is_directory(run.cwd.empty() ? "." : run.cwd, ec))
    Fail("--cwd " + run.cwd + ": no such directory");
  std::unique_ptr<cli::Output> out = MakeOutput(options);

  std::fflush(stdout);
  cli::CommandResult command = cli::RunCommand(run.command, run.cwd.empty() ? "" : dir, STDERR_FILENO);
  if (!command.started) return Report(command.problem, command.status);

  // Relative names in the output are relative to where the command ran.
  if (!options.has_exec_dir) {
    options.exec_dir = dir;
    options.has_exec_dir = true;
  }
  dv_set_current_dir(dir.c_str());
  cli::LogTask log;
  log.name = Join(run.command, " ");
  log.tool = tool;
  log.text = &command.output;
  if (IsAuto(options.tool)) {
    std::vector<cli::LogTask> logs{log};
    DetectTools(options, tools, logs);
    log = logs[0];
  }
  int code = cli::WalkLogs(
      {log}, 1, [&](const cli::LogTask& l, cli::LogEvents& events) { return WalkLog(options, tools, l, events); },
      *out);
  // --fail-on can fail a build that succeeded, never pass one that failed.
  code = FinishOutput(*out, options, code);
  return command.status != 0 ? command.status : code;
}

// `detect`: the ranking of every log's sample, best first, with the evidence.
int RunDetect(const ParseOptions& options, const std::vector<cli::Tool>& tools) {
  constexpr size_t kShown = 10;
  if (options.jobs < 0) Fail("--jobs wants a positive number, not " + std::to_string(options.jobs));
  CheckSideFiles(options);
  ApplySettings(options.sets);
  std::string standard_input;
  bool stdin_read = false;
  int code = kExitOk;
  for (size_t n = 0; n < options.logs.size(); ++n) {
    cli::LogTask log;
    log.name = options.logs[n];
    if (log.name == "-") {
      if (!stdin_read) standard_input = ReadStandardInput();
      stdin_read = true;
      log.text = &standard_input;
    }
    cli::LogSample sample;
    std::string problem;
    if (!SampleOf(log, &sample, &problem)) {
      std::fflush(stdout);
      code = std::max(code, Report(problem, kExitUsage));
      continue;
    }
    std::vector<cli::Evidence> ranking = RankTools(options, tools, log.name, sample.text);
    std::string shown = log.name == "-" ? "standard input" : log.name;
    if (n > 0) std::printf("\n");
    if (!cli::Recognised(ranking)) {
      std::printf("%s: no tool recognised (no parser found a message in the sample)\n", shown.c_str());
    } else {
      std::printf("%s: %s\n", shown.c_str(), ranking[0].tool.c_str());
    }
    int sample_lines = ranking.empty() ? 0 : ranking[0].sample_lines;
    if (sample.whole)
      std::printf("sample: the whole log, %d non-empty lines\n", sample_lines);
    else if (sample.utf16)
      std::printf("sample: %d non-empty lines (the log's first %zu KB)\n", sample_lines, cli::kHeadBytes / 1024);
    else
      std::printf("sample: %d non-empty lines (the log's first %d and last %d lines at most)\n", sample_lines,
                  cli::kHeadLines, cli::kTailLines);
    if (!cli::Recognised(ranking)) continue;
    std::printf("%4s  %-20s %8s %8s %8s %9s %6s %7s\n", "rank", "tool", "score", "messages", "located", "plausible",
                "lines", "share");
    for (size_t i = 0; i < ranking.size() && i < kShown && ranking[i].score > 0; ++i) {
      const cli::Evidence& e = ranking[i];
      std::printf("%4zu  %-20s %8.1f %8d %8d %9d %6d %6.1f%%%s\n", i + 1, e.tool.c_str(), e.score, e.messages,
                  e.located, e.plausible, e.lines, 100 * e.share(),
                  e.same_as_best                           ? "  same messages as 1"
                  : i > 0 && e.score == ranking[0].score ? "  tied with 1"
                  : e.stalled                              ? "  stalled"
                                                           : "");
    }
  }
  std::fflush(stdout);
  return code;
}

int RunList(const std::vector<cli::Tool>& tools) {
  size_t base_width = 0, export_width = 0;
  for (const cli::Tool& t : tools) {
    base_width = std::max(base_width, t.base.size());
    export_width = std::max(export_width, t.exported.size());
  }
  for (const cli::Tool& t : tools)
    std::printf("%-*s  %-*s  %c\n", static_cast<int>(base_width), t.base.c_str(),
                static_cast<int>(export_width), t.exported.c_str(), t.set);
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (`| head -1`) makes writes fail with EPIPE,
  // which ends the output quietly, instead of killing the program. A
  // handler, unlike SIG_IGN, is not passed on to the commands `run` starts.
  struct sigaction on_pipe {};
  on_pipe.sa_handler = [](int) {};
  sigaction(SIGPIPE, &on_pipe, nullptr);

  CLI::App app{"Walks captured compiler, assembler and linker output message by message.", "doviriva"};
  const std::string exit_codes =
      "Exit codes: 0 walk completed; 1 --fail-on found such a message; 2 usage, input or output error; 3 walk "
      "stopped because the parser made no progress.";
  const std::string examples =
      "Examples:\n"
      "  doviriva parse --tool Gcc build.log          one GNU line per message\n"
      "  make 2>&1 | doviriva parse --tool gcc -       the log on standard input\n"
      "  doviriva parse --tool Gcc --format sarif build.log > build.sarif\n"
      "  doviriva parse --tool Gcc --format github --fail-on error build.log\n"
      "                                               annotations in a GitHub Actions step\n"
      "  doviriva parse --tool Gcc --strip-prefix '\\S+Z ' ci.log\n"
      "                                               CI timestamps cut from every line first\n"
      "  doviriva list                                every tool name\n\n";
  app.footer(examples + exit_codes);
  app.set_version_flag("--version", std::string("doviriva ") + DOVIRIVA_VERSION);
  app.require_subcommand(1);
  app.fallthrough();

  std::string library;
  app.add_option("--library", library, "Parser library to load (default: " + std::string(kLibraryName) +
                                           " next to this program, else the build's)");

  ParseOptions options;
  // The options that say how a log is walked, shared by parse and run.
  auto add_walk_options = [&options](CLI::App* command) {
    command->add_option("--tool", options.tool, "Tool: base name (any case), registered or exported function name, or auto (detected)")
        ->required();
    command->add_option("--source", options.source, "Source buffer linked to the output (file text when it exists)");
    command->add_option("--other", options.other, "The host's other buffer");
    // One value per --buffer and --set: the logs after them stay logs.
    command->add_option("--buffer", options.buffers, "A further open buffer (repeatable)")->allow_extra_args(false);
    command->add_option("--set", options.sets, "Call setting function NAME before the walk (repeatable)")
        ->allow_extra_args(false)
        ->type_name("NAME[=VALUE]");
    command->add_option("--exec-dir", options.exec_dir, "Directory of the last build command (default: current)");
    command->add_option("--format", options.format, "Output format")
        ->capture_default_str()
        ->check(CLI::IsMember(cli::FormatNames()));
    command->add_option("--paths", options.paths,
                        "File names: as-is, native ('/' separators, relative names resolved against make's "
                        "directories), relative or absolute; json keeps \"file\" as is and adds \"resolved_file\"")
        ->capture_default_str()
        ->check(CLI::IsMember({"as-is", "native", "relative", "absolute"}));
    command->add_option("--fail-on", options.fail_on, "Exit 1 when an error (or a warning or an error) was found")
        ->capture_default_str()
        ->check(CLI::IsMember(cli::FailOnNames()));
    command->add_option("--strip-prefix", options.strip_prefix,
                        "Cut the text this RE2 pattern matches at the start of every line (CI timestamps)")
        ->type_name("REGEX")
        ->check([](const std::string& pattern) {
          std::string error;
          return cli::CheckStripPrefix(pattern, &error) ? std::string() : error;
        });
  };
  CLI::App* parse = app.add_subcommand("parse", "Walk a log with one tool's parser and print each message");
  parse->footer(examples + exit_codes);
  add_walk_options(parse);
  parse->add_option("--jobs,-j", options.jobs, "Logs walked at once, each in its own process (default: processors)");
  parse->add_option("log", options.logs, "The logs to walk, each on its own; - for standard input")->required();

  RunOptions run_options;
  CLI::App* run = app.add_subcommand("run", "Run a build command, pass its output on, then walk it");
  run->footer("Exit status: the command's own when it failed (128+n when signal n ended it; 127 not found, 126 not "
              "runnable), else as for parse.");
  add_walk_options(run);
  run->add_option("--cwd", run_options.cwd, "Directory to run the command in (default: current)");
  run->add_option("command", run_options.command, "The command and its arguments, after --")->required();

  CLI::App* detect = app.add_subcommand("detect", "Tell which tool wrote each log: every parser ranked by evidence");
  detect->add_option("--source", options.source, "Source buffer linked to the output (file text when it exists)");
  detect->add_option("--other", options.other, "The host's other buffer");
  detect->add_option("--buffer", options.buffers, "A further open buffer (repeatable)")->allow_extra_args(false);
  detect->add_option("--set", options.sets, "Call setting function NAME before the walks (repeatable)")
      ->allow_extra_args(false)
      ->type_name("NAME[=VALUE]");
  detect->add_option("--exec-dir", options.exec_dir, "Directory of the last build command (default: current)");
  detect->add_option("--strip-prefix", options.strip_prefix,
                     "Cut the text this RE2 pattern matches at the start of every line (CI timestamps)")
      ->type_name("REGEX")
      ->check([](const std::string& pattern) {
        std::string error;
        return cli::CheckStripPrefix(pattern, &error) ? std::string() : error;
      });
  detect->add_option("--jobs,-j", options.jobs, "Parsers tried at once, each in its own process (default: processors)");
  detect->add_option("log", options.logs, "The logs; - for standard input")->required();

  CLI::App* list = app.add_subcommand("list", "List the tools: base name, exported function, set");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    return Report(std::string(e.what()) + " (see doviriva --help)", kExitUsage);
  }
  CLI::App* walking = run->parsed() ? run : detect->parsed() ? detect : parse;
  options.has_source = walking->count("--source") > 0;
  options.has_other = walking->count("--other") > 0;
  options.has_exec_dir = walking->count("--exec-dir") > 0;

  try {
    std::string program_dir = ProgramDir(argv[0]);
    std::vector<cli::Tool> tools = LoadParsers(library, program_dir);
    if (list->parsed()) return RunList(tools);
    if (run->parsed()) return RunAndWalk(options, run_options, tools);
    if (detect->parsed()) return RunDetect(options, tools);
    return RunParse(options, tools);
  } catch (const UsageError& e) {
    return Report(e.message, kExitUsage);
  }
}
