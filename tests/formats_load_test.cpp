// Loading format files: broken files are refused with their line and the
// reason, never with a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "formats/engine/format.h"

namespace {

namespace fs = std::filesystem;

// The smallest format the loader takes, to build broken ones from.
const std::string kHead = "name = \"Tool\"\ndescription = \"a tool\"\nsample = \"a:1: x\"\n";
const std::string kMessage = "[[message]]\npattern = '^(?P<file>[^:]+):(?P<line>\\d+): (?P<text>.*)$'\n";

// One broken file with the error it must give. The name becomes part of the test's name, so it has
// to be unique and made of letters, digits and underscores. The reason is looked for as a
// substring, so a row can leave out wording it does not care about.
struct BadCase {
  const char* name;
  std::string text;
  int line;            // line the error names
  const char* reason;  // part of the reason
};

const BadCase kBadCases[] = {
    {"not_toml", kHead + "name = \n" + kMessage, 4, "value"},
    {"duplicate_key", kHead + "name = \"Other\"\n" + kMessage, 4, "name"},
    {"unknown_top_key", kHead + "colour = \"red\"\n" + kMessage, 4, "unknown key 'colour'"},
    {"unknown_message_key", kHead + kMessage + "levle = \"error\"\n", 6, "unknown key 'levle' in [[message]]"},
    {"unknown_then_key", kHead + kMessage + "[[message.then]]\npattern = 'x'\nfinal = true\n", 8,
     "unknown key 'final' in [[message.then]]"},
    {"missing_name", "description = \"d\"\nsample = \"s\"\n" + kMessage, 1, "missing key 'name'"},
    {"missing_sample", "name = \"T\"\ndescription = \"d\"\n" + kMessage, 1, "missing key 'sample'"},
    {"no_message", kHead, 1, "at least one [[message]]"},
    {"message_without_pattern", kHead + "[[message]]\nlevel = \"error\"\n", 4, "missing key 'pattern'"},
    {"bad_pattern", kHead + "[[message]]\npattern = '^(?P<file>[^:]+'\n", 5, "bad pattern: missing )"},
    {"unknown_group", kHead + "[[message]]\npattern = '^(?P<path>[^:]+):'\n", 5, "unknown group 'path'"},
    {"group_of_another_rule", kHead + "[[header]]\npattern = '^(?P<file>\\S+) (?P<text>.*)$'\n" + kMessage, 5,
     "unknown group 'text' in header pattern"},
    {"group_in_never", kHead + "never = ['^(?P<file>x)']\n" + kMessage, 4, "takes no named groups"},
    {"pattern_not_a_string", kHead + "[[message]]\npattern = 3\n", 5, "expected a string"},
    {"empty_pattern", kHead + "[[message]]\npattern = ''\n", 5, "empty pattern"},
    {"bad_level_value", kHead + kMessage + "level = \"fatal\"\n", 6, "not one of error, warning, note"},
    {"bad_level_table_value", kHead + "[levels]\nhint = \"info\"\n" + kMessage, 5, "not one of error, warning, note"},
    {"levels_not_a_table", kHead + "levels = \"hint\"\n" + kMessage, 4, "expected a table"},
    {"column_base_two", kHead + "column_base = 2\n" + kMessage, 4, "column_base: expected 0 or 1"},
    {"name_with_blank", "name = \"My Tool\"\ndescription = \"d\"\nsample = \"s\"\n" + kMessage, 1, "only letters"},
    {"message_not_tables", kHead + "message = 'x'\n", 4, "expected tables"},
    {"directory_without_dir", kHead + "[[directory]]\npattern = '^Entering (.*)$'\naction = \"enter\"\n" + kMessage,
     5, "needs a group 'dir'"},
    {"bad_directory_action", kHead + "[[directory]]\npattern = '^In (?P<dir>.*)$'\naction = \"push\"\n" + kMessage, 6,
     "not one of enter, leave"},
    {"header_without_place", kHead + "[[header]]\npattern = '^== .*$'\n" + kMessage, 5, "needs a group 'file' or 'line'"},
    {"excerpt_tabs_zero", kHead + "[[header]]\npattern = '^In (?P<file>\\S+)$'\nexcerpt_tabs = 0\n" + kMessage, 6,
     "excerpt_tabs: expected a tab width"},
    {"code_prefix_without_code", kHead + kMessage + "[[message.then]]\npattern = 'x'\ncode_prefix = \"p::\"\n", 8,
     "has no group 'code'"},
    {"parent_code_without_code", kHead + kMessage + "[[message.then]]\npattern = 'x'\nparent_code = true\n", 8,
     "has no group 'code'"},
    {"within_zero", kHead + kMessage + "[[message.then]]\npattern = 'x'\nwithin = 0\n", 8, "within"},
    {"not_before_empty_list", kHead + kMessage + "[[message.then]]\npattern = 'x'\nnot_before = []\n", 8,
     "not_before: expected a pattern or a list of 1 to 8 patterns"},
    {"not_before_not_a_pattern", kHead + kMessage + "[[message.then]]\npattern = 'x'\nnot_before = 3\n", 8,
     "not_before: expected a pattern or a list of 1 to 8 patterns"},
    {"not_before_with_group", kHead + kMessage + "[[message.then]]\npattern = 'x'\nnot_before = ['^(?P<file>x)']\n", 8,
     "unknown group 'file' in not_before pattern"},
    {"bad_then_level", kHead + kMessage + "[[message.then]]\npattern = 'x'\nlevel = \"hint\"\n", 8,
     "not one of error, warning, note"},
    {"replace_not_bool", kHead + kMessage + "[[message.then]]\npattern = 'x'\nreplace = \"yes\"\n", 8,
     "expected true or false"},
    {"skip_without_from", kHead + "[[skip]]\nuntil = '^x'\n" + kMessage, 4, "missing key 'from'"},
    {"code_at_end_without_code", kHead + kMessage + "code_at_end = ' \\[(\\w+)\\]$'\n", 6,
     "one group, 'code'"},
    {"code_at_end_with_text", kHead + kMessage + "code_at_end = ' \\[(?P<text>\\w+)\\]$'\n", 6,
     "unknown group 'text'"},
    // A key of thousands of parts would overflow the stack of the TOML
    // library: refused before it reads the file.
    {"deep_dotted_key", kHead + "a" + [] { std::string k; for (int i = 0; i < 4000; ++i) k += ".a"; return k; }() + " = 1\n" + kMessage, 4,
     "a dotted key of more than 64 parts"},
    {"deep_dotted_header", kHead + kMessage + "[" + [] { std::string k; for (int i = 0; i < 5000; ++i) k += "a . "; return k; }() + "a]\n", 6,
     "a dotted key of more than 64 parts"},
    {"deep_quoted_key", kHead + [] { std::string k = "'x'"; for (int i = 0; i < 100; ++i) k += ".\"y\""; return k; }() + " = 1\n" + kMessage, 4,
     "a dotted key of more than 64 parts"},
    {"dotted_key_within_the_bound", kHead + "a.b.c = 1\n" + kMessage, 4, "unknown key 'a'"},
    // Anchors that the finder over the whole log and the match of one line
    // would read differently.
    {"text_start_anchor", kHead + "[[message]]\npattern = '\\A(?P<file>[^:]+):(?P<line>\\d+): (?P<text>.*)'\n", 5,
     "'\\A' is refused: patterns match one line at a time; write '^'"},
    {"text_end_anchor", kHead + kMessage + "[[message.then]]\npattern = 'x\\z'\n", 7, "'\\z' is refused"},
    {"multi_line_off", kHead + "never = ['(?-m)^x$']\n" + kMessage, 4, "'(?-m)' is refused"},
    {"multi_line_off_among_flags", kHead + "[[message]]\npattern = '(?i-m:^(?P<text>x))'\n", 5, "'(?-m)' is refused"},
    {"unterminated_string", kHead + "aliases = [\"x]\n" + kMessage, 4, "a string without its closing quote"},
    {"evidence_not_a_table", kHead + "evidence = [\"rustc\"]\n" + kMessage, 4, "evidence: expected a table"},
    {"unknown_evidence_key", kHead + "[evidence]\nbanners = [\"x\"]\n" + kMessage, 5,
     "unknown key 'banners' in [evidence]"},
    {"evidence_not_a_list", kHead + "[evidence]\nnames = \"rustc\"\n" + kMessage, 5,
     "evidence names: expected a list of strings"},
    {"evidence_item_not_a_string", kHead + "[evidence]\ncodes = [\"E9\", 3]\n" + kMessage, 5,
     "evidence codes: expected a string"},
    {"evidence_empty_item", kHead + "[evidence]\nwords = [\"\"]\n" + kMessage, 5, "evidence words: empty string"},
    {"evidence_code_with_blank", kHead + "[evidence]\ncodes = [\"E 9\"]\n" + kMessage, 5, "one word"},
    {"non_ascii_in_class", kHead + "[[message]]\npattern = '^[\u2018\u2019](?P<text>.*)$'\n", 5, "beyond ASCII"},
};

// Holds no state of its own; it lets both TEST_P bodies below run once for each row of kBadCases.
class BadFormat : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFormat, RefusedWithLineAndReason) {
  const BadCase& c = GetParam();
  formats::LoadResult r = formats::LoadText(c.text, "my.toml");
  // An ASSERT, because the checks after it read error() and need a load that was refused.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().file, "my.toml");
  EXPECT_EQ(r.error().line, c.line) << r.error().ToString();
  EXPECT_NE(r.error().reason.find(c.reason), std::string::npos) << r.error().ToString();
}

