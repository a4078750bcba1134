// An interrupt during a walk (SIGINT, SIGTERM, SIGHUP): the walk ends after
// the message at hand, the output is closed as a whole document that says
// so, and then the program ends by that signal, as its caller expects.
//
// The handler only records the signal (async-signal-safe); the walks ask
// Interrupted() between messages. A second signal of the same kind ends
// the program at once: the handler gives the signal its default back.
#pragma once
#include <string>

namespace cli {

// While one lives, SIGINT, SIGTERM and SIGHUP are recorded instead of ending
// the program (a signal ignored when it was made stays ignored). Does
// nothing in a host's process (cli/library.cpp), whose signals are its own.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  bool active_ = false;
};

// The signal that interrupted the walk, 0 while none did.
int Interrupted();

// True when `handler` is the one InterruptScope installs (the process pool
// passes a signal on to it instead of ending the program).
bool IsInterruptHandler(void (*handler)(int));

// "the walk of build.log was interrupted by SIGINT: the messages before the
// interrupt are reported, the rest of the log was not walked", for the log
// as given ("-": standard input).
std::string InterruptedWalk(const std::string& log);

// Ends the program by the signal that interrupted it, once everything is
// written (standard output and error flushed). Returns `code` when there
// was no interrupt.
int EndIfInterrupted(int code);

}  // namespace cli
