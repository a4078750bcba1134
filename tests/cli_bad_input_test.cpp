// Logs as they really come, and logs that cannot be walked: unreadable
// input and output, empty and binary logs, overlong lines, bytes that are
// not UTF-8, a reader that goes away; colour, byte-order marks, UTF-16 and
// CI timestamps on this machine's own gcc output.
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
using Json = nlohmann::json;
namespace fs = std::filesystem;

class CliBadInputTest : public cli_run::TempDirSuite {};

// Problems the user has to fix: exit 2, nothing on standard output, one
// line that names the problem. (Missing and directory logs: cli_test.)
class CliInputAndOutputErrors : public CliBadInputTest, public ::testing::WithParamInterface<cli_run::Case> {
 protected:
  void SetUp() override { File("ok.log", "a.c:1: x\n"); }
};

TEST_P(CliInputAndOutputErrors, NameTheProblem) { cli_run::ExpectOutcome(Cli(GetParam().args), GetParam()); }

// Where standard output is the problem, what went to it is not looked at.
cli_run::Case OutputRefused(std::string name, std::string args, const std::string& problem) {
  cli_run::Case c = cli_run::Refused(std::move(name), std::move(args), problem);
  c.out.reset();
  return c;
}

const cli_run::Case kInputAndOutputErrors[] = {
    // Readable by permissions, even for root, but every read fails.
    cli_run::Refused("unreadable_log", "parse --tool Gcc /proc/self/mem",
                     "cannot read the log /proc/self/mem: Input/output error"),
    cli_run::Refused("file_as_directory", "parse --tool Gcc ok.log/more",
                     "cannot read the log ok.log/more: Not a directory"),
    cli_run::Refused("standard_input_closed", "parse --tool Gcc - <&-",
                     "cannot read the log from standard input: Bad file descriptor"),
    cli_run::Refused("strip_prefix_does_not_compile", "parse --tool Gcc --strip-prefix '(' ok.log",
                     "--strip-prefix: the pattern '(' does not compile: missing ) (see doviriva --help)"),
    OutputRefused("output_full", "parse --tool Gcc ok.log > /dev/full",
                  "cannot write the output: No space left on device"),
    OutputRefused("sarif_output_full", "parse --tool Gcc --format sarif ok.log > /dev/full",
                  "cannot write the output: No space left on device"),
    OutputRefused("checkstyle_output_full", "parse --tool Gcc --format checkstyle ok.log > /dev/full",
                  "cannot write the output: No space left on device"),
    OutputRefused("standard_output_closed", "parse --tool Gcc ok.log >&-",
                  "cannot write the output: Bad file descriptor"),
};

TABLE_TESTS(CliBadInput, CliInputAndOutputErrors, kInputAndOutputErrors);

TEST_F(CliBadInputTest, UnreadableLogByPermissions) {
  if (geteuid() == 0)
    GTEST_SKIP() << "as root every file is readable by its permissions; /proc/self/mem stands for an unreadable "
                    "log in InputAndOutputErrorsNameTheProblem";
  File("locked.log", "a.c:1: x\n");
  fs::permissions(dir_ / "locked.log", fs::perms::none);
  Outcome run = Cli("parse --tool Gcc locked.log");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "doviriva: cannot read the log locked.log: Permission denied\n");
}

// Logs that can be walked but not in full: exit 0, a note on standard
// error, every message still reported.
class CliLogsReadInPart : public CliBadInputTest, public ::testing::WithParamInterface<cli_run::Case> {
 protected:
  void SetUp() override {
    File("empty.log", "");
    File("bom.log", "\xef\xbb\xbf");
    File("nul.log", std::string("a.c:1: one") + '\0' + "hidden\nb.c:2: two\n" + '\0' + "c.c:3: three\n");
    File("long.log", "a.c:1: short\nb.c:2: " + std::string(40000, 'x') + "END\nc.c:3: after\n");
  }
};

TEST_P(CliLogsReadInPart, NoteAndEveryMessage) {
  const cli_run::Case& c = GetParam();
  cli_run::ExpectOutcome(Cli(c.args, c.input), c);
}