// Read lazily, a file is refused for the same reason, at its load or when
// its patterns are compiled; a walk with a refused format gives nothing.
TEST_P(BadFormat, LazyLoadRefusesItTheSame) {
  const BadCase& c = GetParam();
  const formats::LoadResult whole = formats::LoadText(c.text, "my.toml");
  ASSERT_FALSE(whole.ok());
  // The third argument asks for the lazy load. Some rows are still refused right here, others only
  // once their patterns are compiled, and the test accepts either moment.
  const formats::LoadResult lazy = formats::LoadText(c.text, "my.toml", true);
  // Whichever step refuses the file, its error ends up in why: a refused load gives it at once,
  // otherwise why starts blank and Ready(&why) fills it in below.
  formats::Error why = lazy.ok() ? formats::Error{} : lazy.error();
  if (lazy.ok()) {
    // The name can be read before the patterns are compiled. A row that gets this far must carry
    // kHead's name, so rows with another name or none work only as long as the load itself refuses
    // them.
    EXPECT_EQ(lazy.format().name(), "Tool");
    EXPECT_FALSE(lazy.format().Ready(&why));
    EXPECT_FALSE(lazy.format().Ready());  // refused once, refused again
    formats::Walker walker(lazy.format(), "a:1: x\n");
    formats::Message m;
    EXPECT_FALSE(walker.Next(&m));
  }
  // Compares the whole rendered error, so file, line, column and reason have to agree, not just
  // the part of the reason that the table lists.
  EXPECT_EQ(why.ToString(), whole.error().ToString());
}

