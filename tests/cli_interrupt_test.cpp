// An interrupt (SIGINT, SIGTERM, SIGHUP) sent to the program in the middle
// of a walk: what was written ends on a whole message, documents are
// closed as documents that say the walk was interrupted, and the program
// ends by the signal, as a shell expects of an interrupted command.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Outcome;
using cli_run::Quote;

// A parser that reports every line as a message ("a.c", line N for the
// Nth line, the line as its text). At the line "mark" it creates the file
// reached (the test sends its signal then) and from there on takes 20 ms a
// line, so the signal comes while it walks; at the line "hang" it never
// comes back.
const char kMarkLibrary[] = R"stub(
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
int32_t GetLine(void);
char* GetLineText(int32_t);
void FreeString(char*);
void GotoLineEnd(void);
void NextChar(int32_t);
int32_t GetChar(void);

void stub_init(void) __asm__("_INIT");
void stub_init(void) {
  RegisterFunction("int _MarkErrorInfo");
  AddErrorInfoName("_MarkErrorInfo");
}

static int marked = 0;

int16_t mark(void) __asm__("_MARKERRORINFO");
int16_t mark(void) {
  if (GetChar() == -1) {
    int32_t before = GetOffset();
    NextChar(1);
    if (GetOffset() == before) return 0;
  }
  char* text = GetLineText(0x7fff);
  if (!text || !*text) { FreeString(text); return 0; }
  if (marked) usleep(20000);
  if (strcmp(text, "hang") == 0)
    for (;;) sleep(1);
  if (strcmp(text, "mark") == 0) {
    marked = 1;
    FILE* f = fopen("reached", "w");
    if (f) fclose(f);
  }
  ERRORSRCFILE("a.c");
  ERRORLINE(GetLine());
  ERRORCOLUMN(0);
  ERRORMSGLINE(text);
  GotoLineEnd();
  FreeString(text);
  return 1;
}
)stub";

class CliInterruptTest : public cli_run::TempDirSuite {
 protected:
  static void SetUpTestSuite() {
    TempDirSuite::SetUpTestSuite();
    File("mark.c", kMarkLibrary);
    const std::string command = "cc -shared -fPIC -o " + Quote((dir_ / "mark.so").string()) + " " +
                                Quote((dir_ / "mark.c").string()) + " 2>" + Quote((dir_ / "mark.err").string());
    built_ = std::system(command.c_str()) == 0;
    std::string marked;
    for (int i = 1; i <= 20; ++i) marked += "before " + std::to_string(i) + "\n";
    marked += "mark\n";
    for (int i = 1; i <= 500; ++i) marked += "after " + std::to_string(i) + "\n";
    File("marked.log", marked);
    File("plain.log", "one\ntwo\nthree\n");
    // Checks a walk's output and prints what it holds: each JSON line or
    // document parsed, the messages' lines in order, and whether the
    // document says the walk was interrupted.
    File("check.py", R"py(
import json, sys, xml.dom.minidom
kind, path = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
lines, said = [], "-"
if kind == "json":
    assert text == "" or text.endswith("\n"), "cut line"
    for row in text.splitlines():
        m = json.loads(row)
        lines.append((m["log"], m["line"]))
elif kind == "sarif":
    doc = json.loads(text)
    notes = []
    for run in doc["runs"]:
        for result in run["results"]:
            p = result["properties"]
            lines.append((p["log"], result["locations"][0]["physicalLocation"]["region"]["startLine"]))
        for inv in run["invocations"]:
            if not inv["executionSuccessful"]:
                notes += [n["message"]["text"] for n in inv["toolExecutionNotifications"]]
    said = "|".join(notes) or "-"
elif kind == "checkstyle":
    doc = xml.dom.minidom.parseString(text)
    for f in doc.getElementsByTagName("file"):
        for e in f.getElementsByTagName("error"):
            lines.append(("?", int(e.getAttribute("line"))))
    said = "|".join(n.data.strip() for n in doc.documentElement.childNodes if n.nodeType == n.COMMENT_NODE) or "-"
elif kind == "codeclimate":
    for issue in json.loads(text):
        lines.append(("?", issue["location"]["lines"]["begin"]))
print(said)
print(" ".join(f"{log}:{line}" for log, line in lines))
)py");
  }