// Lines at the length the parsers read and one byte past it, with and
// without the CR that ends a line, first, last and among many short lines
// that together are far longer: the note counts exactly the lines past it.
TEST_F(CliLogsReadInPart, LongLinesCountedAtTheLimit) {
  const std::string at(0x7fff, 'x'), past(0x8000, 'y');
  std::string short_lines;
  for (int i = 0; i < 20000; ++i) short_lines += "a.c: short line " + std::to_string(i) + "\n";
  struct {
    const char* name;
    std::string log;
    const char* note;  // "" for none
  } cases[] = {
      {"at the limit", at + "\n" + at, ""},
      {"at the limit with CR", at + "\r\n" + short_lines + at + "\r\n", ""},
      {"many short lines", short_lines + short_lines, ""},
      {"one past, last, no line feed", short_lines + past, "1 line longer than 32767 bytes (first: line 20001)"},
      {"one past, first", past + "\n" + short_lines, "1 line longer than 32767 bytes (first: line 1)"},
      {"two past among short ones", "a\nb\nc\n" + past + "\n" + short_lines + past + past + "\r\nz",
       "2 lines longer than 32767 bytes (first: line 4)"},
  };
  for (const auto& c : cases) {
    File("edge.log", c.log);
    Outcome run = Cli("parse --tool Gcc edge.log");
    EXPECT_EQ(run.status, 0) << c.name;
    const bool noted = run.err.find("longer than") != std::string::npos;
    EXPECT_EQ(noted, *c.note != '\0') << c.name << ": " << run.err;
    if (*c.note) {
      EXPECT_NE(run.err.find(c.note), std::string::npos) << c.name << ": " << run.err;
    }
  }
}

// A walk that ends with 0 and this note on standard error.
cli_run::Case Noted(std::string name, std::string log, std::string out, const std::string& note) {
  return {std::move(name), "parse --tool Gcc " + log, 0, std::move(out), "doviriva: " + note + "\n"};
}

std::vector<cli_run::Case> LogsReadInPart() {
  return {
      Noted("empty", "empty.log", "", "the log empty.log is empty"),
      Noted("byte_order_mark_only", "bom.log", "", "the log bom.log is empty"),
      Noted("empty_standard_input", "-", "", "the log on standard input is empty"),
      // A NUL would end the line for the parser; it is read as '?'.
      Noted("nul_bytes", "nul.log", "a.c:1: error: one?hidden\nb.c:2: error: two\n?c.c:3: error: three\n",
            "the log nul.log holds 2 NUL bytes (first on line 1): binary data, or UTF-16 without a byte-order "
            "mark? Each is read as '?'"),
      // The parser reads 0x7fff bytes of the line: "b.c:2: " and the rest
      // of them as the message; the next message is whole.
      Noted("overlong_line", "long.log",
            "a.c:1: error: short\nb.c:2: error: " + std::string(0x7fff - 7, 'x') + "\nc.c:3: error: after\n",
            "the log long.log has 1 line longer than 32767 bytes (first: line 2); parsers read only the first "
            "32767 bytes of a line"),
  };
}

TABLE_TESTS(CliBadInput, CliLogsReadInPart, LogsReadInPart());

// The formats read back by python3's json and XML readers (and SARIF by the
// SARIF Multitool): file name and message of every message, as text.
const char kReadBack[] = R"py(
import json, sys, xml.dom.minidom
fmt, path = sys.argv[1], sys.argv[2]
out = []
if fmt == "json":
    for line in open(path, encoding="utf-8"):
        o = json.loads(line)
        out.append([o["file"], o["message"]])
elif fmt == "sarif":
    for run in json.load(open(path, encoding="utf-8"))["runs"]:
        for r in run["results"]:
            uri = r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] if "locations" in r else None
            out.append([uri, r["message"]["text"]])
else:
    doc = xml.dom.minidom.parse(path)
    for f in doc.getElementsByTagName("file"):
        for e in f.getElementsByTagName("error"):
            out.append([f.getAttribute("name"), e.getAttribute("message")])
print(json.dumps(out))
)py";