// What a lazy load leaves to the compiling step: the patterns alone.
TEST(FormatLoad, LazyLoadLeavesOnlyPatternsForLater) {
  // These texts are sound TOML with known keys and all required ones present. What is wrong shows
  // only when a pattern itself is looked at: an unknown group name, broken syntax, or a group that
  // the rule's kind needs and the pattern lacks.
  const std::pair<std::string, std::string> cases[] = {
      {kHead + "[[message]]\npattern = '^(?P<path>.*)$'\n", "unknown group 'path'"},
      {kHead + "[[message]]\npattern = '^(unclosed$'\n", "bad pattern"},
      {kHead + "[[directory]]\npattern = '^in (.*)$'\naction = \"enter\"\n" + kMessage, "needs a group 'dir'"},
  };
  for (const auto& [text, reason] : cases) {
    const formats::LoadResult lazy = formats::LoadText(text, "my.toml", true);
    // The test above would also pass if the load refused these files; here the load has to
    // succeed, which pins the refusal to the later step.
    ASSERT_TRUE(lazy.ok()) << lazy.error().ToString();
    formats::Error why;
    ASSERT_FALSE(lazy.format().Ready(&why));
    EXPECT_NE(why.reason.find(reason), std::string::npos) << why.ToString();
  }
  const formats::LoadResult good = formats::LoadText(kHead + kMessage, "my.toml", true);
  ASSERT_TRUE(good.ok());
  const formats::Format copy = good.format();  // copies share the one compiling step
  // Ready has not been called on this format, so the walk has to bring about the compiling by
  // itself.
  formats::Walker walker(copy, "a.c:3: bad\n");
  formats::Message m;
  ASSERT_TRUE(walker.Next(&m));
  EXPECT_EQ(m.file, "a.c");
  EXPECT_EQ(m.line, 3);
  // Only the copy was walked, yet the original must be ready too.
  EXPECT_TRUE(good.format().Ready());
}

