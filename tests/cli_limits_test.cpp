// The command line at the system's limits and with bad option values: no
// file descriptors or processes to spare, a killed main process, a reader
// that goes away, a large build output, option values that cannot work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;

// A parser that reports every line as a message, except a line "hang": there
// it writes its process id into pids/ and sleeps for ever.
const char kSlowLibrary[] = R"stub(
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
void RegisterFunction(const char*);
void AddErrorInfoName(const char*) __asm__("_ADDERRORINFONAME");
void ERRORSRCFILE(const char*);
void ERRORLINE(int32_t);
void ERRORCOLUMN(int32_t);
void ERRORMSGLINE(const char*);
int32_t GetOffset(void);
char* GetLineText(int32_t);
void FreeString(char*);
void GotoLineEnd(void);
void NextChar(int32_t);
int32_t GetChar(void);

void stub_init(void) __asm__("_INIT");
void stub_init(void) {
  RegisterFunction("int _SlowErrorInfo");
  AddErrorInfoName("_SlowErrorInfo");
}

int16_t slow(void) __asm__("_SLOWERRORINFO");
int16_t slow(void) {
  if (GetChar() == -1) {
    int32_t before = GetOffset();
    NextChar(1);
    if (GetOffset() == before) return 0;
  }
  char* text = GetLineText(0x7fff);
  if (!text || !*text) { FreeString(text); return 0; }
  if (strcmp(text, "hang") == 0) {
    char name[64];
    snprintf(name, sizeof name, "pids/%d", (int)getpid());
    FILE* f = fopen(name, "w");
    if (f) fclose(f);
    for (;;) sleep(1);
  }
  ERRORSRCFILE("a.c");
  ERRORLINE(1);
  ERRORCOLUMN(0);
  ERRORMSGLINE(text);
  GotoLineEnd();
  FreeString(text);
  return 1;
}
)stub";

class CliLimitsTest : public cli_run::TempDirSuite {
 protected:
  static void SetUpTestSuite() {
    TempDirSuite::SetUpTestSuite();
    // Another user runs the program in some tests.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    File("slow.c", kSlowLibrary);
    std::string command = "cc -shared -fPIC -o " + Quote((dir_ / "slow.so").string()) + " " +
                          Quote((dir_ / "slow.c").string()) + " 2>" + Quote((dir_ / "slow.err").string());
    built_ = std::system(command.c_str()) == 0;
  }
  static Outcome Cli(const std::string& args, const std::string& input = "") {
    return cli_run::Cli(dir_, args, input);
  }
  static Outcome Shell(const std::string& script) { return cli_run::Shell(dir_, script); }
  static std::string Program() { return Quote(cli_run::kProgram); }
  static inline bool built_ = false;
};

// The program with `args` under a limit of `processes` processes for its
// user: as the user nobody when this runs as root (root is not held to the
// limit), else as this user. Empty when that cannot be arranged.
std::string UnderProcessLimit(int processes, const std::string& args) {
  // (The sanitizers' leak check needs a process of its own at exit.)
  const std::string limited = "ulimit -u " + std::to_string(processes) + " && ASAN_OPTIONS=detect_leaks=0 exec " +
                              Quote(cli_run::kProgram) + " " + args;
  if (geteuid() != 0) return limited;
  // The user nobody must be able to run the program where it was built (a
  // checkout in a private directory cannot).
  const std::string probe = "setpriv --reuid=65534 --regid=65534 --clear-groups bash -c " +
                            Quote("exec " + Quote(cli_run::kProgram) + " --version") + " >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) return "";
  return "exec setpriv --reuid=65534 --regid=65534 --clear-groups bash -c " + Quote(limited);
}

