#include "cli/walk.h"

namespace cli {

namespace {

struct Context {
  const Tool* tool;
  const std::function<void(const Report&)>* emit;
};

int OnRecord(const dv_record* r, void* user) {
  auto* ctx = static_cast<Context*>(user);
  Report report;
  report.tool = ctx->tool->base;
  report.result = r->result;
  if (r->file) report.file = r->file;
  report.line = r->line;
  report.column = r->column;
  if (r->message) report.message = r->message;
  report.output_line = r->output_line;
  (*ctx->emit)(report);
  return 0;
}

}  // namespace

WalkOutcome Walk(const Tool& tool, dv_buffer output, const std::function<void(const Report&)>& emit) {
  Context ctx{&tool, &emit};
  int rc = dv_walk(tool.base.c_str(), output, OnRecord, &ctx);
  if (rc == DV_OK) return {};
  if (rc == DV_E_STALLED) return {WalkEnd::kStalled, dv_last_error()};
  return {WalkEnd::kCallFailed, "cannot call the " + tool.base + " parser: " + dv_last_error()};
}

}  // namespace cli
