// File search helpers over a temporary directory tree: include-path search,
// extension replacement, and the search order of the module file lookup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "helpers/helpers.h"
#include "host/host.h"
#include "tests/walk.h"

namespace fs = std::filesystem;

namespace {

using testing_walk::Take;

class HelpersFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("doviriva_helpers_" + std::to_string(getpid()));
    fs::remove_all(root_);
    for (const char* d : {"cur", "exec", "prog", "inc1", "inc2", "cur/sub"}) fs::create_directories(root_ / d);
    Prepare();
  }
  void TearDown() override { fs::remove_all(root_); }

  // Fresh host: output buffer current, host directories in the tree.
  void Prepare() {
    host::Reset();
    out_ = host::CreateBuffer("build.log", "mod: error\n", true);
    host::SetOutputContext(out_);
    SetCurrentBuffer(out_);
    host::SetHostCurrentDir(Path("cur"));
    host::SetExecDir(Path("exec"));
    host::SetProgramDir(Path("prog"));
  }
  std::string Path(const std::string& rel) const { return (root_ / rel).string(); }
  void Touch(const std::string& rel) const { std::ofstream(root_ / rel) << "x\n"; }

  fs::path root_;
  BufferHandle out_ = 0;
};

TEST_F(HelpersFiles, SearchPathTakesTheFirstListedDirectoryThatHoldsTheFile) {
  Touch("inc2/a.h");
  Touch("inc2/b.h");
  Touch("inc1/b.h");
  Touch("cur/c.h");
  const std::string inc1 = Path("inc1"), inc2 = Path("inc2");
  struct Case {
    const char* file;
    std::optional<std::string> list;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a.h", inc1 + ";;" + inc2, inc2 + "\\a.h"},  // empty entry skipped
      {"a.h", ";" + inc1 + ";" + inc2 + ";", inc2 + "\\a.h"},
      {"b.h", inc2 + ";" + inc1, inc2 + "\\b.h"},    // list order
      {"b.h", inc1 + ";" + inc2, inc1 + "\\b.h"},
      {"a.h", inc2 + "\\", inc2 + "\\\\a.h"},      // a backslash is added anyway
      {"c.h", std::string("inc1;.;inc2"), ".\\c.h"},  // relative to the host's directory
      {"none.h", inc1 + ";" + inc2, std::nullopt},
      {"a.h", std::string(""), std::nullopt},
      {"a.h", std::string(";;;"), std::nullopt},
      {"a.h", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " in " + c.list.value_or("<null>"));
    EXPECT_EQ(Take(SEARCHPATH(c.file, c.list ? c.list->c_str() : nullptr)), c.expected);
    EXPECT_EQ(host::CurrentBalance(), host::Balance{});
  }
}

