// Writes the index of the shipped formats (formats/engine/index.cpp), run
// by the build:
//   format_index OUT FILE.toml ...
// Fails, naming each, when a file is refused.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "formats/engine/format.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: format_index OUT FILE.toml ...\n");
    return 2;
  }
  std::vector<formats::Error> errors;
  const std::string index = formats::WriteIndex(std::vector<std::string>(argv + 2, argv + argc), &errors);
  for (const formats::Error& e : errors) std::fprintf(stderr, "%s\n", e.ToString().c_str());
  if (!errors.empty()) return 1;
  const std::string tmp = std::string(argv[1]) + ".tmp";
  std::ofstream out(tmp, std::ios::binary);
  out << index;
  out.close();
  if (!out || std::rename(tmp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
