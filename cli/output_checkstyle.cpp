// Checkstyle XML: one document per invocation, the messages grouped by file
// in the order the files first appear; severity error, warning or info (a
// note), source doviriva.<Tool>[.<code>].
#include <unordered_map>

#include "cli/output.h"

namespace cli::outputs {

namespace {

// The code point of the well-formed UTF-8 sequence at text[i] (ValidUtf8's
// output), its length in *n.
uint32_t CodePoint(const std::string& text, size_t i, size_t* n) {
  auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(text[k])); };
  uint32_t c = b(i);
  if (c < 0x80) {
    *n = 1;
    return c;
  }
  if (c < 0xe0) {
    *n = 2;
    return (c & 0x1f) << 6 | (b(i + 1) & 0x3f);
  }
  if (c < 0xf0) {
    *n = 3;
    return (c & 0x0f) << 12 | (b(i + 1) & 0x3f) << 6 | (b(i + 2) & 0x3f);
  }
  *n = 4;
  return (c & 0x07) << 18 | (b(i + 1) & 0x3f) << 12 | (b(i + 2) & 0x3f) << 6 | (b(i + 3) & 0x3f);
}

class CheckstyleOutput : public Output {
 public:
  CheckstyleOutput(const OutputOptions& options, std::FILE* out) : options_(options), writer_(out) {}

  void BeginLog(const std::string& log, const std::string& tool) override {
    (void)tool;
    log_ = log == "-" ? "<stdin>" : log;
  }

  void Message(const Report& report) override {
    std::string file = DisplayPath(report, options_.paths, options_.start_dir, &options_.path_map);
    std::string error = "    <error";
    if (report.file && !file.empty()) {
      if (report.line > 0) {
        error += " line=\"" + std::to_string(report.line) + "\"";
        if (report.column > 0) error += " column=\"" + std::to_string(report.column) + "\"";
      }
    } else {
      // No file: the message is filed under its log, at its line there.
      file = log_;
      error += " line=\"" + std::to_string(report.output_line) + "\"";
    }
    const std::string level = LevelOf(report);
    error += " severity=\"" + std::string(level == "note" ? "info" : level) + "\"";
    error += " message=\"" + XmlEscape(report.text) + "\"";
    // The source names the kind of message: the tool, and its code when it has one.
    std::string source = "doviriva." + report.tool;
    if (report.code && !report.code->empty()) source += "." + *report.code;
    error += " source=\"" + XmlEscape(source) + "\"/>\n";
    auto [at, fresh] = index_.try_emplace(file, files_.size());
    if (fresh) files_.push_back({file, ""});
    files_[at->second].errors += error;
  }

  void Finish() override {
    // File by file, each let go once written: the document is never held
    // whole beside the messages.
    writer_.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"4.3\">\n");
    for (File& f : files_) {
      writer_.Write("  <file name=\"" + XmlEscape(f.name) + "\">\n");
      writer_.Write(f.errors);
      writer_.Write("  </file>\n");
      std::string().swap(f.errors);
    }
    // A log that could not be read, or whose walk was stopped or
    // interrupted: a comment, which readers of the findings pass over.
    for (const std::string& problem : problems_) writer_.Write("  <!-- " + problem + " -->\n");
    writer_.Write("</checkstyle>\n");
    writer_.Flush();
  }

  void Problem(const std::string& log, const std::string& tool, const std::string& problem) override {
    (void)tool;
    problems_.push_back(CommentText("doviriva: " + (log == "-" ? std::string("<stdin>") : log) + ": " + problem));
  }

  int write_error() const override { return writer_.error(); }

 private:
  struct File {
    std::string name;
    std::string errors;  // the <error/> elements, written
  };
  OutputOptions options_;
  Writer writer_;
  std::string log_ = "<stdin>";
  // Text a comment can hold: "--" never, no "-" at its end.
  static std::string CommentText(const std::string& raw) {
    std::string text = XmlEscape(raw);
    for (size_t at; (at = text.find("--")) != std::string::npos;) text.replace(at, 2, "- -");
    if (!text.empty() && text.back() == '-') text += ' ';
    return text;
  }

  std::vector<std::string> problems_;              // as comments, in the order told
  std::vector<File> files_;                        // in the order they first appear
  std::unordered_map<std::string, size_t> index_;  // a file's name -> its place in files_
};

}  // namespace

std::string XmlEscape(const std::string& raw) {
  const std::string text = ValidUtf8(raw);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n;
    uint32_t c = CodePoint(text, i, &n);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (c < 0x20 || c == 0xfffe || c == 0xffff)
          out += "\xef\xbf\xbd";
        else
          out.append(text, i, n);
    }
    i += n;
  }
  return out;
}

std::unique_ptr<Output> MakeCheckstyle(const OutputOptions& options, std::FILE* out) {
  return std::make_unique<CheckstyleOutput>(options, out);
}

}  // namespace cli::outputs
