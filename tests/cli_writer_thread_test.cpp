// The hand-over of a walk's messages to the writing thread: every message,
// in order, past the ring's wrap; a stop and a failure of the events end it
// with nothing passed on after them; a slow walk's message arrives without
// waiting for more.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cli/writer_thread.h"

namespace {

using cli::Report;
using cli::WriterThread;

class Recorder : public cli::LogEvents {
 public:
  explicit Recorder(bool positions = false) : positions_(positions) {}
  void Begin() override {}
  void Message(const Report& r) override {
    if (throw_at_ && r.output_line == throw_at_) throw std::runtime_error("write failed");
    lines.push_back(r.output_line);
    texts.push_back(r.text);
    seen.store(static_cast<int>(lines.size()));
  }
  bool Stopped() const override { return stop_after_ && static_cast<int>(lines.size()) >= stop_after_; }
  bool WantsPosition() const override { return positions_; }
  void Position(size_t done, size_t total) override {
    done_.push_back(done);
    total_ = total;
  }

  std::vector<int32_t> lines;
  std::vector<std::string> texts;
  std::vector<size_t> done_;
  size_t total_ = 0;
  std::atomic<int> seen{0};
  int stop_after_ = 0;
  int32_t throw_at_ = 0;

 private:
  const bool positions_;
};

// Writes message i into the slot as OnRecord does, every field set.
Report* Fill(Report* slot, int32_t i) {
  slot->output_line = i;
  slot->text.assign(i % 97 == 0 ? std::string(10000, 'x') : "text " + std::to_string(i));
  slot->file = "a.c";
  return slot;
}

TEST(WriterThreadTest, EveryMessageInOrderAcrossTheRing) {
  Recorder events(true);
  constexpr int32_t kCount = 50000;  // several times the slots in flight
  {
    WriterThread writer(events);
    Report* slot = writer.Slot();
    for (int32_t i = 1; i <= kCount; ++i) {
      ASSERT_NE(slot, nullptr);
      Fill(slot, i);
      slot = writer.Add(static_cast<size_t>(i) * 10, 999);
    }
    writer.Finish();
  }
  ASSERT_EQ(events.lines.size(), static_cast<size_t>(kCount));
  for (int32_t i = 1; i <= kCount; ++i) {
    ASSERT_EQ(events.lines[i - 1], i);
    ASSERT_EQ(events.done_[i - 1], static_cast<size_t>(i) * 10);
    ASSERT_EQ(events.texts[i - 1], i % 97 == 0 ? std::string(10000, 'x') : "text " + std::to_string(i));
  }
  EXPECT_EQ(events.total_, 999u);
}

TEST(WriterThreadTest, AStopEndsTheWalkAndDropsWhatFollows) {
  Recorder events;
  events.stop_after_ = 10;
  WriterThread writer(events);
  Report* slot = writer.Slot();
  int32_t added = 0;
  // The walk learns of the stop a little later than it happened, never not.
  while (slot && added < 1000000) {
    Fill(slot, ++added);
    slot = writer.Add(0, 0);
  }
  writer.Finish();
  EXPECT_EQ(slot, nullptr);
  EXPECT_LT(added, 1000000);
  EXPECT_EQ(events.lines.size(), 10u);
}

TEST(WriterThreadTest, WhatTheEventsThrowReachesTheWalk) {
  Recorder events;
  events.throw_at_ = 3000;
  WriterThread writer(events);
  Report* slot = writer.Slot();
  for (int32_t i = 1; i <= 20000 && slot; ++i) {
    Fill(slot, i);
    slot = writer.Add(0, 0);
  }
  EXPECT_THROW(writer.Finish(), std::runtime_error);
  EXPECT_EQ(events.lines.size(), 2999u);
}

TEST(WriterThreadTest, ASlowWalksMessageArrivesWithoutMore) {
  Recorder events;
  WriterThread writer(events);
  Fill(writer.Slot(), 1);
  writer.Add(0, 0);
  const auto start = std::chrono::steady_clock::now();
  while (events.seen.load() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(events.seen.load(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  writer.Finish();
}

}  // namespace
