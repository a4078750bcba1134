// Small text helpers the command line's files share.
#pragma once
#include <string>
#include <vector>

namespace cli {

// ASCII letters in lower case; other bytes as they are.
inline std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

inline bool EqualNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// The items with `separator` between them.
inline std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

}  // namespace cli
