// The worker pool: batches of tasks per child, handed on in task order, and
// what a crash or a hang in the middle of a batch does to the tasks after it.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "cli/pool.h"

namespace cli {
namespace {

struct Seen {
  std::vector<size_t> order;         // task of each frame, as handed on
  std::vector<std::string> payload;  // "pid between-calls" per task
  std::vector<TaskEnd> ends;
};

int between_calls = 0;  // in a child: how many times `between` ran there

Seen RunAll(size_t count, PoolOptions options, const std::function<void(size_t)>& misbehave = {}) {
  Seen seen;
  seen.payload.resize(count);
  seen.ends.resize(count);
  options.between = [] { ++between_calls; };
  RunTasks(
      count, options,
      [&](size_t i, FrameWriter& writer) {
        if (misbehave) misbehave(i);
        writer.Write('T', std::to_string(::getpid()) + " " + std::to_string(between_calls));
      },
      [&](size_t i, const Frame& f) {
        seen.order.push_back(i);
        seen.payload[i] = f.payload;
      },
      [&](size_t i, const TaskEnd& end) { seen.ends[i] = end; });
  return seen;
}

std::string Pid(const std::string& payload) { return payload.substr(0, payload.find(' ')); }
int Between(const std::string& payload) { return std::stoi(payload.substr(payload.find(' ') + 1)); }

TEST(CliPool, BatchesRunInTurnInFewChildrenAndAreHandedOnInOrder) {
  struct Case {
    size_t count, jobs, batch;
    uint64_t batch_bytes, weight;
    size_t fewest_children, most_children;
  };
  const Case cases[] = {
      {40, 2, 8, 0, 0, 5, 10},     // 40 tasks in batches of at most 8
      // A batch takes no more than its share of what is left (10, 8, 6, ...):
      // every child has work, and the last batches are small.
      {40, 4, 64, 0, 0, 5, 16},
      {12, 2, 8, 100, 60, 12, 12},  // each task alone outweighs half the bound: a child each
      {5, 3, 1, 0, 0, 5, 5},       // no batching
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " tasks, batch " + std::to_string(c.batch));
    PoolOptions options;
    options.jobs = static_cast<int>(c.jobs);
    options.batch = c.batch;
    options.batch_bytes = c.batch_bytes;
    if (c.weight) options.weigh = [&c](size_t) { return c.weight; };
    Seen seen = RunAll(c.count, options);
    std::vector<size_t> want(c.count);
    for (size_t i = 0; i < c.count; ++i) want[i] = i;
    EXPECT_EQ(seen.order, want);
    std::set<std::string> children;
    std::map<std::string, int> before_in_child;  // tasks each child ran before this one
    for (size_t i = 0; i < c.count; ++i) {
      EXPECT_TRUE(seen.ends[i].completed) << i;
      const std::string pid = Pid(seen.payload[i]);
      children.insert(pid);
      // `between` ran once before every task of a child but its first.
      EXPECT_EQ(Between(seen.payload[i]), before_in_child[pid]++) << i;
    }
    EXPECT_GE(children.size(), c.fewest_children);
    EXPECT_LE(children.size(), c.most_children);
  }
}

TEST(CliPool, ACrashOrAHangEndsOnlyItsTaskAndTheRestOfTheBatchRunsElsewhere) {
  struct Case {
    const char* what;
    int64_t timeout_ms;
    std::function<void(size_t)> misbehave;
    bool timed_out;
    int signal;
  };
  const Case cases[] = {
      // An abort, which the sanitizers leave to the signal (a SIGSEGV they would catch and turn into an exit).
      {"crash", 0, [](size_t i) { if (i == 3) std::abort(); }, false, SIGABRT},
      {"hang", 300, [](size_t i) { if (i == 3) ::pause(); }, true, SIGKILL},
      // A task that throws ends its child's batch, though the child exits by itself.
      {"throw", 0, [](size_t i) { if (i == 3) throw std::runtime_error("x"); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PoolOptions options;
    options.jobs = 1;
    options.batch = 10;
    options.timeout_ms = c.timeout_ms;
    Seen seen = RunAll(10, options, c.misbehave);
    for (size_t i = 0; i < 10; ++i) {
      if (i == 3) {
        EXPECT_FALSE(seen.ends[i].completed);
        EXPECT_EQ(seen.ends[i].timed_out, c.timed_out);
        EXPECT_EQ(seen.ends[i].signal, c.signal);
        EXPECT_EQ(seen.payload[i], "");
        continue;
      }
      EXPECT_TRUE(seen.ends[i].completed) << i;
      // The tasks before it shared its child; those after it ran in another.
      EXPECT_EQ(Pid(seen.payload[i]) == Pid(seen.payload[0]), i < 3) << i;
    }
  }
}

}  // namespace
}  // namespace cli