// Names each test after its row instead of its index, as in
// Load/BadFormat.RefusedWithLineAndReason/not_toml.
INSTANTIATE_TEST_SUITE_P(Load, BadFormat, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatLoad, ErrorReadsAsFileLineColumnReason) {
  // The unknown key follows kHead's three lines and begins its own line, hence the 4:1 in the
  // expected text.
  formats::LoadResult r = formats::LoadText(kHead + "colour = 1\n" + kMessage, "tools/my.toml");
  ASSERT_FALSE(r.ok());
  // The list of known keys is compared word for word and in order, so a new top-level key in the
  // format language has to be added here as well.
  EXPECT_EQ(r.error().ToString(), "tools/my.toml:4:1: unknown key 'colour' (known: name, aliases, description, "
                                  "sample, evidence, column_base, default_level, levels, never, skip, directory, header, "
                                  "message, delegates)");
}

// A file that cannot be a format says why; a FIFO is refused without
// waiting for a writer.
TEST(FormatLoad, UnreadableFile) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("dv_unreadable_" + std::to_string(getpid()));
  // Clears what an earlier run with the same process id may have left; creating the symlinks or
  // the FIFO over existing entries would fail.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The target is never created, so the directory lists the entry but opening it finds no file.
  fs::create_symlink(dir / "nowhere.toml", dir / "dangling.toml");
  // A link to itself, which the system gives up on with the "Too many levels" error expected
  // below.
  fs::create_symlink(dir / "loop.toml", dir / "loop.toml");
  // A plain open of a FIFO for reading waits until someone opens it for writing. If the loader
  // stopped checking the file type first, this test would hang rather than fail.
  ASSERT_EQ(mkfifo((dir / "fifo.toml").c_str(), 0600), 0);
  // A valid format followed by one long comment, so its size is the only ground for refusing it.
  // The comment's text alone has kMaxFormatBytes bytes, which puts the file over the limit
  // whatever the rules before it take up. The temporary stream is closed at the end of the
  // statement, so file_size below sees the full length.
  std::ofstream(dir / "huge.toml") << kHead << kMessage << "# " << std::string(formats::kMaxFormatBytes, 'x') << "\n";
  // Whole reasons, compared for equality. The system's own error wording is part of some of them,
  // and the size limit is spelled out as a number, so a change of the limit has to be made here
  // too.
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent/dir/x.toml", "cannot be read: No such file or directory"},
      {std::string(DOVIRIVA_SOURCE_DIR) + "/formats", "cannot be read: is a directory"},
      {(dir / "dangling.toml").string(), "cannot be read: No such file or directory"},
      {(dir / "loop.toml").string(), "cannot be read: Too many levels of symbolic links"},
      {(dir / "fifo.toml").string(), "cannot be read: not a regular file"},
      {(dir / "huge.toml").string(), "is " + std::to_string(fs::file_size(dir / "huge.toml")) +
                                         " bytes; a format file holds at most 1048576"},
  };
  for (const auto& [path, reason] : cases) {
    formats::LoadResult r = formats::Load(path);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error().file, path);
    EXPECT_EQ(r.error().reason, reason);
  }
  // A directory's *.toml entries are each loaded, so each is named.
  formats::Catalog catalog;
  // Four entries are found: dangling, loop, fifo and huge. The links' missing target,
  // nowhere.toml, is not an entry. One refused file must not stop the others from being tried.
  const std::vector<formats::Error> errors = catalog.AddDirectory(dir.string(), nullptr);
  EXPECT_EQ(errors.size(), 4u);
  // Removes the links themselves and does not follow them, so the dangling and the looping one do
  // no harm here.
  fs::remove_all(dir);
}