  // Runs the program with `args` in the background, waits until the parser
  // has reached the mark, sends `signal` and waits for the program: its
  // status as the shell sees it, and what check.py makes of its output.
  static Outcome Interrupt(const std::string& args, const std::string& signal, const std::string& kind) {
    return cli_run::Shell(
        dir_, "rm -f reached\n"
              "(trap - INT; exec " + Quote(cli_run::kProgram) + " parse --library ./mark.so --tool Mark " + args +
                  " > walked.out 2> walked.err) &\n"
                  "program=$!\n"
                  "for i in $(seq 300); do [ -e reached ] && break; sleep 0.02; done\n"
                  "kill -" + signal + " $program; wait $program 2>/dev/null; echo \"status $?\"\n"
                  "python3 check.py " + kind + " walked.out\n"
                  "cat walked.err >&2\n");
  }

  static inline bool built_ = false;
};

// The lines of a message list that check.py printed, as numbers, for the
// log `log` ("?" in the formats that do not name it).
std::vector<int> LinesOf(const std::string& printed, const std::string& log) {
  std::vector<int> lines;
  std::istringstream in(printed);
  for (std::string item; in >> item;) {
    const size_t colon = item.rfind(':');
    if (item.substr(0, colon) == log) lines.push_back(std::stoi(item.substr(colon + 1)));
  }
  return lines;
}

struct InterruptCase {
  std::string name;
  std::string format;  // --format, and what check.py reads
  std::string signal;
  std::string options;  // before the logs
  std::string logs;
  std::string log_key;  // how check.py names the interrupted log's messages
  std::vector<int> whole;  // messages of a log walked to its end before it ("?" or plain.log)
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class CliInterruptCases : public CliInterruptTest, public ::testing::WithParamInterface<InterruptCase> {};

// Each format, each signal, one log in this process and several in
// workers (one at a time, so that the log before is walked whole when the
// signal comes): the interrupted log's messages are its first lines in
// order (the mark's line among them), never all of them, never a line cut.
TEST_P(CliInterruptCases, EndsOnAWholeMessageAndSaysSo) {
  ASSERT_TRUE(built_) << cli_run::ReadAll(dir_ / "mark.err");
  const InterruptCase& c = GetParam();
  Outcome run = Interrupt(c.options + " --format " + c.format + " " + c.logs, c.signal, c.format);
  const int number = c.signal == "INT" ? 2 : c.signal == "TERM" ? 15 : 1;
  const std::vector<std::string> out = cli_run::Lines(run.out);
  ASSERT_EQ(out.size(), 3u) << run.out << run.err;
  EXPECT_EQ(out[0], "status " + std::to_string(128 + number)) << run.err;
  const std::string name = number == 2 ? "SIGINT" : number == 15 ? "SIGTERM" : "SIGHUP";
  const std::string note = "the walk of marked.log was interrupted by " + name +
                           ": the messages before the interrupt are reported, the rest of the log was not walked";
  EXPECT_EQ(run.err, "doviriva: " + note + "\n");
  if (c.format == "sarif") {
    EXPECT_EQ(out[1], note);
  } else if (c.format == "checkstyle") {
    EXPECT_EQ(out[1], "doviriva: marked.log: " + note);
  }
  std::vector<int> lines = LinesOf(out[2], c.log_key);
  std::vector<int> whole;
  if (!c.whole.empty()) {
    // A log walked whole before comes first, in full; in formats that do
    // not name the log its lines lead the list.
    if (c.log_key == "?") {
      ASSERT_GE(lines.size(), c.whole.size()) << out[2];
      whole.assign(lines.begin(), lines.begin() + static_cast<long>(c.whole.size()));
      lines.erase(lines.begin(), lines.begin() + static_cast<long>(c.whole.size()));
    } else {
      whole = LinesOf(out[2], "plain.log");
    }
    EXPECT_EQ(whole, c.whole) << out[2];
  }
  // In this process the walk reaches the mark before the signal; in a
  // worker its messages may not have reached this process yet.
  const size_t least = c.whole.empty() ? 21 : 0;
  EXPECT_GE(lines.size(), least) << out[2];
  EXPECT_LT(lines.size(), 521u) << out[2];
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], static_cast<int>(i) + 1) << out[2];
}

