// Emacs's compilation mode (emacs-nox in batch mode) over our GNU output,
// with the rule the README gives: every message that names a file and a
// line is one error entry there, at our file, line and column, with the
// type of its level (error 2, warning 1, note 0 = info), and
// compilation-next-error moves through them.
#include <nlohmann/json.hpp>

#include "tests/cli_run.h"

#ifdef DOVIRIVA_CLI

namespace {

using cli_run::Lines;
using cli_run::Outcome;
using cli_run::Quote;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// The elisp block of the README's Emacs paragraph.
std::string ReadmeRule() {
  const std::string readme = cli_run::ReadAll(fs::path(DOVIRIVA_SOURCE_DIR) / "README.md");
  size_t emacs = readme.find("Emacs:");
  if (emacs == std::string::npos) return "";
  size_t start = readme.find("```elisp\n", emacs);
  if (start == std::string::npos) return "";
  start += 9;
  size_t end = readme.find("```", start);
  return end == std::string::npos ? "" : readme.substr(start, end - start);
}

// Walks the compilation buffer of gnu.txt with compilation-next-error and
// writes one line per entry: file, line, column (nil when none), type.
constexpr char kScript[] = R"el(
(require 'compile)
(load (expand-file-name "rule.el") nil t)
;; With `only-readme-rule' set, the README's rule alone, else with Emacs's
;; own rules as a user has them.
(when (bound-and-true-p only-readme-rule)
  (setq compilation-error-regexp-alist '(doviriva)))
(with-current-buffer (get-buffer-create "*build*")
  ;; A first line of its own, as a compilation buffer has: next-error
  ;; moves to the message after point.
  (insert "doviriva output\n")
  (insert-file-contents "gnu.txt")
  (compilation-mode)
  (compilation--ensure-parse (point-max))
  ;; Every parsed message, line by line (compilation-next-error itself
  ;; steps over a second message at the same place).
  (goto-char (point-min))
  (let (entries)
    (while (not (eobp))
      (let ((msg (get-text-property (point) 'compilation-message)))
        (when msg
          (let ((loc (compilation--message->loc msg)))
            (push (format "%s\t%s\t%s\t%s"
                          (caar (compilation--loc->file-struct loc))
                          (compilation--loc->line loc)
                          (compilation--loc->col loc)
                          (compilation--message->type msg))
                  entries))))
      (forward-line 1))
    ;; next-error moves through them from the top (notes included: by
    ;; default it steps over info entries).
    (setq compilation-skip-threshold 0)
    (goto-char (point-min))
    (let ((stops 0))
      (condition-case nil
          (while t (compilation-next-error 1) (setq stops (1+ stops)))
        (error nil))
      (when (and entries (= stops 0)) (push "next-error found nothing" entries)))
    (with-temp-file "entries.tsv"
      (insert (mapconcat #'identity (nreverse entries) "\n")))))
)el";

class CliEmacsTest : public cli_run::TempDirSuite {
 protected:
  void SetUp() override {
    if (!cli_run::HaveProgram("emacs")) GTEST_SKIP() << "emacs is not installed (scripts/setup.sh installs emacs-nox)";
  }
};

int TypeOf(const Json& record) {
  const std::string level = record.value("level", record.value("severity", ""));
  return level == "error" ? 2 : level == "warning" ? 1 : 0;
}

// Every real gcc, g++ and clang log of tests/data/real/gcc: what Emacs finds
// in our GNU output equals the messages our JSON output holds.
TEST_F(CliEmacsTest, CompilationModeFindsEveryLocatedMessage) {
  const std::string rule = ReadmeRule();
  ASSERT_NE(rule, "") << "README.md has no elisp block after 'Emacs:'";
  File("rule.el", rule);
  File("entries.el", kScript);
  const fs::path logs = fs::path(DOVIRIVA_SOURCE_DIR) / "tests/data/real/gcc";
  int checked_logs = 0;
  size_t entries_seen = 0;
  for (const auto& item : fs::directory_iterator(logs)) {
    if (item.path().extension() != ".log") continue;
    const std::string log = Quote(item.path().string());
    Outcome gnu = Cli("parse --tool Gcc " + log);
    Outcome json = Cli("parse --tool Gcc --format json " + log);
    ASSERT_EQ(gnu.status, 0) << gnu.err;
    ASSERT_EQ(json.status, 0) << json.err;
    File("gnu.txt", gnu.out);

    std::vector<std::string> want;
    for (const std::string& line : Lines(json.out)) {
      const Json r = Json::parse(line);
      if (!r.contains("file") || r["file"].is_null() || r.value("line", 0) == 0) continue;
      const std::string file = r.value("resolved_file", r["file"].get<std::string>());
      const int column = r.value("column", 0);
      want.push_back(file + "\t" + std::to_string(r["line"].get<int>()) + "\t" +
                     (column ? std::to_string(column) : "nil") + "\t" + std::to_string(TypeOf(r)));
    }
    for (const char* setup : {"(setq only-readme-rule t)", "(setq only-readme-rule nil)"}) {
      std::remove((dir_ / "entries.tsv").c_str());
      Outcome emacs =
          cli_run::Shell(dir_, std::string("timeout 60 emacs --batch -Q --eval ") + Quote(setup) + " -l entries.el");
      ASSERT_EQ(emacs.status, 0) << emacs.out << emacs.err;
      const std::vector<std::string> got = Lines(cli_run::ReadAll(dir_ / "entries.tsv"));
      EXPECT_EQ(got, want) << item.path().filename() << " " << setup << "\n" << gnu.out;
      entries_seen += got.size();
    }
    ++checked_logs;
  }
  EXPECT_GT(checked_logs, 0);
  EXPECT_GT(entries_seen, 0u);
}

}  // namespace

#endif  // DOVIRIVA_CLI