// Dots within strings and comments are no key's: a format full of them loads.
TEST(FormatLoad, DotsInStringsAndCommentsAreNoKeys) {
  // Far more than the 64 parts a dotted key may have, so counting these dots as key separators
  // would get the file refused.
  std::string dots(300, '.');
  // The dots stand in a comment, in a double-quoted string and in a triple-quoted literal, three
  // places that a scan for keys has to step over. As a pattern they are valid too: 300 times any
  // character.
  formats::LoadResult r = formats::LoadText("# " + dots + "\nname = \"Tool\"\ndescription = \"" + dots +
                                                "\"\nsample = 'a:1: x'\n" + kMessage + "[[message.then]]\npattern = '''" +
                                                dots + "'''\n",
                                            "dots.toml");
  EXPECT_TRUE(r.ok()) << r.error().ToString();
}

TEST(FormatLoad, GoodFileKeepsItsFields) {
  formats::LoadResult r = formats::LoadText(
      "name = \"Tool\"\naliases = [\"tl\", \"tool-x\"]\ndescription = \"a tool\"\nsample = \"a:1: x\"\n" + kMessage,
      "t.toml");
  ASSERT_TRUE(r.ok()) << r.error().ToString();
  const formats::Format& f = r.format();
  EXPECT_EQ(f.name(), "Tool");
  EXPECT_EQ(f.aliases(), (std::vector<std::string>{"tl", "tool-x"}));
  EXPECT_EQ(f.description(), "a tool");
  EXPECT_EQ(f.origin(), "t.toml");
  // Answers ignores case and takes the name as well as an alias, but only as a whole: "too" is the
  // beginning of "Tool" and is turned down.
  EXPECT_TRUE(f.Answers("TOOL"));
  EXPECT_TRUE(f.Answers("Tool-X"));
  EXPECT_FALSE(f.Answers("too"));
  // Without an [evidence] table the lists are there and empty, so callers need no separate check
  // for the table.
  EXPECT_TRUE(f.evidence().codes.empty() && f.evidence().names.empty());
}

TEST(FormatLoad, EvidenceKeepsItsLists) {
  // Evidence entries are plain strings and not patterns: "problems (" is kept as it stands, though
  // its open parenthesis would make a bad pattern. Each list keeps the order of the file.
  formats::LoadResult r = formats::LoadText(kHead +
                                                "[evidence]\ncodes = [\"TL9\", \"X-9\"]\nnames = [\"tool run\"]\n"
                                                "words = [\"problems (\"]\nfiles = [\".tl\", \"Toolfile\"]\n" +
                                                kMessage,
                                            "t.toml");
  ASSERT_TRUE(r.ok()) << r.error().ToString();
  const formats::Evidence& e = r.format().evidence();
  EXPECT_EQ(e.codes, (std::vector<std::string>{"TL9", "X-9"}));
  EXPECT_EQ(e.names, (std::vector<std::string>{"tool run"}));
  EXPECT_EQ(e.words, (std::vector<std::string>{"problems ("}));
  EXPECT_EQ(e.files, (std::vector<std::string>{".tl", "Toolfile"}));
}