const InterruptCase kInterruptCases[] = {
    {"json_int", "json", "INT", "", "marked.log", "marked.log", {}},
    {"json_term_one_thread", "json", "TERM", "--threads 1", "marked.log", "marked.log", {}},
    {"sarif_int", "sarif", "INT", "", "marked.log", "marked.log", {}},
    {"sarif_hup", "sarif", "HUP", "", "marked.log", "marked.log", {}},
    {"checkstyle_term", "checkstyle", "TERM", "", "marked.log", "?", {}},
    {"codeclimate_int", "codeclimate", "INT", "", "marked.log", "?", {}},
    {"json_workers", "json", "INT", "--jobs 1", "plain.log marked.log plain.log", "marked.log", {1, 2, 3}},
    {"sarif_workers", "sarif", "TERM", "--jobs 1", "plain.log marked.log plain.log", "marked.log", {1, 2, 3}},
    {"codeclimate_workers", "codeclimate", "INT", "--jobs 1", "plain.log marked.log plain.log", "?", {1, 2, 3}},
};

INSTANTIATE_TEST_SUITE_P(Signals, CliInterruptCases, ::testing::ValuesIn(kInterruptCases),
                         [](const auto& info) { return info.param.name; });

// A second signal of the same kind ends the program at once, as the
// default would: a walk that does not come back to the program (a parser
// that hangs) can still be ended.
TEST_F(CliInterruptTest, ASecondSignalEndsAWalkThatHangs) {
  ASSERT_TRUE(built_) << cli_run::ReadAll(dir_ / "mark.err");
  File("hang.log", "one\nmark\nhang\nafter\n");
  Outcome run = cli_run::Shell(
      dir_, "rm -f reached\n"
            "(trap - INT; exec " + Quote(cli_run::kProgram) + " parse --library ./mark.so --tool Mark "
            "hang.log > walked.out 2> walked.err) &\n"
            "program=$!\n"
            "for i in $(seq 300); do [ -e reached ] && break; sleep 0.02; done\n"
            "kill -INT $program; sleep 0.3\n"
            "kill -0 $program && echo 'still walking'\n"
            "kill -INT $program; wait $program; echo \"status $?\"\n");
  EXPECT_EQ(run.out, "still walking\nstatus 130\n") << run.err;
}

