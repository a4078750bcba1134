// Walks a log with a format file and prints each message as a JSON line,
// or times the walk against a parser of the parser library on the same log.
//
//   format_walk FORMAT.toml LOG
//   format_walk --bench FORMAT.toml LOG PARSER [LIBRARY]
//
// Built by hand against a build tree:
//   g++ -std=c++20 -O2 -I. formats/bench/format_walk.cpp -o build/format_walk
//     -Lbuild -ldoviriva_host -Wl,-rpath,$PWD/build
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "formats/engine/format.h"
#include "host/decode.h"
#include "host/doviriva.h"

namespace {

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

int CountRecord(const dv_record*, void* user) {
  ++*static_cast<long*>(user);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool bench = argc > 1 && std::string(argv[1]) == "--bench";
  if ((!bench && argc != 3) || (bench && argc != 5 && argc != 6)) {
    std::cerr << "usage: format_walk FORMAT.toml LOG | --bench FORMAT.toml LOG PARSER [LIBRARY]\n";
    return 2;
  }
  int a = bench ? 2 : 1;
  formats::LoadResult r = formats::Load(argv[a]);
  if (!r.ok()) {
    std::cerr << r.error().ToString() << "\n";
    return 1;
  }
  std::string log = host::DecodeLog(ReadFile(argv[a + 1]));
  if (!bench) {
    formats::Walker w(r.format(), log);
    formats::Message m;
    while (w.Next(&m)) {
      std::cout << "{\"output_line\":" << m.output_line << ",\"file\":" << Quote(m.file)
                << ",\"line\":" << m.line << ",\"column\":" << m.column << ",\"level\":\""
                << formats::LevelName(m.level) << "\",\"code\":" << Quote(m.code)
                << ",\"text\":" << Quote(m.text);
      // A report kind's findings say more.
      if (r.format().report())
        std::cout << ",\"end_line\":" << m.end_line << ",\"end_column\":" << m.end_column
                  << ",\"tool\":" << Quote(m.tool) << ",\"help_uri\":" << Quote(m.help_uri);
      std::cout << "}\n";
    }
    return 0;
  }

  // The format's walk: the decoded log in memory, every message built.
  auto start = std::chrono::steady_clock::now();
  formats::Walker w(r.format(), log);
  formats::Message m;
  long format_messages = 0;
  while (w.Next(&m)) ++format_messages;
  double format_seconds = Seconds(start);

  // The parser's walk through the C API, the log already in its buffer.
  if (dv_open(argc == 6 ? argv[5] : nullptr) != DV_OK) {
    std::cerr << dv_last_error() << "\n";
    return 1;
  }
  dv_buffer out = dv_buffer_from_text("build.log", log.data(), log.size(), DV_SYSTEM);
  long parser_messages = 0;
  start = std::chrono::steady_clock::now();
  int rc = dv_walk(argv[4], out, CountRecord, &parser_messages);
  double parser_seconds = Seconds(start);
  if (rc != DV_OK) std::cerr << "walk: " << dv_last_error() << "\n";
  std::printf("log: %zu bytes\nformat %s: %ld messages, %.3f s (%.1f MB/s)\n", log.size(),
              r.format().name().c_str(), format_messages, format_seconds,
              log.size() / format_seconds / 1e6);
  std::printf("parser %s: %ld messages, %.3f s (%.1f MB/s)\nformat speed / parser speed: %.2f\n",
              argv[4], parser_messages, parser_seconds, log.size() / parser_seconds / 1e6,
              parser_seconds / format_seconds);
  return 0;
}
