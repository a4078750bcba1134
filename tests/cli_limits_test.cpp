// The command line at the system's limits and with bad option values: no
// file descriptors or processes to spare, a killed main process, a reader
// that goes away, a large build output, option values that cannot work.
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

class CliLimitsTest : public cli_run::TempDirSuite {
 protected:
  static Outcome Cli(const std::string& args, const std::string& input = "") {
    return cli_run::Cli(dir_, args, input);
  }
};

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
  // The ends of the range and the build directory of another machine still
  // do.
  for (const char* options : {"--set Asm80Debug=32767", "--set Asm80Debug=-32768", "--set Asm80Debug=0x7fff",
                              "--exec-dir /no/such/build/dir", "--source no-such-file.c"}) {
    Outcome run = Cli(std::string("parse --tool Gcc ") + options + " x.log");
    EXPECT_EQ(run.status, 0) << options << ": " << run.err;
    EXPECT_EQ(Lines(run.out).size(), 1u) << options;
  }
}

}  // namespace

#endif  // DOVIRIVA_CLI
