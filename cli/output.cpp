#include "cli/output.h"

namespace cli {

namespace {

// One line per message: the GNU form or a JSON object.
class LineOutput : public Output {
 public:
  LineOutput(bool json, std::FILE* out) : json_(json), out_(out) {}
  void Message(const Report& report) override {
    std::string line = json_ ? FormatJson(report) : FormatGnu(report);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out_);
  }
  void Finish() override { std::fflush(out_); }

 private:
  bool json_;
  std::FILE* out_;
};

}  // namespace

std::unique_ptr<Output> MakeOutput(const OutputOptions& options, std::FILE* out) {
  if (options.format == "gnu") return std::make_unique<LineOutput>(false, out);
  if (options.format == "json") return std::make_unique<LineOutput>(true, out);
  return nullptr;
}

}  // namespace cli