// A real walk of a large log that gcc's lines fill: interrupted while it
// writes, every JSON line written is whole; interrupted once it has read
// the log, the SARIF log is a valid document whose run did not succeed.
TEST_F(CliInterruptTest, ALargeGccLogInterruptedMidWalk) {
  constexpr int kLines = 500000;
  {
    std::ofstream log(dir_ / "big.log", std::ios::binary);
    std::string line;
    for (int i = 0; i < kLines; ++i) {
      line = "src/unit" + std::to_string(i % 89) + ".c:" + std::to_string(i % 4000 + 1) + ":" +
             std::to_string(i % 70 + 1) + ": warning: unused variable 'v" + std::to_string(i) +
             "' [-Wunused-variable]\n";
      log << line;
    }
  }
  const std::string note = "the walk of big.log was interrupted by SIGINT: the messages before the interrupt are "
                           "reported, the rest of the log was not walked";
  // The JSON walk: signalled once its first lines are out.
  Outcome json = cli_run::Shell(
      dir_, "(trap - INT; exec " + Quote(cli_run::kProgram) + " parse --tool Gcc --format json big.log "
            "> big.json 2> big.err) &\n"
            "program=$!\n"
            "for i in $(seq 1000); do [ -s big.json ] && break; sleep 0.01; done\n"
            "kill -INT $program; wait $program; echo \"status $?\"\n"
            "python3 check.py json big.json | tail -n 1 | wc -w\n"
            "cat big.err\n");
  std::vector<std::string> out = cli_run::Lines(json.out);
  ASSERT_EQ(out.size(), 3u) << json.out << json.err;
  EXPECT_EQ(out[0], "status 130");
  EXPECT_GT(std::stoi(out[1]), 0);
  EXPECT_LT(std::stoi(out[1]), kLines);
  EXPECT_EQ(out[2], "doviriva: " + note);

  // The SARIF walk, which writes nothing before its end: signalled once it
  // has read the whole log (the bytes it read, as the kernel counts them).
  Outcome sarif = cli_run::Shell(
      dir_, "size=$(stat -c %s big.log)\n"
            "(trap - INT; exec " + Quote(cli_run::kProgram) + " parse --tool Gcc --format sarif big.log "
            "> big.sarif 2> big.err) &\n"
            "program=$!\n"
            "for i in $(seq 2000); do\n"
            "  read=$(awk '/^rchar/ { print $2 }' /proc/$program/io 2>/dev/null)\n"
            "  [ \"${read:-0}\" -ge $size ] && break; sleep 0.005\n"
            "done\n"
            "kill -INT $program; wait $program; echo \"status $?\"\n"
            "python3 check.py sarif big.sarif > checked.txt\n"
            "tail -n 1 checked.txt | wc -w; head -n 1 checked.txt\n");
  out = cli_run::Lines(sarif.out);
  ASSERT_EQ(out.size(), 3u) << sarif.out << sarif.err;
  EXPECT_EQ(out[0], "status 130");
  EXPECT_LT(std::stoi(out[1]), kLines);
  EXPECT_EQ(out[2], note);

  // Small logs around it, which workers walk several in turn: those before
  // it are whole, those after it are not walked.
  std::string small_logs;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "small" + std::to_string(i) + ".log";
    File(name, "src/s" + std::to_string(i) + ".c:1:2: error: one\nsrc/s" + std::to_string(i) + ".c:3:4: error: two\n");
    small_logs += (i == 10 ? " big.log " : " ") + name;
  }
  Outcome many = cli_run::Shell(
      dir_, "(trap - INT; exec " + Quote(cli_run::kProgram) + " parse --tool Gcc --format json --jobs 2" +
                small_logs + " > many.json 2> many.err) &\n"
                "program=$!\n"
                "for i in $(seq 1000); do [ -s many.json ] && break; sleep 0.01; done\n"
                "kill -INT $program; wait $program; echo \"status $?\"\n"
                "python3 check.py json many.json > checked.txt\n"
                "tail -n 1 checked.txt | tr ' ' '\\n' | cut -d: -f1 | uniq -c | sed 's/^ *//'\n"
                "cat many.err\n");
  out = cli_run::Lines(many.out);
  // big.log's worker may have been killed before any of its messages came.
  if (out.size() == 13u) {
    EXPECT_EQ(out[11].substr(out[11].find(' ')), " big.log");
    out.erase(out.begin() + 11);
  }
  ASSERT_EQ(out.size(), 12u) << many.out << many.err;
  EXPECT_EQ(out[0], "status 130");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[1 + i], "2 small" + std::to_string(i) + ".log");
  EXPECT_EQ(out[11], "doviriva: " + note);
  for (const char* name : {"big.log", "big.json", "big.sarif", "many.json"}) std::filesystem::remove(dir_ / name);
}

}  // namespace

#endif  // DOVIRIVA_CLI