TEST_F(HelpersFiles, SearchPathSkipsAnEntryThatDoesNotFitTheBlock) {
  Touch("inc1/a.h");
  Touch("inc2/a.h");
  // The block holds 0x7fff bytes: entry, backslash, "a.h" and the NUL.
  // Padding with separators keeps the entry naming inc1.
  const size_t fits = 0x7fff - 1 - 3 - 1;
  std::string exact = Path("inc1");
  exact += std::string(fits - exact.size(), '/');
  EXPECT_EQ(Take(SEARCHPATH("a.h", (exact + ";" + Path("inc2")).c_str())), exact + "\\a.h");
  std::string over = exact + "/";
  EXPECT_EQ(Take(SEARCHPATH("a.h", (over + ";" + Path("inc2")).c_str())), Path("inc2") + "\\a.h");
  EXPECT_EQ(Take(SEARCHPATH("a.h", (std::string(70000, 'x') + ";" + Path("inc2")).c_str())),
            Path("inc2") + "\\a.h");
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TEST_F(HelpersFiles, RepExtensionReplacesTheLastExtension) {
  struct Case {
    const char* name;
    const char* extension;
    const char* expected;
    const char* name_after;  // the caller's string loses its extension in place
  };
  const Case cases[] = {
      {"x.y.asm", "LST", "x.y.LST", "x.y"},
      {"file", "LST", "file.LST", "file"},
      {"a.c", nullptr, "a.", "a"},
      {"a.c", "", "a.", "a"},
      {"dir.v1/file", "PLM", "dir.PLM", "dir"},  // the last dot, wherever it stands
      {".profile", "SRC", ".SRC", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char* kept = DupString(c.name);
    EXPECT_EQ(Take(REPEXTENSION(kept, c.extension, 0)), c.expected);
    EXPECT_STREQ(kept, c.name_after);
    FreeString(kept);
    // With the release flag the name is released by the call.
    EXPECT_EQ(Take(REPEXTENSION(DupString(c.name), c.extension, 1)), c.expected);
    EXPECT_EQ(host::CurrentBalance(), host::Balance{});
  }
  // An empty name comes back itself, and is not released.
  char* empty = DupString("");
  EXPECT_EQ(REPEXTENSION(empty, "LST", 1), empty);
  FreeString(empty);
  EXPECT_EQ(REPEXTENSION(nullptr, "LST", 1), nullptr);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

// Search order of FINDMATCHINGFILE for the module "mod" with the suffixes
// .c and .asm and the default directories: current, last command's, program.
struct OrderCase {
  const char* name;
  std::vector<std::string> files;    // relative to the tree's root
  std::vector<std::string> buffers;  // further buffer names
  int16_t widen;
  std::optional<std::string> expected;  // relative to the root
  std::string cwd_after;                // relative to the root
  std::optional<std::string> current_buffer_after;  // name; nullopt = the output
};

const OrderCase kOrderCases[] = {
    {"c_before_asm_here", {"cur/mod.asm", "cur/mod.c", "exec/mod.c"}, {}, 0, "cur/mod.c", "cur", std::nullopt},
    {"current_before_command", {"cur/mod.asm", "exec/mod.c"}, {}, 0, "cur/mod.asm", "cur", std::nullopt},
    {"c_before_asm_command", {"exec/mod.asm", "exec/mod.c", "prog/mod.c"}, {}, 0, "exec/mod.c", "exec", std::nullopt},
    {"command_before_program", {"exec/mod.asm", "prog/mod.c"}, {}, 0, "exec/mod.asm", "exec", std::nullopt},
    {"program_dir", {"prog/mod.asm"}, {}, 0, "prog/mod.asm", "prog", std::nullopt},
    {"files_before_buffers", {"prog/mod.asm"}, {"mod.h"}, 1, "prog/mod.asm", "prog", std::nullopt},
    // Nothing with a suffix anywhere: a buffer named mod.*, letter case
    // ignored, qualified in the last directory searched; it stays current.
    {"buffer_when_widened", {"exec/module.txt"}, {"x.c", "MOD.H"}, 1, "prog/MOD.H", "prog", "MOD.H"},
    {"buffer_needs_extension", {}, {"mod"}, 1, std::nullopt, "prog", std::nullopt},
    // Then any file whose name begins with mod, directory by directory.
    {"any_file_when_widened", {"exec/module.txt", "prog/mod.h"}, {}, 1, "exec/module.txt", "exec", std::nullopt},
    {"widen_off_no_buffers", {"exec/module.txt"}, {"mod.h"}, 0, std::nullopt, "prog", std::nullopt},
    {"nothing", {}, {}, 1, std::nullopt, "prog", std::nullopt},
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class FindMatchingFileOrder : public HelpersFiles, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(FindMatchingFileOrder, SearchOrder) {
  const OrderCase& c = GetParam();
  const char* suffixes[] = {".c", ".asm", nullptr};
  fs::remove_all(root_);
  for (const char* d : {"cur", "exec", "prog"}) fs::create_directories(root_ / d);
  for (const auto& f : c.files) Touch(f);
  Prepare();
  for (const auto& b : c.buffers) host::CreateBuffer(b, "");
  auto expected = c.expected ? std::optional<std::string>(Path(*c.expected)) : std::nullopt;
  EXPECT_EQ(Take(FINDMATCHINGFILE("mod", suffixes, nullptr, c.widen)), expected);
  EXPECT_EQ(host::HostCurrentDir(), Path(c.cwd_after));
  const char* current = GetBufferName();
  EXPECT_EQ(current ? std::string(current) : "", c.current_buffer_after.value_or("build.log"));
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TABLE_TESTS(HelpersFiles, FindMatchingFileOrder, kOrderCases);

TEST_F(HelpersFiles, FindMatchingFileWithNamesAndLists) {
  Touch("cur/sub/mod.c");
  Touch("cur/mod.txt");
  Touch("exec/lib.asm");
  Touch("prog/lib.c");
  const char* suffixes[] = {".c", ".asm", nullptr};

  // A name with a directory is tried where it points; the base name alone
  // makes the patterns.
  EXPECT_EQ(Take(FINDMATCHINGFILE("sub/mod", suffixes, nullptr, 0)), Path("cur/sub/mod.c"));
  EXPECT_EQ(Take(FINDMATCHINGFILE("sub\\mod", suffixes, nullptr, 0)), Path("cur/sub/mod.c"));

  // A given list replaces the default one, in its order.
  const std::string exec = Path("exec"), prog = Path("prog");
  const char* prog_first[] = {prog.c_str(), exec.c_str(), nullptr};
  host::SetHostCurrentDir(Path("cur"));
  EXPECT_EQ(Take(FINDMATCHINGFILE("lib", suffixes, prog_first, 0)), Path("prog/lib.c"));
  const char* exec_only[] = {exec.c_str(), nullptr};
  host::SetHostCurrentDir(Path("cur"));  // the lookup left it at prog
  EXPECT_EQ(Take(FINDMATCHINGFILE("lib", suffixes, exec_only, 0)), Path("exec/lib.asm"));
  EXPECT_EQ(host::HostCurrentDir(), exec);

  // Without suffixes only the widened search can find anything.
  host::SetHostCurrentDir(Path("cur/sub"));
  EXPECT_EQ(Take(FINDMATCHINGFILE("mod", nullptr, nullptr, 0)), std::nullopt);
  host::SetHostCurrentDir(Path("cur/sub"));
  EXPECT_EQ(Take(FINDMATCHINGFILE("mod", nullptr, nullptr, 1)), Path("cur/sub/mod.c"));

  EXPECT_EQ(Take(FINDMATCHINGFILE("", suffixes, nullptr, 1)), std::nullopt);
  EXPECT_EQ(Take(FINDMATCHINGFILE(nullptr, suffixes, nullptr, 1)), std::nullopt);
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TEST_F(HelpersFiles, FindMatchingFileSkipsDirectoriesThatCannotBeEntered) {
  // mod.txt lies in the host's directory, which the list does not name: the
  // widened search must not find it there.
  Touch("cur/mod.txt");
  Touch("exec/mod.asm");
  const char* suffixes[] = {".c", nullptr};
  const std::string missing = Path("missing"), exec = Path("exec");
  const char* missing_only[] = {missing.c_str(), nullptr};
  EXPECT_EQ(Take(FINDMATCHINGFILE("mod", suffixes, missing_only, 1)), std::nullopt);
  EXPECT_EQ(host::HostCurrentDir(), Path("cur"));
  const char* missing_then_exec[] = {missing.c_str(), exec.c_str(), nullptr};
  EXPECT_EQ(Take(FINDMATCHINGFILE("mod", suffixes, missing_then_exec, 1)), Path("exec/mod.asm"));
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

TEST_F(HelpersFiles, FindMatchingFileDefaultListWithoutCommandDirectory) {
  // An empty command directory cannot be entered; the program directory
  // after it is still searched.
  Touch("prog/mod.c");
  host::SetExecDir("");
  const char* suffixes[] = {".c", nullptr};
  EXPECT_EQ(Take(FINDMATCHINGFILE("mod", suffixes, nullptr, 0)), Path("prog/mod.c"));
  EXPECT_EQ(host::CurrentBalance(), host::Balance{});
}

}  // namespace
