// What the library knows of each tool apart from how to read it: one
// descriptor per tool, parser or data format alike. A parser's comes from
// the table in host/descriptors_table.cpp (one entry per registered parser,
// in registration order); a data format's from its file's keys (name,
// aliases, description, sample, [evidence]).
//
// Invariant: the table names every parser the parser library registers,
// once, in registration order, and nothing else (tests/descriptors_test.cpp
// checks it against frame/names.cpp and against the loaded library).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What only one tool prints, weighed when detection asks which tool wrote a
// log. Code shapes: '9' stands for a run of digits, every other character for
// itself ("C9" is C4101, "dcc:9" is dcc:1521). Names: program names and
// banners, as printed. Words: phrases no other tool prints (case and all).
// Files: the source files its messages name, extensions (".erl", any case)
// or whole names ("Dockerfile").
struct Evidence {
  std::vector<std::string> codes;
  std::vector<std::string> names;
  std::vector<std::string> words;
  std::vector<std::string> files;
  bool empty() const { return codes.empty() && names.empty() && words.empty() && files.empty(); }
};

struct ParserDescriptor {
  std::string_view name;  // base name, "Gcc"
  char set = '?';         // 'A'..'D': the name table that registers it
  std::string_view description;
  std::vector<std::string_view> aliases = {};  // further names a look-up takes
  std::string_view sample = {};                // one message, its lines as printed
  // Its Evidence.
  std::vector<std::string> codes = {};
  std::vector<std::string> names = {};
  std::vector<std::string> words = {};
  std::vector<std::string> files = {};
  std::string_view family = {};  // its table of severity words and codes (message_words.cpp), "" none
};

// The table, in registration order.
const std::vector<ParserDescriptor>& ParserDescriptors();
// The descriptor of a parser by base name (letter case ignored), or null.
const ParserDescriptor* FindParserDescriptor(std::string_view base);
// A descriptor's evidence as one record.
Evidence EvidenceOf(const ParserDescriptor& d);

}  // namespace host
