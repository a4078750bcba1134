#include "cli/jobs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "cli/errors.h"
#include "cli/interrupt.h"
#include "cli/progress.h"
#include "host/doviriva.h"

namespace cli {

namespace {

constexpr char kBeginFrame = 'B';
constexpr char kMessageFrame = 'M';
constexpr char kOutcomeFrame = 'O';

// At the log's turn: what went before it on standard output comes first.
void PrintProblem(const std::string& problem) {
  if (problem.empty()) return;
  std::fflush(stdout);
  Complain(problem, kExitOk);
}

// The events of a walk in this process, straight to the output; the
// position for the progress line when there is one.
class DirectEvents : public LogEvents {
 public:
  DirectEvents(const LogTask& log, Output& out, Progress* progress = nullptr)
      : log_(log), out_(out), progress_(progress) {}
  void Begin() override {
    out_.BeginLog(log_.name, log_.tool->base);
    begun_ = true;
  }
  void Message(const Report& report) override { out_.Message(report); }
  bool Stopped() const override { return out_.write_error() != 0; }
  bool WantsPosition() const override { return progress_ != nullptr; }
  void Position(size_t done, size_t total) override { progress_->Position(done, total); }
  bool begun() const { return begun_; }

 private:
  const LogTask& log_;
  Output& out_;
  Progress* progress_;
  bool begun_ = false;
};

// The output as it goes while a progress line is shown: messages counted
// and, when standard output is the same terminal, each written with the line
// erased and held off.
class ProgressOutput : public Output {
 public:
  ProgressOutput(Output& inner, Progress& progress)
      : inner_(inner), progress_(progress), terminal_(isatty(STDOUT_FILENO)) {}
  void BeginLog(const std::string& log, const std::string& tool) override { inner_.BeginLog(log, tool); }
  void Message(const Report& report) override {
    progress_.Message();
    if (!terminal_) return inner_.Message(report);
    progress_.Pause();
    inner_.Message(report);
    std::fflush(stdout);
    progress_.Resume();
  }
  void EndLog() override { inner_.EndLog(); }
  void Finish() override { inner_.Finish(); }
  Tally tally() const override { return inner_.tally(); }
  int write_error() const override { return inner_.write_error(); }

 private:
  Output& inner_;
  Progress& progress_;
  const bool terminal_;
};

// The events of a walk in a worker, as frames to the parent.
class FrameEvents : public LogEvents {
 public:
  explicit FrameEvents(FrameWriter& writer) : writer_(writer) {}
  void Begin() override { writer_.Write(kBeginFrame, ""); }
  void Message(const Report& report) override { writer_.Write(kMessageFrame, EncodeReport(report)); }