// Latin-1 letters, broken and overlong UTF-8, a surrogate, a control byte,
// a NUL and an overlong line in one gcc log: every document stays readable
// and keeps every message.
TEST_F(CliBadInputTest, DocumentsStayValidOnBytesThatAreNotUtf8) {
  File("read.py", kReadBack);
  std::string log = "caf\xe9.c:1: \xabguillemets\xbb \xc3\xa9 kept\n";            // Latin-1
  log += "b.c:2: broken \xe2\x82 overlong \xc0\xaf surrogate \xed\xa0\x80 end\n";  // not UTF-8
  log += std::string("c.c:3: control \x01 nul ") + '\0' + " bell \x07\n";
  log += "d.c:4: " + std::string(40000, 'y') + "\n";
  File("bytes.log", log);
  const std::string fffd = "\xef\xbf\xbd";
  const std::vector<std::pair<std::string, std::string>> json_want = {
      {"caf" + fffd + ".c", fffd + "guillemets" + fffd + " \xc3\xa9 kept"},
      {"b.c", "broken " + fffd + " overlong " + fffd + fffd + " surrogate " + fffd + fffd + fffd + " end"},
      {"c.c", "control \x01 nul ? bell \x07"},
      {"d.c", std::string(0x7fff - 7, 'y')},
  };
  struct Case {
    std::string format;
    std::vector<std::pair<std::string, std::string>> want;
  } cases[] = {
      {"json", json_want},
      {"sarif",
       {{"caf%EF%BF%BD.c", json_want[0].second}, {"b.c", json_want[1].second}, {"c.c", json_want[2].second},
        {"d.c", json_want[3].second}}},
      // XML has no place for control characters but tab, CR and LF.
      {"checkstyle",
       {json_want[0], json_want[1], {"c.c", "control " + fffd + " nul ? bell " + fffd}, json_want[3]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Outcome run = Cli("parse --tool Gcc --format " + c.format + " bytes.log > doc.out");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Lines(run.err).size(), 2u) << run.err;  // the NUL and the long line
    Outcome read = cli_run::Shell(dir_, "python3 read.py " + c.format + " doc.out");
    ASSERT_EQ(read.status, 0) << read.err;
    Json got = Json::parse(read.out);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(got[i][0], c.want[i].first) << i;
      EXPECT_EQ(got[i][1], c.want[i].second) << i;
    }
  }
  Outcome lint = cli_run::Shell(dir_, "'" DOVIRIVA_CLI "' parse --tool Gcc --format checkstyle bytes.log 2>/dev/null"
                                      " | xmllint --noout -");
  EXPECT_EQ(lint.status, 0) << lint.err;
  if (!cli_run::HaveProgram("sarif-multitool"))
    GTEST_SKIP() << "the SARIF Multitool is not installed (scripts/setup.sh installs it)";
  Outcome sarif = cli_run::Shell(dir_, "'" DOVIRIVA_CLI "' parse --tool Gcc --format sarif bytes.log > bytes.sarif "
                                       "2>/dev/null && sarif-multitool validate bytes.sarif");
  EXPECT_EQ(sarif.status, 0) << sarif.err;
  EXPECT_EQ(sarif.out.find(" error "), std::string::npos) << sarif.out;
  EXPECT_NE(sarif.out.find("1 files scanned"), std::string::npos) << sarif.out;
}

// `| head -1`: the reader goes away after one line; the program ends
// quietly with status 0 in every format.
TEST_F(CliBadInputTest, ReaderGoingAwayEndsQuietly) {
  std::string log;
  for (int i = 1; i <= 5000; ++i) log += "src/f" + std::to_string(i) + ".c:" + std::to_string(i) + ": message\n";
  File("big.log", log);
  struct Case {
    std::string format, first_line;
  } cases[] = {
      {"gnu", "src/f1.c:1: error: message"},
      {"json", R"({"tool": "Gcc", "result": 2, "severity": "error", "file": "src/f1.c", "line": 1, "column": 0, "message": "message", "output_line": 1, "level": "error", "code": null, "text": "message", "log": "big.log"})"},
      {"sarif", "{"},
      {"github --github-limit none", "::error file=src/f1.c,line=1::message"},
      {"checkstyle", R"(<?xml version="1.0" encoding="UTF-8"?>)"},
  };
  for (const Case& c : cases) {
    Outcome run = cli_run::Shell(dir_, Quote(cli_run::kProgram) + " parse --tool Gcc --format " + c.format +
                                           " big.log 2>err.txt | head -1; echo \"status ${PIPESTATUS[0]}\" >&2");
    EXPECT_EQ(run.out, c.first_line + "\n") << c.format;
    EXPECT_EQ(run.err, "status 0\n") << c.format;
    EXPECT_EQ(cli_run::ReadAll(dir_ / "err.txt"), "") << c.format;
  }
}