// Each a one-line problem and exit 2, before any log is walked or any
// command runs.
TEST_F(CliLimitsTest, OptionValuesThatCannotWork) {
  std::filesystem::create_directories(dir_ / "adir");
  File("afile", "text\n");
  File("x.log", "a.c:1: error: x\n");
  struct Case {
    std::string options, err;
  } cases[] = {
      {"--source adir", "doviriva: --source adir: is a directory, not a file\n"},
      {"--other adir", "doviriva: --other adir: is a directory, not a file\n"},
      {"--buffer afile --buffer adir", "doviriva: --buffer adir: is a directory, not a file\n"},
      {"--exec-dir afile", "doviriva: --exec-dir afile: not a directory\n"},
      {"--exec-dir ''", "doviriva: --exec-dir wants a directory, not an empty name\n"},
      {"--exec-dir /no/such/build/dir",
       "doviriva: --exec-dir /no/such/build/dir: no such directory (a log from another machine: --path-map FROM=TO "
       "maps its names)\n"},
      // The setting takes 16 bits: these would arrive as 0 and 1.
      {"--set Asm80Debug=2147483648",
       "doviriva: --set Asm80Debug=2147483648: 'Asm80Debug' takes a 16-bit number (-32768 to 32767), not "
       "'2147483648'\n"},
      {"--set asm80debug=4294967297",
       "doviriva: --set asm80debug=4294967297: 'Asm80Debug' takes a 16-bit number (-32768 to 32767), not "
       "'4294967297'\n"},
      {"--set Asm80Debug=-32769",
       "doviriva: --set Asm80Debug=-32769: 'Asm80Debug' takes a 16-bit number (-32768 to 32767), not '-32769'\n"},
      {"--set Asm80Debug=0x10000",
       "doviriva: --set Asm80Debug=0x10000: 'Asm80Debug' takes a 16-bit number (-32768 to 32767), not "
       "'0x10000'\n"},
      {"--set Asm80Debug=123456789012345678901234567890",
       "doviriva: --set Asm80Debug=123456789012345678901234567890: 'Asm80Debug' takes a 16-bit number (-32768 to "
       "32767), not '123456789012345678901234567890'\n"},
  };
  for (const Case& c : cases) {
    for (const std::string& command : {"parse --tool Gcc " + c.options + " x.log x.log",
                                       "detect " + c.options + " x.log",
                                       "run --tool Gcc " + c.options + " -- touch ran"}) {
      Outcome run = Cli(command);
      EXPECT_EQ(run.status, 2) << command;
      EXPECT_EQ(run.out, "") << command;
      EXPECT_EQ(run.err, c.err) << command;
      EXPECT_FALSE(std::filesystem::exists(dir_ / "ran")) << command;
    }
  }
  // The ends of the range, an existing build directory and a source file not
  // written yet still do.
  for (const char* options : {"--set Asm80Debug=32767", "--set Asm80Debug=-32768", "--set Asm80Debug=0x7fff",
                              "--exec-dir /usr", "--source no-such-file.c"}) {
    Outcome run = Cli(std::string("parse --tool Gcc ") + options + " x.log");
    EXPECT_EQ(run.status, 0) << options << ": " << run.err;
    EXPECT_EQ(Lines(run.out).size(), 1u) << options;
  }
}

