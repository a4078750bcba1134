// Exit codes, and the one-line problems that end a command with one.
#pragma once
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace cli {

constexpr int kExitOk = 0;
constexpr int kExitFound = 1;    // --fail-on found such a message
constexpr int kExitUsage = 2;    // a usage, input or output error
constexpr int kExitStalled = 3;  // the walk was stopped: the parser made no progress
constexpr int kExitLost = 70;    // a worker process ended without telling how its walk ended

// A problem the user has to fix: one line on standard error, exit 2. Thrown
// by the stages, caught where a command or one log's walk ends.
struct UsageError {
  std::string message;
};

[[noreturn]] inline void Fail(std::string message) { throw UsageError{std::move(message)}; }

// Set while a progress line is on the terminal (cli/progress.cpp): called
// with true before a line is written to standard error (the progress line is
// erased and held off), with false after it.
inline void (*pause_progress)(bool pause) = nullptr;

// "doviriva: <message>" on standard error; returns `code`.
// Set by a host that runs the commands in its own process (cli/library.cpp):
// the lines meant for standard error go to it instead, "doviriva: " and all.
inline void (*standard_error_sink)(const std::string& line) = nullptr;

inline int Complain(const std::string& message, int code) {
  if (standard_error_sink) {
    standard_error_sink("doviriva: " + message);
    return code;
  }
  if (pause_progress) pause_progress(true);
  std::fprintf(stderr, "doviriva: %s\n", message.c_str());
  std::fflush(stderr);
  if (pause_progress) pause_progress(false);
  return code;
}

// The end of what a command printed with stdio: standard output flushed,
// and a write that failed (a full disk, a closed descriptor) named, exit 2.
// A reader that went away (EPIPE, `| head`) ends the output quietly.
inline int FinishStandardOutput(int code) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = flushed ? (std::ferror(stdout) ? EIO : 0) : (errno ? errno : EIO);
  if (error == 0 || error == EPIPE) return code;
  return Complain(std::string("cannot write the output: ") + std::strerror(error), code > kExitUsage ? code : kExitUsage);
}

}  // namespace cli
