// Running the command line as a separate program in tests: a temporary
// directory per suite, shell commands run there with their output captured,
// tables of runs with what each must end with, stand-in parser libraries
// built from C++ source, and the "Echo" one whose parser reports exactly
// what each log line spells out, so that output formats can be fed any
// record.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/walk.h"

namespace cli_run {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // exit code, -1 when the shell did not exit normally
  std::string out, err;
};

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// 'text' as one shell word.
inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `script` with bash in `dir`, `input` on standard input.
inline Outcome Shell(const fs::path& dir, const std::string& script, const std::string& input = "") {
  WriteAll(dir / "run.sh", script + "\n");
  WriteAll(dir / "stdin.txt", input);
  std::string command = "cd " + Quote(dir.string()) + " && bash run.sh < stdin.txt > stdout.txt 2> stderr.txt";
  int raw = std::system(command.c_str());
  Outcome run;
  if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = ReadAll(dir / "stdout.txt");
  run.err = ReadAll(dir / "stderr.txt");
  return run;
}

// One run of a table and what it must end with: the exit status, and
// standard output and error where given.
struct Case {
  std::string name;
  std::string args;  // shell words
  int status;
  std::optional<std::string> out = std::nullopt;
  std::optional<std::string> err = std::nullopt;
  std::string input = "";  // standard input
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.args; }

// A run the program refuses: exit 2, nothing on standard output, and one
// line on standard error that names the problem.
inline Case Refused(std::string name, std::string args, const std::string& problem) {
  return {std::move(name), std::move(args), 2, "", "doviriva: " + problem + "\n"};
}

inline void ExpectOutcome(const Outcome& run, const Case& c) {
  EXPECT_EQ(run.status, c.status) << run.err;
  if (c.out) {
    EXPECT_EQ(run.out, *c.out);
  }
  if (c.err) {
    EXPECT_EQ(run.err, *c.err);
  }
}

#ifdef DOVIRIVA_CLI
inline const std::string kProgram = DOVIRIVA_CLI;

// The program with `args` (shell words).
inline Outcome Cli(const fs::path& dir, const std::string& args, const std::string& input = "") {
  return Shell(dir, Quote(kProgram) + " " + args, input);
}

// Runs the program in `dir` with standard error on a pseudo-terminal
// (standard output to stdout.txt there) and returns what the terminal
// showed; *status is its exit status.
inline std::string TerminalStderr(const fs::path& dir, const std::string& args, int* status) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "(no pseudo-terminal)";
  std::string slave_name = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    int slave = open(slave_name.c_str(), O_RDWR);
    dup2(slave, STDERR_FILENO);
    close(slave);
    close(master);
    std::string command = "cd " + Quote(dir.string()) + " && exec " + Quote(kProgram) +
                          " < /dev/null > stdout.txt " + args;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed its side
    seen.append(buffer, static_cast<size_t>(n));
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  close(master);
  return seen;
}
#endif

// The Echo parser reads one message per line, «FILE|LINE|COLUMN|RESULT|MESSAGE»
// ("~" for a file or message that is null; \n \r \t \\ and \xHH in a field
// stand for those bytes), skips lines without '|' and ends at the log's end
// or an empty line. It leaves the cursor at the end of the message line, as
// the real parsers do.
inline const char kEchoLibrary[] = R"stub(
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/names.h"
#include "host/kesboot.h"
#include "host/kestrel.h"
#include "parsers/parser.h"

void FrameInit(void) {
  RegisterFunction("int _EchoErrorInfo");
  AddErrorInfoName("_EchoErrorInfo");
}

static int hex(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

static void unescape(char* s) {
  char* out = s;
  for (; *s; ++s) {
    if (*s != '\\' || !s[1]) { *out++ = *s; continue; }
    ++s;
    if (*s == 'n') *out++ = '\n';
    else if (*s == 'r') *out++ = '\r';
    else if (*s == 't') *out++ = '\t';
    else if (*s == 'x' && hex(s[1]) >= 0 && hex(s[2]) >= 0) { *out++ = (char)(hex(s[1]) * 16 + hex(s[2])); s += 2; }
    else *out++ = *s;
  }
  *out = 0;
}

/* The next line, or 0 at the log's end. */
static int next_line(void) {
  if (GetChar() != -1) return 1;
  int32_t before = GetOffset();
  NextChar(1);
  return GetOffset() != before;
}

DOVIRIVA_EXPORT(EchoErrorInfo, "_ECHOERRORINFO") {
  while (next_line()) {
    char* text = GetLineText(0x7fff);
    if (!text || !*text) { FreeString(text); return 0; }
    char* field[5] = {nullptr};
    int n = 0;
    field[n++] = text;
    for (char* p = text; *p && n < 5; ++p)
      if (*p == '|') { *p = 0; field[n++] = p + 1; }
    GotoLineEnd();
    if (n < 5) { FreeString(text); continue; }
    for (int i = 0; i < 5; ++i) unescape(field[i]);
    ERRORSRCFILE(strcmp(field[0], "~") ? field[0] : nullptr);
    ERRORLINE(atoi(field[1]));
    ERRORCOLUMN(atoi(field[2]));
    ERRORMSGLINE(strcmp(field[4], "~") ? field[4] : nullptr);
    ParserResult result = (ParserResult)atoi(field[3]);
    FreeString(text);
    return result;
  }
  return 0;
}
)stub";

// A fresh temporary directory for a suite (canonical: the program's
// starting directory as it sees it), removed at the end.
class TempDirSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/doviriva-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = fs::canonical(pattern);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  static std::string File(const std::string& name, const std::string& text) {
    WriteAll(dir_ / name, text);
    return name;
  }
#ifdef DOVIRIVA_CLI
  // The program in the suite's directory.
  static Outcome Cli(const std::string& args, const std::string& input = "") {
    return cli_run::Cli(dir_, args, input);
  }
#endif
  // Builds NAME.so in the suite's directory from the C++ `source`, a parser
  // library that includes the real headers of the host and the library;
  // "" or the compiler's complaint.
  static std::string BuildStub(const std::string& name, const std::string& source) {
    const fs::path cpp = dir_ / (name + ".cpp"), so = dir_ / (name + ".so"), err = dir_ / (name + ".err");
    WriteAll(cpp, source);
    std::string command = Quote(DOVIRIVA_CXX) + " -std=c++20 -Wall -Wextra -Werror -shared -fPIC -I " +
                          Quote(DOVIRIVA_SOURCE_DIR) + " -o " + Quote(so.string()) + " " + Quote(cpp.string()) +
                          " 2>" + Quote(err.string());
    if (std::system(command.c_str()) == 0) return "";
    std::string complaint = ReadAll(err);
    return complaint.empty() ? "the compiler failed on " + name + ".cpp" : complaint;
  }
  // echo.so, the Echo parser library.
  static std::string BuildEcho() { return BuildStub("echo", kEchoLibrary); }
  static inline fs::path dir_;
};

#ifdef DOVIRIVA_CLI
// A suite whose tests run the program with the Echo parser library, built
// once for the suite.
class EchoSuite : public TempDirSuite {
 protected:
  static void SetUpTestSuite() {
    TempDirSuite::SetUpTestSuite();
    echo_error_ = BuildEcho();
  }
  void SetUp() override { ASSERT_EQ(echo_error_, ""); }
  static Outcome Echo(const std::string& args, const std::string& input = "") {
    return Cli("parse --library ./echo.so --tool Echo " + args, input);
  }
  static inline std::string echo_error_;
};
#endif

}  // namespace cli_run
