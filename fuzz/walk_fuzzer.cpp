// libFuzzer harness: walks one parser over a mutated log, the way the host
// does, and stops the process (abort) as soon as a call leaves host strings,
// blocks or saved positions behind, frees something the host never handed
// out, or the walk does not end.
//
// Input layout:
//   byte 0   parser: index into the host's parser list (modulo its size)
//   byte 1   setting called before the walk: bits 0-1 pick none,
//            RealiaSetCopybookExt, Asm80Debug or LodSetExt; bit 2 calls it
//            without an argument; bits 3-7 give the argument length L
//   L bytes  the setting's argument (text; a number for Asm80Debug)
//   rest     the log, loaded as the output buffer
//
// Environment: DOVIRIVA_FUZZ_PARSER=Name walks only that parser (byte 0 is
// then ignored). At exit the number of walks per parser is printed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/names.h"
#include "host/host.h"
#include "parsers/state.h"

namespace {

// Small fixed texts for the linked source buffer and the other buffer, so
// that parsers which read or search them have something to find.
constexpr char kSourceName[] = "src/main.c";
constexpr char kSourceText[] =
    "#include \"defs.h\"\n"
    "int main(void)\n"
    "{\n"
    "  int x = 1;\n"
    "  return x;\n"
    "}\n";
constexpr char kOtherName[] = "prog.lst";
constexpr char kOtherText[] =
    "   1  0000  start:  mov a,#1\n"
    "   2  0002          INCLUDE defs.inc\n"
    "   3  0004  loop:   djnz r0,loop\n"
    "   4               end\n";

// Files in the host's current directory: lookups find a few names and never
// wander through a large tree.
const char* const kDirFiles[] = {"main.c", "defs.h", "defs.inc", "prog.asm", "prog.a51", "prog.cbl",
                                 "CUSTREC.CBL", "module.src", "util.cpp", "a.for"};

const char* const kSettings[] = {nullptr, "RealiaSetCopybookExt", "Asm80Debug", "LodSetExt"};

std::string g_dir;
std::vector<std::string> g_parsers;  // base names, list order
std::vector<unsigned long> g_walks;  // walks per parser
std::vector<unsigned long> g_calls;  // parser calls per parser
int g_fixed = -1;                    // DOVIRIVA_FUZZ_PARSER

std::string BaseName(const std::string& registered) {
  // "_GccErrorInfo" -> "Gcc"
  std::string s = registered;
  if (!s.empty() && s[0] == '_') s.erase(0, 1);
  const std::string tail = "ErrorInfo";
  if (s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0)
    s.resize(s.size() - tail.size());
  return s;
}

void PrintCounts() {
  unsigned long walks = 0, calls = 0;
  for (size_t i = 0; i < g_parsers.size(); ++i) walks += g_walks[i], calls += g_calls[i];
  std::fprintf(stderr, "walk_fuzzer: %lu walks, %lu parser calls\n", walks, calls);
  for (size_t i = 0; i < g_parsers.size(); ++i)
    if (g_walks[i] || g_fixed < 0)
      std::fprintf(stderr, "walk_fuzzer: walks %s %lu calls %lu\n", g_parsers[i].c_str(), g_walks[i], g_calls[i]);
}

[[noreturn]] void Fail(const std::string& parser, long call, const char* what) {
  host::Balance b = host::CurrentBalance();
  std::fprintf(stderr,
               "walk_fuzzer: FAULT parser %s, call %ld: %s (strings %ld, held by state %ld, blocks %ld, "
               "positions %ld, bad frees %ld; cursor offset %d, line %d)\n",
               parser.c_str(), call, what, b.strings, state::HeldStrings(), b.blocks, b.positions,
               b.bad_frees, GetOffset(), GetLine());
  std::fflush(stderr);
  std::abort();
}

void CheckBalance(const std::string& parser, long call) {
  host::Balance b = host::CurrentBalance();
  if (b.blocks != 0) Fail(parser, call, "blocks left allocated");
  if (b.positions != 0) Fail(parser, call, "saved positions left on the stack");
  if (b.bad_frees != 0) Fail(parser, call, "freed something the host did not hand out");
  if (b.strings != state::HeldStrings()) Fail(parser, call, "host strings left behind");
}

void PrepareHost(const std::string& log) {
  state::ResetAll();
  host::Reset();
  host::CaptureMessages(true);
  FrameInit();
  BufferHandle out = host::CreateBuffer("build.log", log, true);
  host::LinkSource(out, host::CreateBuffer(g_dir + "/" + kSourceName, kSourceText));
  host::SetOtherBuffer(host::CreateBuffer(g_dir + "/" + kOtherName, kOtherText));
  host::SetHostCurrentDir(g_dir);
  host::SetExecDir(g_dir);
  host::SetProgramDir(g_dir);
  host::SetOutputContext(out);
  SetCurrentBuffer(out);
  SetOffset(0);
}

// The directory is the same for every run (TMPDIR or /tmp, then
// doviriva-fuzz-dir), so that a failing input replays with the same file
// names; files are only created when missing, so processes running side by
// side never see one half written, and nothing is left behind per run.
void MakeDir() {
  const char* tmp = std::getenv("TMPDIR");
  g_dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/doviriva-fuzz-dir";
  mkdir(g_dir.c_str(), 0755);
  mkdir((g_dir + "/src").c_str(), 0755);
  struct stat st;
  if (stat(g_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "walk_fuzzer: cannot make %s\n", g_dir.c_str());
    std::exit(1);
  }
  std::vector<std::string> files(std::begin(kDirFiles), std::end(kDirFiles));
  files.push_back(kSourceName);
  for (const std::string& f : files) {
    std::string path = g_dir + "/" + f;
    if (stat(path.c_str(), &st) == 0) continue;
    std::string part = path + "." + std::to_string(getpid());
    if (FILE* fp = std::fopen(part.c_str(), "w")) {
      std::fputs("x\n", fp);
      std::fclose(fp);
      rename(part.c_str(), path.c_str());
    }
  }
  // The include-path variable one parser reads: only this directory.
  setenv("INC", g_dir.c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeDir();
  PrepareHost("");
  for (const std::string& name : host::ParserList()) g_parsers.push_back(BaseName(name));
  if (g_parsers.empty()) {
    std::fprintf(stderr, "walk_fuzzer: the host's parser list is empty after _INIT\n");
    std::exit(1);
  }
  g_walks.assign(g_parsers.size(), 0);
  g_calls.assign(g_parsers.size(), 0);
  if (const char* only = std::getenv("DOVIRIVA_FUZZ_PARSER")) {
    for (size_t i = 0; i < g_parsers.size(); ++i)
      if (strcasecmp(g_parsers[i].c_str(), only) == 0) g_fixed = static_cast<int>(i);
    if (g_fixed < 0) {
      std::fprintf(stderr, "walk_fuzzer: no parser named %s\n", only);
      std::exit(1);
    }
  }
  std::atexit(PrintCounts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t index = g_fixed >= 0 ? static_cast<size_t>(g_fixed) : data[0] % g_parsers.size();
  const std::string& parser = g_parsers[index];
  const uint8_t control = data[1];
  const char* setting = kSettings[control & 3];
  const bool no_argument = control & 4;
  size_t arg_len = std::min<size_t>(control >> 3, size - 2);
  std::string argument(reinterpret_cast<const char*>(data + 2), arg_len);
  std::string log(reinterpret_cast<const char*>(data + 2 + arg_len), size - 2 - arg_len);

  PrepareHost(log);

  if (setting) {
    std::vector<std::string> args;
    if (!no_argument) {
      if (setting == kSettings[2]) {
        long v = 0;  // a mutated 16-bit number
        for (unsigned char ch : argument) v = (v * 31 + ch) & 0xffff;
        args.push_back(std::to_string(v - 0x8000));
      } else {
        args.push_back(argument);
      }
    }
    intptr_t result = 0;
    std::string error;
    if (!host::Call(setting, args, &result, &error)) Fail(parser, 0, ("setting call failed: " + error).c_str());
    CheckBalance(std::string(setting), 0);
    SetCurrentBuffer(host::Buffers().front());
  }

  // No parser reports more than a few messages per output line, except
  // MapInfo: it reports every sentence («. ») of a line, and since its cursor
  // stays behind the '(' it matched, the line again for every later '('.
  const long lines = static_cast<long>(std::count(log.begin(), log.end(), '\n')) + 1;
  long max_calls = 4 * lines + 64;
  if (parser == "MapInfo") {
    long opens = static_cast<long>(std::count(log.begin(), log.end(), '('));
    long sentences = 0;
    for (size_t at = log.find(". "); at != std::string::npos; at = log.find(". ", at + 1)) ++sentences;
    max_calls += opens * (sentences + 1);
  }

  const std::string function = "_" + parser + "ErrorInfo";
  ++g_walks[index];
  for (long call = 1;; ++call) {
    SetCurrentBuffer(host::Buffers().front());  // the host makes the output current
    intptr_t result = 0;
    std::string error;
    if (!host::Call(function, {}, &result, &error)) {
      // A parser not in the library yet: nothing to walk.
      if (call == 1 && error.find("has no export") != std::string::npos) {
        --g_walks[index];
        break;
      }
      Fail(parser, call, ("host call failed: " + error).c_str());
    }
    ++g_calls[index];
    CheckBalance(parser, call);
    if (result == 0) break;
    if (call >= max_calls) Fail(parser, call, "walk did not end (more calls than the log can hold messages)");
  }

  // Release everything, so that what the run-time allocator still holds
  // afterwards is a real leak.
  state::ResetAll();
  host::Reset();
  return 0;
}
