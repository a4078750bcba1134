// What only one tool prints: the shapes of its message codes, the names and
// banners its builds print, the words only it uses. The table is data
// (the tools' descriptors, dv_tool_item); detection weighs a candidate's reports with it.
#pragma once
#include <string>
#include <vector>

namespace cli {

struct Signature {
  std::string tool;
  // Code shapes: '9' stands for a run of digits, every other character for
  // itself ("C9" is C4101, "dcc:9" is dcc:1521, "#9-D" is #1532-D).
  std::vector<std::string> codes;
  std::vector<std::string> names;  // program names and banners, as printed
  std::vector<std::string> words;  // words no other tool prints
  // The source files its messages name: extensions (".erl", any case) and
  // whole names ("Dockerfile").
  std::vector<std::string> files;
};

// The table, read once.
const std::vector<Signature>& Signatures();
// The signature of `tool`, or nullptr when the table has none.
const Signature* SignatureOf(const std::string& tool);

// True when `text` holds a code of `shape` as a token of its own (no letter
// or digit right before or after it).
bool HasCodeOfShape(const std::string& text, const std::string& shape);
// True when `text` holds `name` with no letter or digit right before or
// after it; case is ignored.
bool HasName(const std::string& lower_text, const std::string& name);

// True when `file` (a path) is one of the signature's source files.
bool NamesOwnFile(const Signature& signature, const std::string& file);

// "a code like C4101": an example of the first code shape, else of a name.
std::string TellingLine(const Signature& signature);

}  // namespace cli

namespace cli {

// The points, in hundredths, a tool's own signature adds to its evidence:
// kCodePoints for each message line whose lines hold a code of one of its
// shapes, kFilePoints for each whose file is one of its source files,
// kNamePoints once when the sample names the tool or its banner,
// kWordPoints once when the sample holds one of its words (as printed,
// case and all).
constexpr int kCodePoints = 60;
constexpr int kFilePoints = 40;
constexpr int kNamePoints = 120;
constexpr int kWordPoints = 60;

bool SpanHasCode(const Signature& signature, const std::string& span);
int SamplePoints(const Signature& signature, const std::string& seen, const std::string& lower_seen,
                 bool* named = nullptr);

}  // namespace cli