// The sanitizers' runtime checks memory through a pipe of its own: short of
// descriptors it reports faults that are none.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Short of file descriptors, the logs wait for a worker to end; with none
// to be had at all they are walked in this process. Either way every log is
// walked, in order.
TEST_F(CliLimitsTest, EveryLogIsWalkedWhenDescriptorsRunShort) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
  std::string logs;
  for (int i = 1; i <= 300; ++i) logs += " " + File("one" + std::to_string(i) + ".log",
                                                    "f" + std::to_string(i) + ".c:" + std::to_string(i) + ": oops\n");
  Outcome alone = Cli("parse --tool Gcc --jobs 1" + logs);
  ASSERT_EQ(alone.status, 0) << alone.err;
  ASSERT_EQ(Lines(alone.out).size(), 300u);

  Outcome short_of_fds = Shell("ulimit -n 64 && exec " + Program() + " parse --tool gcc --jobs 200" + logs);
  EXPECT_EQ(short_of_fds.status, 0) << short_of_fds.err;
  EXPECT_TRUE(short_of_fds.out == alone.out) << Lines(short_of_fds.out).size() << " messages";
  EXPECT_TRUE(short_of_fds.err.empty()) << short_of_fds.err.substr(0, 400);

  // Standard input, output and error leave no room for a pipe (descriptors
  // the test runner passes on are closed first; bash keeps its own 255 from
  // the program).
  Outcome no_pipe = Shell(
      "for fd in /proc/$$/fd/*; do n=${fd##*/}; [ $n -gt 2 ] && [ $n != 255 ] && eval \"exec $n>&-\"; done\n"
      "ulimit -n 4 && exec " + Program() + " parse --tool gcc --jobs 4 one1.log one2.log one3.log");
  EXPECT_EQ(no_pipe.status, 0) << no_pipe.err;
  EXPECT_EQ(no_pipe.out, "f1.c:1: error: oops\nf2.c:2: error: oops\nf3.c:3: error: oops\n");
  EXPECT_EQ(no_pipe.err,
            "doviriva: cannot start a worker process (Too many open files); walking in this process instead\n");

  // Logs walked one after the other in this process: a log's first message
  // has none of the fields the last message of the log before it had (the
  // parser sets no text for «Undefined symbol»).
  const std::string listing = cli_run::ReadAll(std::filesystem::path(DOVIRIVA_SOURCE_DIR) / "tests/data/detect/2500AD_Z8000.log");
  File("z1.log", listing);
  File("z2.log", listing);
  Outcome one = Cli("parse --tool 2500AD_6502 z1.log");
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_NE(one.out.find("Undefined: error\n"), std::string::npos) << one.out;
  Outcome in_turn = Shell(
      "for fd in /proc/$$/fd/*; do n=${fd##*/}; [ $n -gt 2 ] && [ $n != 255 ] && eval \"exec $n>&-\"; done\n"
      "ulimit -n 4 && exec " + Program() + " parse --tool 2500AD_6502 --jobs 2 z1.log z2.log");
  EXPECT_EQ(in_turn.status, 0) << in_turn.err;
  EXPECT_EQ(in_turn.out, one.out + one.out);
}

// Short of processes, detect still weighs every candidate: the ranking, and
// the tool --tool auto walks with, are those of a run without the limit.
TEST_F(CliLimitsTest, EveryCandidateIsTriedWhenProcessesRunShort) {
  File("gcc.log", "make: Entering directory '/src'\nsrc/a.c:3:5: error: expected ';' before '}' token\n"
                  "    3 |   x = 1\n      |        ^\nsrc/b.c:7:1: warning: unused variable 'y'\n");
  File("watcom.log", "foo.c(7): Warning! W201: unreachable code\nfoo.c(9) : Error! E1009: bad: thing\n");
  Outcome detect = Cli("detect gcc.log watcom.log");
  ASSERT_EQ(detect.status, 0) << detect.err;
  ASSERT_EQ(Lines(detect.out)[0], "gcc.log: Gcc");
  Outcome walk = Cli("parse --tool auto --format json gcc.log watcom.log");
  ASSERT_EQ(walk.status, 0) << walk.err;
  const std::string note =
      "doviriva: cannot start a worker process (Resource temporarily unavailable); walking in this process instead\n";
  // One process: not a single worker. Three: two at a time.
  for (int processes : {1, 3}) {
    SCOPED_TRACE(processes);
    const std::string detect_script = UnderProcessLimit(processes, "detect gcc.log watcom.log");
    if (detect_script.empty()) GTEST_SKIP() << "the user nobody cannot run the program here (setpriv)";
    Outcome limited = Shell(detect_script);
    EXPECT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.out, detect.out);
    EXPECT_TRUE(limited.err.empty() || limited.err == note) << limited.err;
    if (processes == 1 && geteuid() == 0) {
      EXPECT_EQ(limited.err, note);
    }

    Outcome auto_walk = Shell(UnderProcessLimit(processes, "parse --tool auto --format json gcc.log watcom.log"));
    EXPECT_EQ(auto_walk.status, 0) << auto_walk.err;
    EXPECT_EQ(auto_walk.out, walk.out);
  }
}

