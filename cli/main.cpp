// doviriva: walks captured tool output with one of the library's parsers
// and prints every message it reports.
//
//   doviriva parse --tool NAME [options] LOG|-
//   doviriva run --tool NAME [options] -- COMMAND ARGS...
//   doviriva detect [options] LOG|-
//   doviriva list
//
// Exit codes: 0 the walk completed; 1 --fail-on found such a message; 2 a
// usage, input or output error; 3 the walk was stopped because the parser
// made no progress.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <variant>

#include "cli/commands.h"
#include "cli/errors.h"
#include "cli/options.h"

namespace {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (`| head -1`) makes writes fail with EPIPE,
  // which ends the output quietly, instead of killing the program. A
  // handler, unlike SIG_IGN, is not passed on to the commands `run` starts.
  struct sigaction on_pipe {};
  on_pipe.sa_handler = [](int) {};
  sigaction(SIGPIPE, &on_pipe, nullptr);
  // Standard output to a file or a pipe in writes of 64 KB rather than of a
  // disk block: a walk may print hundreds of thousands of lines. A terminal
  // keeps its line buffering.
  static char out_buffer[1 << 16];
  if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);

  int code = 0;
  const std::optional<cli::Invocation> invocation = cli::ReadCommandLine(argc, argv, &code);
  if (!invocation) return code;
  try {
    const cli::Tools tools = cli::LoadTools(invocation->library, argv[0], invocation->formats);
    return std::visit(Overloaded{
                          [&](const cli::ParseArgs& args) { return cli::commands::Parse(args, tools); },
                          [&](const cli::RunArgs& args) { return cli::commands::Run(args, tools); },
                          [&](const cli::DetectArgs& args) { return cli::commands::Detect(args, tools); },
                          [&](const cli::ListArgs& args) { return cli::commands::List(args, tools); },
                      },
                      invocation->command);
  } catch (const cli::UsageError& e) {
    return cli::Complain(e.message, cli::kExitUsage);
  } catch (const std::bad_alloc&) {
    return cli::Complain("out of memory", cli::kExitUsage);
  } catch (const std::exception& e) {
    // A fault of ours: still one line and exit 2, never an abort.
    return cli::Complain(std::string("internal error: ") + e.what(), cli::kExitUsage);
  }
}