// UTF-8 text as UTF-16 with a byte-order mark.
std::string Utf16(const std::string& utf8, bool big_endian) {
  std::string out = big_endian ? "\xfe\xff" : "\xff\xfe";
  auto unit = [&](uint32_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xff);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  };
  for (size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    int n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    uint32_t cp = n == 1 ? b : b & (0x7f >> n);
    for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xd800 | cp >> 10);
      unit(0xdc00 | (cp & 0x3ff));
    } else {
      unit(cp);
    }
  }
  return out;
}

std::string EachLine(const std::string& text, const std::string& prefix, const std::string& suffix) {
  std::string out;
  for (const std::string& line : Lines(text)) out += prefix + line + suffix + "\n";
  return out;
}

// This machine's gcc, coloured as in CI, and the same output as Windows
// toolchains and CI systems hand it over: each walks like the plain output.
TEST_F(CliBadInputTest, MessyGccOutputWalksLikeThePlainOutput) {
  if (!cli_run::HaveProgram("gcc")) GTEST_SKIP() << "gcc is not installed";
  File("col.c", "int main(void) {\n  int unused;\n  return missing;\n}\n");
  Outcome plain = cli_run::Shell(dir_, "gcc -fsyntax-only -Wall -fdiagnostics-color=never col.c 2>&1");
  Outcome colour = cli_run::Shell(dir_, "gcc -fsyntax-only -Wall -fdiagnostics-color=always col.c 2>&1");
  Outcome links = cli_run::Shell(
      dir_, "gcc -fsyntax-only -Wall -fdiagnostics-color=always -fdiagnostics-urls=always col.c 2>&1");
  ASSERT_NE(colour.out.find("\x1b["), std::string::npos) << "gcc wrote no colour";
  File("plain.log", plain.out);
  Outcome want = Cli("parse --tool Gcc plain.log");
  ASSERT_EQ(want.status, 0) << want.err;
  ASSERT_NE(want.out.find("col.c:3:10: error: "), std::string::npos) << want.out;
  ASSERT_EQ(want.out.find("error: error:"), std::string::npos) << want.out;
  ASSERT_NE(want.out.find("col.c:3:10: note: each undeclared identifier"), std::string::npos) << want.out;
  ASSERT_NE(want.out.find("col.c:2:7: warning: unused variable "), std::string::npos) << want.out;

  const std::string stamp = "2024-05-01T10:00:00.1234567Z ";
  struct Case {
    std::string name, log, options;
  } cases[] = {
      {"colour", colour.out, ""},
      {"links", links.out, ""},
      {"bom", "\xef\xbb\xbf" + colour.out, ""},
      {"crlf", EachLine(colour.out, "", "\r"), ""},
      {"utf16le", Utf16(colour.out, false), ""},
      {"utf16be", Utf16(EachLine(plain.out, "", "\r"), true), ""},
      {"stamps", EachLine(colour.out, stamp, ""), "--strip-prefix '\\d{4}-\\d\\d-\\d\\dT[\\d:.]+Z '"},
      {"stamps16", Utf16(EachLine(colour.out, stamp, ""), false), "--strip-prefix '\\S+Z '"},
  };
  for (const Case& c : cases) {
    File(c.name + ".log", c.log);
    Outcome run = Cli("parse --tool Gcc " + c.options + " " + c.name + ".log");
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, want.out) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

}  // namespace

#endif  // DOVIRIVA_CLI
