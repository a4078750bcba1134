// The passes loading makes over a whole large log, made in parts at once,
// give what the same passes give over the log's lines one at a time: the
// driver prefixes cut, the bytes to decode found, the line index, wherever
// the parts happen to begin (in a line, on a line feed, in a prefix).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/decode.h"
#include "host/doviriva.h"
#include "host/host.h"
#include "host/parts.h"

namespace {

constexpr size_t kLarge = 20u << 20;  // read in parts

// Four threads, even on a machine of one processor.
class HostLoadParts : public ::testing::Test {
 protected:
  void SetUp() override { dv_set_threads(4); }
  void TearDown() override { dv_set_threads(0); }
};

// Lines of a log behind ant's and MSBuild's prefixes, some of them, and
// lines that look like prefixes and are not; `prefixed` 0 leaves them out.
std::string Log(size_t size, unsigned prefixed, std::mt19937& rng, std::vector<std::string>* lines) {
  static const std::vector<std::string> plain = {
      "src/a.c:12: error: 'x' undeclared", " 3472 |   int tmp = f(a, b);", "[INFO] Building", "12 files", "",
      "gcc -c a.c", "[x]y not a prefix"};
  static const std::vector<std::string> cut = {"    [javac] A.java:3: error: ';' expected", "1>a.cpp(3): error C2065",
                                               "     [exec] 2>b.cpp(4): warning C4101", "  12>link: done"};
  std::string t;
  while (t.size() < size) {
    const bool with = prefixed && rng() % prefixed == 0;
    std::string line = with ? cut[rng() % cut.size()] : plain[rng() % plain.size()];
    if (rng() % 1000 == 0) line += std::string(5000 + rng() % 5000, 'q');
    lines->push_back(line);
    t += line;
    t += '\n';
  }
  return t;
}

TEST_F(HostLoadParts, DriverPrefixesCutAsLineByLine) {
  // The first prefix in the first, a middle and the last part; everywhere;
  // nowhere.
  for (unsigned prefixed : {0u, 3u, 50u}) {
    for (double first_at : {0.0, 0.4, 0.9}) {
      std::mt19937 rng(prefixed * 7 + static_cast<unsigned>(first_at * 10));
      std::vector<std::string> lines;
      std::string head = Log(static_cast<size_t>(kLarge * first_at), 0, rng, &lines);
      std::string text = head + Log(kLarge - head.size(), prefixed, rng, &lines);
      ASSERT_GT(host::PartCount(text.size()), 1u);
      std::string want;
      size_t want_cut = 0;
      for (std::string line : lines) {
        line += '\n';
        want_cut += host::CutDriverPrefixes(line);
        want += line;
      }
      const size_t cut = host::CutDriverPrefixes(text);
      EXPECT_EQ(cut, want_cut) << prefixed << " " << first_at;
      ASSERT_TRUE(text == want) << prefixed << " " << first_at;
      if (prefixed == 0) {
        EXPECT_EQ(cut, 0u);
      }
    }
  }
}

TEST_F(HostLoadParts, BytesToDecodeFoundWhereverTheyAre) {
  std::mt19937 rng(5);
  std::string text(kLarge, 'a');
  const size_t part = text.size() / host::PartCount(text.size());
  ASSERT_GT(host::PartCount(text.size()), 1u);
  EXPECT_EQ(host::FindByte(text, '\x1b'), std::string::npos);
  // Each place alone, then each with a later one behind it: the first wins.
  std::vector<size_t> places = {0, part - 1, part, part + 1, 2 * part, text.size() - 1};
  for (int i = 0; i < 20; ++i) places.push_back(rng() % text.size());
  for (size_t at : places) {
    std::string t = text;
    t[at] = '\x1b';
    EXPECT_EQ(host::FindByte(t, '\x1b'), at);
    if (at + part < t.size()) {
      t[at + part] = '\x1b';
      EXPECT_EQ(host::FindByte(t, '\x1b'), at);
    }
  }
  // Decoding as a whole: an escape sequence and a NUL in the last part.
  std::vector<std::string> unused;
  std::string log = Log(kLarge, 0, rng, &unused);
  std::string marked = log;
  marked.insert(log.size() - 100, "\x1b[31m");
  marked[marked.size() - 50] = '\0';
  std::string want = log;
  want[want.size() - 50] = '?';
  EXPECT_TRUE(host::DecodeLog(marked) == want);
}

TEST_F(HostLoadParts, LineIndexOfALargeBuffer) {
  std::mt19937 rng(9);
  std::vector<std::string> lines;
  std::string text = Log(kLarge, 3, rng, &lines);
  // Line ends with CR LF from the middle on, and no last line feed.
  size_t mid = text.find('\n', text.size() / 2);
  std::string crlf = text.substr(0, mid);
  for (size_t i = mid; i < text.size(); ++i) crlf += text[i] == '\n' ? std::string("\r\n") : std::string(1, text[i]);
  text.pop_back();
  crlf.erase(crlf.size() - 2);
  host::Reset();
  for (const std::string& t : {text, crlf}) {
    BufferHandle b = host::CreateBuffer("large", t);
    SetCurrentBuffer(b);
    GotoBufferEnd();
    ASSERT_EQ(GetLine(), static_cast<int32_t>(lines.size()));
    // Lines found where they are, all of them around the parts' borders.
    const size_t quarter = lines.size() / 4;
    for (size_t n = 1; n <= lines.size(); n += (n % quarter < 50 || quarter - n % quarter < 50) ? 1 : 1 + rng() % 500) {
      ASSERT_NE(GotoLineColumn(static_cast<int32_t>(n), 1), 0) << n;
      ASSERT_EQ(GetLine(), static_cast<int32_t>(n));
      char* got = GetLineText(1 << 20);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(std::string(got), lines[n - 1]) << "line " << n;
      FreeString(got);
    }
  }
  host::Reset();
}

}  // namespace