// Random damage to every shipped format file: each load either succeeds or
// names a reason (and a line inside the file, when it names one).
TEST(FormatLoad, DamagedShippedFilesNeverCrash) {
  // A fixed seed gives the same numbers on every run. They are used up in the order the directory
  // lists its files, so which damage a file gets also depends on that order.
  std::mt19937 rng(1234);
  // Characters that carry meaning in TOML or in patterns, some ordinary ones, and two bytes that
  // are not valid UTF-8 by themselves.
  const std::string bytes = "[]'\"=\\\n(?P<>)#.,{} ax9\x80\xff";
  int refused = 0;
  for (const auto& e : fs::directory_iterator(fs::path(DOVIRIVA_SOURCE_DIR) / "formats" / "tools")) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string good = s.str();
    int lines = static_cast<int>(std::count(good.begin(), good.end(), '\n')) + 2;
    for (int round = 0; round < 60; ++round) {
      std::string text = good;
      int edits = 1 + static_cast<int>(rng() % 4);
      // An erase can use up a short text, and the remainder by a size of zero on the next line
      // would be undefined, so the loop stops at an empty text.
      for (int k = 0; k < edits && !text.empty(); ++k) {
        size_t at = rng() % text.size();
        switch (rng() % 3) {
          case 0:
            text[at] = bytes[rng() % bytes.size()];
            break;
          case 1:
            // Takes out one to eight bytes; erase stops at the end of the text by itself when
            // fewer are left.
            text.erase(at, 1 + rng() % 8);
            break;
          default:
            text.insert(at, 1, bytes[rng() % bytes.size()]);
        }
      }
      formats::LoadResult r = formats::LoadText(text, "x.toml");
      // Damage inside a comment or a description can leave a valid format, so a load that succeeds
      // is no failure.
      if (r.ok()) continue;
      ++refused;
      EXPECT_FALSE(r.error().reason.empty());
      EXPECT_LE(r.error().line, lines) << r.error().ToString();
    }
  }
  // Without this the test would also pass if no file was found or the damage never broke one.
  EXPECT_GT(refused, 0);
}

}  // namespace

namespace {

// A directory of formats and its index, for the cases below.
struct IndexedDir {
  // The path depends on the process id alone, so only one IndexedDir may live at a time: a second
  // would wipe the files of the first, both when it is built and when it goes.
  fs::path dir = fs::temp_directory_path() / ("dv_index_" + std::to_string(getpid()));
  IndexedDir() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~IndexedDir() { fs::remove_all(dir); }
  // Replaces a file of that name if there is one, writes the bytes unchanged and closes the file
  // before returning, so the next reader sees all of it. Gives back the full path, which the tests
  // compare with origin() and Error::file.
  std::string Write(const std::string& file, const std::string& text) const {
    std::ofstream((dir / file).string(), std::ios::binary) << text;
    return (dir / file).string();
  }
};

// The aliases have to come before [evidence], since a key after a table header belongs to that
// table. Both arguments go between double quotes as they are, so they must not hold quotes or
// backslashes.
std::string Named(const std::string& name, const std::string& description) {
  return "name = \"" + name + "\"\ndescription = \"" + description + "\"\nsample = \"a:1: x\"\n" +
         "aliases = [\"" + name + "-alias\"]\n[evidence]\nnames = [\"" + name + "\"]\n" + kMessage;
}

}  // namespace

