#include "cli/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>

#include "cli/errors.h"

namespace cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_signal = 0;

void Record(int signal) {
  if (g_signal == 0) g_signal = signal;
  // The next one of its kind ends the program at once.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
}

struct sigaction g_previous[std::size(kSignals)];
bool g_installed = false;  // an InterruptScope holds the signals

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
  }
  return "a signal";
}

}  // namespace

InterruptScope::InterruptScope() {
  if (standard_error_sink || g_installed) return;  // a host's signals, or an outer scope's
  active_ = g_installed = true;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], nullptr, &g_previous[i]);
    if (g_previous[i].sa_handler == SIG_IGN) continue;  // a background job's SIGINT stays ignored
    struct sigaction record {};
    record.sa_handler = Record;
    sigemptyset(&record.sa_mask);
    for (int s : kSignals) sigaddset(&record.sa_mask, s);
    record.sa_flags = SA_RESTART;
    ::sigaction(kSignals[i], &record, nullptr);
  }
}

InterruptScope::~InterruptScope() {
  if (!active_) return;
  g_installed = false;
  // A signal recorded keeps its default (Record gave it back): the program
  // ends by it once everything is written.
  for (size_t i = 0; i < std::size(kSignals); ++i)
    if (kSignals[i] != g_signal) ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

int Interrupted() { return g_signal; }

bool IsInterruptHandler(void (*handler)(int)) { return handler == Record; }

std::string InterruptedWalk(const std::string& log) {
  return "the walk of " + std::string(log == "-" ? "standard input" : log) + " was interrupted by " +
         SignalName(g_signal) + ": the messages before the interrupt are reported, the rest of the log was not walked";
}

int EndIfInterrupted(int code) {
  const int signal = g_signal;
  if (signal == 0 || standard_error_sink) return code;
  std::fflush(stdout);
  std::fflush(stderr);
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  return 128 + signal;  // not reached
}

}  // namespace cli
