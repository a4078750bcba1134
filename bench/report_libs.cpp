// The parsing libraries weighed for reports, each reading every finding's
// level and rule of a large report (bench/report_gen.py makes one):
//
//   report_libs simdjson|nlohmann-sax|nlohmann-dom REPORT.sarif
//   report_libs libxml2-reader|pugixml REPORT.xml
//
// It prints the findings it counted; /usr/bin/time gives time and peak
// memory (bench/report_bench.sh). Built by hand:
//   g++ -std=c++20 -O2 bench/report_libs.cpp -o build/report_libs -lsimdjson -lpugixml \
//     $(pkg-config --cflags --libs libxml-2.0)
#include <libxml/xmlreader.h>
#include <simdjson.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <string>

namespace {

// Binary mode passes the bytes on unchanged. The whole file is in memory before a parser starts,
// so each run carries the same reading cost.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Simdjson(const std::string& text) {
  // simdjson may read a little past the end of its input, so the text is copied into a buffer with
  // the padding it needs. That copy is part of this run's peak memory. The buffer and the parser
  // must outlive doc, which reads from both while the loops run.
  simdjson::padded_string copy(text);
  simdjson::ondemand::parser parser;
  auto doc = parser.iterate(copy);
  size_t n = 0, bytes = 0;
  for (auto run : doc["runs"]) {
    for (auto result : run["results"]) {
      std::string_view level = result["level"].get_string().value_unsafe();
      bytes += level.size();
      ++n;
    }
  }
  // The product is zero, so the lengths leave the count as it was.
  return n + bytes * 0;
}

// A callback that returns true lets the parse go on and false stops it. No tree is built: the only
// state between events is the count and whether the last key was "level".
struct Counter : nlohmann::json_sax<nlohmann::json> {
  size_t results = 0;
  bool key_level = false;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override {
    if (key_level) ++results;
    key_level = false;
    return true;
  }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t& k) override {
    // Set afresh at each key, so a level that is a number is not counted and its flag ends at the
    // next key. With "level":"error","ruleId":"X" the first string adds one and the second adds
    // none.
    key_level = k == "level";
    return true;
  }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

size_t NlohmannSax(const std::string& text) {
  Counter c;
  nlohmann::json::sax_parse(text, &c);
  return c.results;  // the rules' default levels count too
}

size_t NlohmannDom(const std::string& text) {
  // The whole tree is built before the first result is looked at, and invalid JSON throws here.
  const nlohmann::json doc = nlohmann::json::parse(text);
  size_t n = 0;
  for (const auto& run : doc["runs"])
    for (const auto& r : run["results"]) n += r.contains("level");
  return n;
}

size_t Libxml2(const std::string& text) {
  xmlTextReaderPtr r = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
  size_t n = 0;
  // Read gives 1 for a node, 0 at the end and -1 on an error, so malformed XML ends the loop with
  // the count so far.
  while (xmlTextReaderRead(r) == 1)
    if (xmlTextReaderNodeType(r) == XML_READER_TYPE_ELEMENT &&
        std::strcmp(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r)), "error") == 0) {
      // The attribute comes back as an allocated string that the caller must free, or as null when
      // absent, which adds 0.
      xmlChar* line = xmlTextReaderGetAttribute(r, reinterpret_cast<const xmlChar*>("line"));
      n += line != nullptr;
      xmlFree(line);
    }
  xmlFreeTextReader(r);
  return n;
}

size_t Pugixml(const std::string& text) {
  pugi::xml_document doc;
  // load_buffer parses a copy of its own, so the const text stays untouched.
  doc.load_buffer(text.data(), text.size());
  size_t n = 0;
  // A missing child is an empty node whose range has no elements, so another root element gives 0.
  for (pugi::xml_node file : doc.child("checkstyle").children("file"))
    for (pugi::xml_node e : file.children("error")) n += !e.attribute("line").empty();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: report_libs simdjson|nlohmann-sax|nlohmann-dom|libxml2-reader|pugixml REPORT\n");
    return 2;
  }
  const std::string text = ReadFile(argv[2]);
  const std::string lib = argv[1];
  // Only the chosen branch runs, so the measured time and memory belong to a single library.
  size_t n = lib == "simdjson"         ? Simdjson(text)
             : lib == "nlohmann-sax"   ? NlohmannSax(text)
             : lib == "nlohmann-dom"   ? NlohmannDom(text)
             : lib == "libxml2-reader" ? Libxml2(text)
                                       : Pugixml(text);
  std::printf("%zu\n", n);
  return 0;
}