// The index stands for the very files it was written from, and for no other.
TEST(FormatIndex, TakenOnlyForTheFileItWasWrittenFrom) {
  IndexedDir d;
  const std::string a = d.Write("a.toml", Named("Alpha", "first"));
  const std::string b = d.Write("b.toml", Named("Beta", "second"));
  std::vector<formats::Error> errors;
  std::string index = formats::WriteIndex({a, b}, &errors);
  ASSERT_TRUE(errors.empty());
  // Told otherwise by the index, a catalog shows what the index says: the
  // index was read, not the file.
  const size_t at = index.find("description first");
  // An ASSERT, since replace at npos would throw.
  ASSERT_NE(at, std::string::npos);
  index.replace(at, std::string("description first").size(), "description from the index");
  const std::string path = d.Write("index", index);

  struct Case {
    const char* what;
    std::function<void()> change;
    std::string alpha;  // Alpha's description the catalog gives
  };
  // "frist" is as long as "first", so the file's size alone does not give the change away. The
  // damaged index keeps a plausible first line and breaks off after it. In the last three rows the
  // catalog has to fall back on the TOML file.
  const Case cases[] = {
      {"unchanged", [] {}, "from the index"},
      {"file changed, same size", [&] { d.Write("a.toml", Named("Alpha", "frist")); }, "frist"},
      {"index damaged", [&] { d.Write("index", "doviriva format index 1\nname\n"); }, "first"},
      {"no index", [&] { fs::remove(path); }, "first"},
  };
  for (const Case& c : cases) {
    // Each case starts from the same state. The file is written anew with the bytes it was indexed
    // with, and the index still has to count for it in the "unchanged" case.
    d.Write("a.toml", Named("Alpha", "first"));
    d.Write("index", index);
    c.change();
    formats::Catalog catalog;
    // A damaged or absent index is not reported as an error; it only means that the files are read
    // instead.
    EXPECT_TRUE(catalog.AddIndexed(d.dir.string(), path, nullptr).empty()) << c.what;
    ASSERT_EQ(catalog.formats().size(), 2u) << c.what;
    const formats::Format* alpha = catalog.Find("alpha-alias");
    ASSERT_NE(alpha, nullptr) << c.what;
    EXPECT_EQ(alpha->description(), c.alpha) << c.what;
    // Even when the fields come from the index, the origin is the format's own file.
    EXPECT_EQ(alpha->origin(), a) << c.what;
    EXPECT_EQ(alpha->evidence().names, std::vector<std::string>{"Alpha"}) << c.what;
    // Walked, it compiles its own file.
    formats::Walker walker(*alpha, "f.c:7: bad\n");
    formats::Message m;
    ASSERT_TRUE(walker.Next(&m)) << c.what;
    EXPECT_EQ(m.line, 7) << c.what;
  }
  // A file the index names but the directory no longer holds is not listed;
  // one it does not name is read.
  fs::remove(b);
  d.Write("c.toml", Named("Gamma", "third"));
  // This index still names a.toml and b.toml and knows nothing of c.toml. The missing b.toml must
  // not be reported as an error either.
  d.Write("index", index);
  formats::Catalog catalog;
  EXPECT_TRUE(catalog.AddIndexed(d.dir.string(), path, nullptr).empty());
  EXPECT_EQ(catalog.Find("Beta"), nullptr);
  ASSERT_NE(catalog.Find("Gamma"), nullptr);
  EXPECT_EQ(catalog.Find("Gamma")->description(), "third");
}

// Refused files are left out of the index and named; one with a line end
// in a value comes back as written.
TEST(FormatIndex, RefusedFilesNamedValuesKept) {
  IndexedDir d;
  // The unknown group lies inside a pattern, which a lazy load lets through. That the file is
  // named below shows that WriteIndex has the patterns compiled as well.
  const std::string bad = d.Write("bad.toml", kHead + "[[message]]\npattern = '^(?P<path>.*)$'\n");
  // Once C++ and TOML have read it, the description holds a real line feed, then a backslash
  // followed by the letter n, then a carriage return. The index has to keep the line feed and the
  // written-out backslash and n apart.
  const std::string odd = d.Write("odd.toml", "name = \"Odd\"\ndescription = \"two\\nlines \\\\n\\r\"\nsample = \"a:1: x\"\n" + kMessage);
  std::vector<formats::Error> errors;
  const std::string index = formats::WriteIndex({bad, odd}, &errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, bad);
  EXPECT_EQ(index.find("bad.toml"), std::string::npos);
  const std::string path = d.Write("index", index);
  // AddIndexed reads files that the index does not name, so leaving this one in place would bring
  // its error back.
  fs::remove(bad);
  formats::Catalog catalog;
  EXPECT_TRUE(catalog.AddIndexed(d.dir.string(), path, nullptr).empty());
  ASSERT_EQ(catalog.formats().size(), 1u);
  EXPECT_EQ(catalog.formats()[0].description(), "two\nlines \\n\r");
}
