// The parsers' descriptors: one for every parser the library registers, in
// its order and set, each with what `list` shows, and every family of
// severity words a descriptor names exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/names.h"
#include "host/descriptors.h"
#include "host/message_words.h"

namespace {

// The tables are compared position by position, so a descriptor that is present but out of order
// fails too.
TEST(Descriptors, OnePerRegisteredParserInItsOrderAndSet) {
  std::vector<std::pair<std::string, char>> registered;
  // Four tables, each ended by a null pointer; the index gives the set's letter, 0 to 'A' and 3 to
  // 'D'.
  for (int s = 0; s < 4; ++s)
    for (const char* const* name = kParserNameTables[s]; *name; ++name)
      registered.emplace_back(*name, static_cast<char>('A' + s));
  const std::vector<host::ParserDescriptor>& table = host::ParserDescriptors();
  for (size_t i = 0; i < registered.size(); ++i) {
    // Fatal, since table[i] below would read past the end of a shorter table.
    ASSERT_LT(i, table.size()) << registered[i].first << " has no descriptor";
    EXPECT_EQ(table[i].name, registered[i].first) << "descriptor " << i << " is not the registered parser's";
    EXPECT_EQ(table[i].set, registered[i].second) << registered[i].first;
  }
  // The loop stops at the last registered parser, so surplus descriptors show only in the sizes.
  EXPECT_EQ(table.size(), registered.size()) << "a descriptor names no registered parser";
}

TEST(Descriptors, EachSaysWhatListShows) {
  for (const host::ParserDescriptor& d : host::ParserDescriptors()) {
    EXPECT_FALSE(d.description.empty()) << d.name;
    EXPECT_FALSE(d.sample.empty()) << d.name;
    for (std::string_view alias : d.aliases) EXPECT_FALSE(alias.empty()) << d.name;
    for (const std::string& shape : d.codes) EXPECT_EQ(shape.find(' '), std::string::npos) << d.name;
  }
}

TEST(Descriptors, FamiliesNamedExist) {
  for (const host::ParserDescriptor& d : host::ParserDescriptors()) {
    if (d.family.empty()) continue;
    const char* family = host::FamilyOf(d.name);
    // A null family must end the test here: the std::string built from it below needs a real
    // pointer.
    ASSERT_NE(family, nullptr) << d.name << " names the family '" << d.family << "', which has no table";
    EXPECT_EQ(std::string(family), d.family) << d.name;
  }
}

TEST(Descriptors, FoundByNameInAnyCase) {
  ASSERT_NE(host::FindParserDescriptor("diabcpp"), nullptr);
  EXPECT_EQ(host::FindParserDescriptor("diabcpp")->name, "DiabCpp");
  // One letter short of DiabCpp: the lookup ignores case but takes no part of a name.
  EXPECT_EQ(host::FindParserDescriptor("DiabCp"), nullptr);
  const host::Evidence e = host::EvidenceOf(*host::FindParserDescriptor("DiabCpp"));
  // Vector equality, so the order of the shapes counts as well.
  EXPECT_EQ(e.codes, (std::vector<std::string>{"dcc:9", "dplus:9", "etoa:9"}));
}

}  // namespace