// Workers die with the main process, however it ends; a worker on a log
// that hangs would otherwise live for ever.
TEST_F(CliLimitsTest, WorkersDieWithTheMainProcess) {
  ASSERT_TRUE(built_) << cli_run::ReadAll(dir_ / "slow.err");
  File("hang.log", "before\nhang\n");
  for (const char* signal : {"TERM", "KILL", "INT"}) {
    SCOPED_TRACE(signal);
    // A background job of a script starts with SIGINT ignored: the trap
    // gives the program the default back.
    Outcome run = Shell(std::string(
        "rm -rf pids && mkdir pids\n"
        "alive() { [ -r /proc/$1/stat ] && [ \"$(cut -d' ' -f3 /proc/$1/stat)\" != Z ]; }\n"
        "(trap - INT; exec ") + Program() + " parse --library ./slow.so --tool Slow --jobs 3 hang.log hang.log "
        "hang.log > /dev/null 2>&1) &\n"
        "parent=$!\n"
        "for i in $(seq 200); do [ $(ls pids | wc -l) -ge 3 ] && break; sleep 0.05; done\n"
        "echo workers $(ls pids | wc -l)\n"
        "kill -" + signal + " $parent; wait $parent; echo parent $?\n"
        "for i in $(seq 100); do\n"
        "  left=0; for p in $(ls pids); do alive $p && left=$((left + 1)); done\n"
        "  [ $left = 0 ] && break; sleep 0.05\n"
        "done\n"
        "echo left $left\n"
        "for p in $(ls pids); do kill -KILL $p 2>/dev/null; done\n");
    const int number = std::string(signal) == "TERM" ? 15 : std::string(signal) == "KILL" ? 9 : 2;
    EXPECT_EQ(run.out, "workers 3\nparent " + std::to_string(128 + number) + "\nleft 0\n") << run.err;
  }
}

// A reader that goes away ends the walks, in workers or in this process,
// quietly: the hanging log is never waited for.
TEST_F(CliLimitsTest, AReaderThatGoesAwayEndsTheWalks) {
  ASSERT_TRUE(built_) << cli_run::ReadAll(dir_ / "slow.err");
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "message " + std::to_string(i) + "\n";
  File("many.log", many);
  File("hang.log", "hang\n");
  File("many-then-hang.log", many + "hang\n");
  for (const char* logs : {"many.log hang.log", "--jobs 1 many.log hang.log", "many-then-hang.log"}) {
    SCOPED_TRACE(logs);
    Outcome run = Shell("rm -rf pids && mkdir pids\n"
                        "timeout -s KILL 30 " + Program() + " parse --library ./slow.so --tool Slow " + logs +
                        " | head -1\n"
                        "echo status ${PIPESTATUS[0]}\n"
                        "sleep 0.2; for p in $(ls pids); do kill -0 $p 2>/dev/null && echo left $p; "
                        "kill -KILL $p 2>/dev/null; done\n");
    EXPECT_EQ(run.out, "a.c:1: warning: message 0\nstatus 0\n");
    EXPECT_EQ(run.err, "");
  }
}

// `run` keeps the command's output once, as parse keeps a log: its peak
// memory is that of parse on the same text, not one or two copies more.
TEST_F(CliLimitsTest, RunHoldsTheOutputOnce) {
  constexpr size_t kSize = 48 << 20;
  {
    std::string log = "a.c:1: warning: first\n";
    while (log.size() < kSize) log += "compiling unit " + std::to_string(log.size()) + " of the build\n";
    File("big.log", log);
  }
  auto peak_kb = [](const std::string& script) {
    cli_run::WriteAll(dir_ / "peak.sh", script + "\n");
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      execl("/bin/bash", "bash", "peak.sh", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return -1L;
    return static_cast<long>(usage.ru_maxrss);
  };
  const long parse = peak_kb("exec " + Program() + " parse --tool Gcc big.log");
  const long run = peak_kb("exec " + Program() + " run --tool Gcc -- cat big.log");
  ASSERT_GT(parse, static_cast<long>(kSize / 1024)) << "parse holds the log";
  ASSERT_GT(run, 0);
  EXPECT_LT(run, parse + static_cast<long>(kSize / 1024 / 2)) << "run " << run << " KB, parse " << parse << " KB";
}

}  // namespace

#endif  // DOVIRIVA_CLI