 private:
  FrameWriter& writer_;
};

}  // namespace

void BatchSmallWalks(const std::vector<LogTask>& logs, PoolOptions* options) {
  // A worker walks logs one after the other until it has read about this
  // much: forking for each small log costs more than its walk, and with the
  // shipped parsers a walk starts from fresh parser state in any case (the
  // parsers of another library get a worker each). The buffers of the walk
  // before are dropped first.
  if (!ShippedParsers()) return;
  // A fork copies the parent's page tables, and the parent holds every
  // log's task: with a batch of fixed size the forks of N logs cost N^2.
  // Many logs make larger batches instead, about 32 a worker, so the forks
  // stay few whatever the count.
  const size_t workers = static_cast<size_t>(std::max(1, options->jobs));
  options->batch = std::max<size_t>(64, logs.size() / (workers * 32));
  options->batch_bytes = 4 << 20;
  options->weigh = [&logs](size_t i) -> uint64_t {
    const LogTask& log = logs[i];
    if (log.text) return log.text->size();
    struct stat st;
    return ::stat((log.path.empty() ? log.name : log.path).c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  };
  options->between = [] { dv_reset(); };
}

void SendWalk(const LogTask& log, const LogWalker& walk, FrameWriter& writer) {
  FrameEvents events(writer);
  LogOutcome outcome = walk(log, events);
  std::string payload;
  PutU32(payload, static_cast<uint32_t>(outcome.code));
  payload += outcome.problem;
  writer.Write(kOutcomeFrame, payload);
}

WalkFrame ReadWalkFrame(const Frame& frame, Report* report, LogOutcome* outcome) {
  switch (frame.kind) {
    case kBeginFrame: return WalkFrame::kBegin;
    case kMessageFrame: return DecodeReport(frame.payload, report) ? WalkFrame::kMessage : WalkFrame::kUnknown;
    case kOutcomeFrame:
      if (frame.payload.size() < 4) return WalkFrame::kUnknown;
      outcome->code = static_cast<int>(GetU32(frame.payload.data()));
      outcome->problem = frame.payload.substr(4);
      return WalkFrame::kOutcome;
  }
  return WalkFrame::kUnknown;
}

LogOutcome WorkerOutcome(bool has_outcome, const LogOutcome& outcome, const TaskEnd& end, const std::string& walk) {
  if (has_outcome && end.completed) return outcome;
  if (end.signal != 0)
    return {128 + end.signal,
            walk + " ended by signal " + std::to_string(end.signal) + " (" + strsignal(end.signal) + ")"};
  return {kExitLost, walk + " ended unexpectedly"};
}

int WalkLogs(const std::vector<LogTask>& logs, int jobs, const LogWalker& walk, Output& given) {
  // The progress line, on a terminal; gone when the walks end.
  std::unique_ptr<Progress> progress = Progress::Start(logs.size(), logs.empty() ? "" : logs[0].name);
  std::optional<ProgressOutput> counted;
  if (progress) counted.emplace(given, *progress);
  Output& out = counted ? static_cast<Output&>(*counted) : given;
  int worst = 0;
  size_t at = 0;  // the log whose problem `note` tells
  auto note = [&](int code, const std::string& problem) {
    PrintProblem(problem);
    if (!problem.empty()) out.Problem(logs[at].name, logs[at].tool ? logs[at].tool->base : "", problem);
    worst = std::max(worst, code);
  };

  if (logs.size() == 1) {
    const LogTask& log = logs[0];
    if (!log.problem.empty()) {
      note(log.problem_code, log.problem);
      return worst;
    }
    DirectEvents events(log, out, progress.get());
    LogOutcome outcome = walk(log, events);
    if (events.begun()) out.EndLog();
    if (int signal = Interrupted()) outcome = {128 + signal, InterruptedWalk(log.name)};
    note(outcome.code, outcome.problem);
    return worst;
  }

  // Per log in the parent: whether its walk began, and its outcome.
  struct State {
    bool begun = false;
    bool has_outcome = false;
    LogOutcome outcome;
  };
  std::vector<State> states(logs.size());
  size_t ended = 0;  // the logs handed on
  bool told_interrupt = false;
  PoolOptions options;
  options.jobs = jobs;
  options.stop = [&out] { return out.write_error() != 0; };
  BatchSmallWalks(logs, &options);
  RunTasks(
      logs.size(), options,
      [&](size_t i, FrameWriter& writer) {
        if (logs[i].problem.empty()) SendWalk(logs[i], walk, writer);
      },
      [&](size_t i, const Frame& frame) {
        State& s = states[i];
        Report report;
        switch (ReadWalkFrame(frame, &report, &s.outcome)) {
          case WalkFrame::kBegin:
            out.BeginLog(logs[i].name, logs[i].tool->base);
            s.begun = true;
            break;
          case WalkFrame::kMessage:
            if (s.begun) out.Message(report);
            break;
          case WalkFrame::kOutcome: s.has_outcome = true; break;
          case WalkFrame::kUnknown: break;
        }
      },
      [&](size_t i, const TaskEnd& end) {
        State& s = states[i];
        at = i;
        ended = i + 1;
        if (s.begun) out.EndLog();
        if (progress) progress->LogDone();
        // What the parser showed the user, in the order of the logs.
        if (!end.diagnostics.empty()) {
          std::fflush(stdout);
          if (progress) progress->Pause();
          std::fwrite(end.diagnostics.data(), 1, end.diagnostics.size(), stderr);
          std::fflush(stderr);
          if (progress) progress->Resume();
        }
        if (!logs[i].problem.empty()) {
          note(logs[i].problem_code, logs[i].problem);
        } else if (int signal = Interrupted(); signal && !(s.has_outcome && end.completed)) {
          note(128 + signal, InterruptedWalk(logs[i].name));
          told_interrupt = true;
        } else {
          const LogOutcome o = WorkerOutcome(s.has_outcome, s.outcome, end, "the walk of " + logs[i].name);
          note(o.code, o.problem);
        }
      });
  // Interrupted: the log at hand ends after its last message handed on; the
  // logs after it are not walked.
  if (int signal = Interrupted(); signal && !told_interrupt && ended < logs.size()) {
    at = ended;
    if (states[at].begun) out.EndLog();
    if (progress) progress->LogDone();
    note(128 + signal, InterruptedWalk(logs[at].name));
  }
  return worst;
}

}  // namespace cli
