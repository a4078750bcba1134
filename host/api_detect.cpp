// Detection behind the C API: a detection holds one log's sample, the
// candidates' reports on it and, once ranked, the ranking, the verdict and
// the tool set (host/detect.h does the weighing).
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/api_formats.h"
#include "host/descriptors.h"
#include "host/detect.h"
#include "host/doviriva.h"
#include "host/line_prefixes.h"

namespace host {
// api.cpp: a captured log's bytes as a walk reads them, `prefix` cut.
std::string DecodeWithPrefix(std::string bytes, const std::string& prefix);
// api.cpp: whether the pattern compiles as a strip prefix; the reason in *why.
bool PrefixCompiles(const std::string& pattern, std::string* why);
}  // namespace host

// State of one detection, from the raw sample to the ranking. A detection is made from a file,
// text or buffer; a strip prefix may then be chosen, candidates' reports are gathered by
// dv_detection_add or the walks, and dv_detection_rank weighs them. What depends on the prefix is
// worked out by See on first need. The getters hand out pointers into these members, so such a
// pointer lasts no longer than the detection or the next call that rewrites the member.
struct dv_detection {
  host::detect::LogSample sample;
  bool cut_chosen = false;  // dv_detection_cut was called
  std::string prefix;       // what the candidates' loads cut
  host::LinePrefixes prefixes;
  // Set only when no prefix was chosen and a CI prefix was found; the counts in `prefixes` are
  // reported only then.
  bool ci_cut = false;
  std::string seen;  // the sample as the walks see it
  bool seen_made = false;
  // A structured report (SARIF, Checkstyle, an analyzer's JSON) is told by
  // its shape alone: its kind, and how many of the kind's marks it shows.
  std::string report;
  int report_marks = 0;
  struct Walked {
    std::string tool;
    std::vector<host::detect::Report> reports;
    bool stalled = false, failed = false;
  };
  std::vector<Walked> walked;
  dv_buffer buffer = 0;  // the sample, for walks in this process
  // Cleared whenever a candidate is added, so the result getters answer as if unranked until
  // dv_detection_rank runs again.
  bool ranked = false;
  // Best first; the ranks in the API are indexes into this, from 0.
  std::vector<host::detect::Evidence> ranking;
  host::detect::Verdict verdict;
  std::vector<host::detect::SetMember> set;
  std::vector<std::string> telling;
};

namespace {

// The prefix the walks cut and the text they see: with no strip prefix
// chosen, a CI system's timestamp that nearly every line of the sample
// carries.
void See(dv_detection* d) {
  // The work is done once and kept; only dv_detection_cut clears the flag, so every reader of
  // `seen`, `prefix` or `report` calls this first.
  if (d->seen_made) return;
  d->seen_made = true;
  const std::string whole = host::DecodeWithPrefix(d->sample.text, "");
  int marks = 0;
  // The shape is judged on the text with nothing cut. The kind must also be one dv_find_parser
  // knows, since ranking puts that call's result into a std::string, which a null would break.
  if (const char* kind = dv_report_kind(whole.data(), whole.size(), &marks); kind && dv_find_parser(kind)) {
    d->report = kind;
    d->report_marks = marks;
    d->seen = whole;
    return;
  }
  // A chosen prefix wins even when it is empty, which means cut nothing; the scan for a CI
  // timestamp runs only when none was chosen.
  if (!d->cut_chosen) {
    d->prefixes = host::ScanPrefixes(whole);
    d->ci_cut = host::CutCiPrefix(d->prefixes);
    d->prefix = d->ci_cut ? d->prefixes.ci_pattern : "";
  }
  d->seen = host::DecodeWithPrefix(d->sample.text, d->prefix);
}

// The caller owns the result and gives it back with dv_detection_free.
dv_detection* Made(host::detect::LogSample sample) {
  auto* d = new dv_detection;
  d->sample = std::move(sample);
  return d;
}

// The tool's evidence and aliases, from its descriptor.
struct Described {
  std::vector<std::string> aliases;
  host::detect::Signature signature;
  bool has_signature = false;
  bool delegates_to_gcc = false;  // a driver's format that hands its compilers' lines to Gcc
};

// A name dv_tool_index doesn't know gives an empty description, so the candidate is still weighed,
// just without aliases or a signature.
Described DescriptorOf(const std::string& tool) {
  Described out;
  const int i = dv_tool_index(tool.c_str());
  if (i < 0) return out;
  auto list = [i](int which) {
    std::vector<std::string> items;
    for (int n = 0; const char* item = dv_tool_item(i, which, n); ++n) items.push_back(item);
    return items;
  };
  out.aliases = list(DV_ALIASES);
  // The lists fill the signature by position: codes, names, words, files.
  out.signature = {list(DV_CODES), list(DV_NAMES), list(DV_WORDS), list(DV_FILES)};
  out.has_signature = !out.signature.empty();
  // Tools are numbered with the parsers first and the formats after them, so the parser count is
  // taken off to get the format's index: with 40 parsers, tool 42 is format 2.
  if (dv_tool_kind(i) == DV_TOOL_FORMAT)
    for (int n = 0; const char* d = dv_format_delegate(i - dv_parser_count(), n); ++n)
      out.delegates_to_gcc = out.delegates_to_gcc || std::string(d) == "Gcc";
  return out;
}

// Copies the strings, because a record's own may last only until the next message of the walk. A
// null string becomes an empty one.
host::detect::Report ReportOf(const dv_record& r) {
  host::detect::Report out;
  out.result = r.result;
  if (r.file) out.file = r.file;
  if (r.message) out.message = r.message;
  if (r.code) out.code = r.code;
  if (r.text) out.text = r.text;
  if (r.level) out.level = r.level;
  out.line = r.line;
  out.column = r.column;
  out.output_line = r.output_line;
  return out;
}

// Returning 0 keeps the walk going; anything else would end it early.
int Collect(const dv_record* r, void* user) {
  static_cast<std::vector<host::detect::Report>*>(user)->push_back(ReportOf(*r));
  return 0;
}

// Compares names exactly, so reports given under another spelling or an alias don't count as this
// tool's.
bool Added(const dv_detection* d, const std::string& tool) {
  for (const auto& w : d->walked)
    if (w.tool == tool) return true;
  return false;
}

}  // namespace

extern "C" {

dv_detection* dv_detection_of_file(const char* path) {
  if (!path) {
    host::ApiFail(DV_E_INPUT, "no file given");
    return nullptr;
  }
  host::detect::LogSample sample;
  std::string error;
  if (!host::detect::SampleOfFile(path, &sample, &error)) {
    host::ApiFail(DV_E_INPUT, error);
    return nullptr;
  }
  return Made(std::move(sample));
}

// Null bytes give an empty sample, whatever the length says.
dv_detection* dv_detection_of_text(const char* bytes, size_t length) {
  return Made(host::detect::SampleOfText(std::string(bytes ? bytes : "", bytes ? length : 0)));
}

dv_detection* dv_detection_of_buffer(dv_buffer buffer) {
  size_t length = 0;
  const char* text = dv_buffer_text(buffer, &length);
  if (!text) {
    host::ApiFail(DV_E_UNKNOWN, "no buffer " + std::to_string(buffer));
    return nullptr;
  }
  // The text is copied, so the detection doesn't need the caller's buffer afterwards.
  return Made(host::detect::SampleOfText(std::string(text, length)));
}

void dv_detection_free(dv_detection* d) { delete d; }

// Null returns to the automatic CI prefix, while an empty string cuts nothing. The pattern is
// checked before any member changes, so a refused one leaves the detection as it was. Choose the
// prefix before gathering reports: those already in `walked` are kept.
int dv_detection_cut(dv_detection* d, const char* strip_prefix) {
  if (!d) return host::ApiFail(DV_E_INPUT, "no detection");
  std::string why;
  if (strip_prefix && *strip_prefix && !host::PrefixCompiles(strip_prefix, &why)) return host::ApiFail(DV_E_INPUT, why);
  d->cut_chosen = strip_prefix != nullptr;
  d->prefix = strip_prefix ? strip_prefix : "";
  d->prefixes = {};
  d->ci_cut = false;
  d->seen_made = false;
  d->buffer = 0;
  return DV_OK;
}

// The sample before any prefix is cut; dv_detection_seen gives the text after it.
const char* dv_detection_sample(const dv_detection* d, size_t* length) {
  if (length) *length = d ? d->sample.text.size() : 0;
  return d ? d->sample.text.c_str() : nullptr;
}

const char* dv_detection_prefix(dv_detection* d) {
  if (!d) return nullptr;
  See(d);
  return d->prefix.c_str();
}

const char* dv_detection_report(dv_detection* d) {
  if (!d) return nullptr;
  See(d);
  return d->report.empty() ? nullptr : d->report.c_str();
}

const char* dv_detection_seen(dv_detection* d, size_t* length) {
  if (length) *length = 0;
  if (!d) return nullptr;
  See(d);
  if (length) *length = d->seen.size();
  return d->seen.c_str();
}

// Null, with both counts 0, unless a CI prefix was cut automatically.
const char* dv_detection_ci_cut(dv_detection* d, int* lines_cut, int* lines) {
  if (lines_cut) *lines_cut = 0;
  if (lines) *lines = 0;
  if (!d) return nullptr;
  See(d);
  if (!d->ci_cut) return nullptr;
  if (lines_cut) *lines_cut = d->prefixes.ci_lines;
  if (lines) *lines = d->prefixes.lines;
  return d->prefixes.ci.c_str();
}

int dv_detection_whole(const dv_detection* d) { return d && d->sample.whole; }
int dv_detection_utf16(const dv_detection* d) { return d && d->sample.utf16; }

// A count of 0 is accepted, even with null records: a tool that read nothing is still a candidate.
int dv_detection_add(dv_detection* d, const char* tool, const dv_record* records, size_t count, int how) {
  if (!d || !tool || (count && !records)) return host::ApiFail(DV_E_INPUT, "no detection, tool or records");
  dv_detection::Walked w;
  w.tool = tool;
  for (size_t i = 0; i < count; ++i) w.reports.push_back(ReportOf(records[i]));
  w.stalled = (how & DV_WALK_STALLED) != 0;
  w.failed = (how & DV_WALK_FAILED) != 0;
  d->walked.push_back(std::move(w));
  d->ranked = false;
  return DV_OK;
}

// Returns DV_OK even when the tool's walk stalls or fails; that is noted on the candidate, so one
// bad reader doesn't end the detection. Errors are for null arguments, an unknown tool or a buffer
// that can't be made.
int dv_detection_walk(dv_detection* d, const char* tool) {
  if (!d || !tool) return host::ApiFail(DV_E_INPUT, "no detection or tool");
  const char* found = dv_find_parser(tool);
  if (!found) return DV_E_UNKNOWN;
  See(d);
  // One buffer serves all the candidates; it is made again if the prefix changed or the buffer is
  // gone. It takes the raw sample, not `seen`, as the buffer does its own decoding and cutting.
  if (!d->buffer || !dv_buffer_text(d->buffer, nullptr)) {
    d->buffer = dv_buffer_from_text_cut("sample", d->sample.text.data(), d->sample.text.size(),
                                        DV_DECODE | DV_SYSTEM, d->prefix.c_str());
    if (!d->buffer) return DV_E_INPUT;
  }
  dv_detection::Walked w;
  // The name the lookup gave, not the caller's, so that Added matches an alias to its tool.
  w.tool = found;
  const int code = dv_walk(found, d->buffer, Collect, &w.reports);
  w.stalled = code == DV_E_STALLED;
  w.failed = code != DV_OK && code != DV_E_STALLED;
  d->walked.push_back(std::move(w));
  d->ranked = false;
  return DV_OK;
}

int dv_detection_walk_all(dv_detection* d) {
  if (!d) return host::ApiFail(DV_E_INPUT, "no detection");
  See(d);
  // A report is ranked by its shape, and report kinds by nothing else.
  if (!d->report.empty()) return DV_OK;
  for (int i = 0; i < dv_tool_count(); ++i) {
    const char* tool = dv_tool_name(i);
    if (dv_tool_kind(i) == DV_TOOL_FORMAT && dv_format_is_report(i - dv_parser_count())) continue;
    // Skipping tools already added lets a host supply some reports itself and have the rest walked
    // here.
    if (!dv_parser_available(tool) || Added(d, tool)) continue;
    if (int code = dv_detection_walk(d, tool); code != DV_OK) return code;
  }
  return DV_OK;
}

// Works out the ranking anew from `walked`, or from the shape alone when the sample is a
// structured report; then that kind is the only candidate and `walked` is not looked at.
int dv_detection_rank(dv_detection* d) {
  if (!d) return host::ApiFail(DV_E_INPUT, "no detection");
  See(d);
  if (!d->report.empty()) {
    host::detect::Evidence e;
    e.tool = dv_find_parser(d->report.c_str());
    e.own = true;
    e.score = 100.0 * d->report_marks;
    std::vector<bool> filled;  // by line (first line 1): not blank
    for (size_t at = 0; at < d->seen.size();) {
      size_t lf = d->seen.find('\n', at);
      if (lf == std::string::npos) lf = d->seen.size();
      // A line holding only spaces finds its own line feed, or npos at the end of the text, and
      // both are at or past `lf`. For "a\n\nb", `filled` becomes false, true, false, true and
      // sample_lines 2.
      const bool blank = d->seen.find_first_not_of(" \t\r\v\f", at) >= lf;
      // Fills the unused index 0, so that line numbers index directly.
      if (filled.empty()) filled.push_back(false);
      filled.push_back(!blank);
      e.sample_lines += !blank;
      at = lf + 1;
    }
    // What the kind's reader finds in the sample: its findings, those with
    // a file and a line, the report's lines they stand on. The score stays
    // the shape's: a report holding no finding is still that report.
    std::set<int> on;
    std::set<std::pair<int, std::string>> located_at;
    for (const host::ReportFinding& f : host::ReadFindings(e.tool.c_str(), d->seen)) {
      ++e.messages;
      const bool located = !f.file.empty() && f.line > 0;
      e.located += located;
      if (located && host::detect::PlausibleFileName(f.file)) {
        ++e.plausible;
        const size_t slash = f.file.find_last_of("/\\");
        located_at.emplace(f.first, f.file.substr(slash == std::string::npos ? 0 : slash + 1) + ":" +
                                        std::to_string(f.line));
      }
      // Clamped to the lines that exist. Findings may overlap, and the set counts a shared line
      // once.
      for (int line = std::max(f.first, 1); line <= f.last && line < static_cast<int>(filled.size()); ++line)
        if (filled[static_cast<size_t>(line)]) on.insert(line);
    }
    e.lines = static_cast<int>(on.size());
    e.report_lines.assign(on.begin(), on.end());
    e.located_lines.assign(located_at.begin(), located_at.end());
    d->ranking = {e};
    d->verdict = host::detect::Judge(d->ranking, [](const std::string&) { return nullptr; });
    d->set = host::detect::PickToolSet(d->ranking);
    d->ranked = true;
    return DV_OK;
  }
  std::vector<host::detect::Evidence> evidence;
  std::vector<size_t> order;
  std::vector<Described> described;
  const host::detect::SeenSample seen(d->seen);  // read once for every candidate
  for (size_t i = 0; i < d->walked.size(); ++i) {
    const dv_detection::Walked& w = d->walked[i];
    described.push_back(DescriptorOf(w.tool));
    // Good for this turn only: the next push_back may move the elements.
    const Described& t = described.back();
    host::detect::Evidence e = host::detect::Weigh(w.tool, seen, w.reports, w.stalled, t.aliases,
                                                   t.has_signature ? &t.signature : nullptr);
    // A failed walk stays in the ranking, but what it read before failing earns nothing.
    if (w.failed) {
      e.failed = true;
      e.score = 0;
    }
    evidence.push_back(std::move(e));
    order.push_back(i);
  }
  // Among equal scores a driver's format that hands its compilers' lines to
  // Gcc (it reads Gcc's and its own) comes first where the sample holds its
  // name or its words, then Gcc, the format most logs today are in; the
  // others keep the order they were added in (the tools' order).
  auto tie_rank = [&](size_t i) {
    if (evidence[i].own && described[i].delegates_to_gcc) return 0;
    return evidence[i].tool == "Gcc" ? 1 : 2;
  };
  // Sorts indexes rather than evidence, so that `order` still leads to each candidate's entry in
  // `walked` and `described`.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (evidence[a].score != evidence[b].score) return evidence[a].score > evidence[b].score;
    return tie_rank(a) < tie_rank(b);
  });
  d->ranking.clear();
  for (size_t i : order) {
    host::detect::Evidence e = evidence[i];
    // The best itself is not marked, since the ranking is still empty at its turn; nor is a
    // candidate without a positive score.
    e.same_as_best = !d->ranking.empty() && e.score > 0 &&
                     host::detect::SameReports(d->walked[i].reports, d->walked[order[0]].reports);
    d->ranking.push_back(std::move(e));
  }
  // Finds the signature by tool name; `described` runs parallel to `walked`, and the first entry
  // of that name answers.
  d->verdict = host::detect::Judge(d->ranking, [&](const std::string& tool) -> const host::detect::Signature* {
    for (size_t i = 0; i < d->walked.size(); ++i)
      if (d->walked[i].tool == tool) return described[i].has_signature ? &described[i].signature : nullptr;
    return nullptr;
  });
  d->set = host::detect::PickToolSet(d->ranking);
  d->ranked = true;
  return DV_OK;
}

// The whole path in one call. The caller frees the result; on failure the half-made detection is
// freed here and null returned.
dv_detection* dv_detect(dv_buffer log) {
  dv_detection* d = dv_detection_of_buffer(log);
  if (!d) return nullptr;
  if (dv_detection_walk_all(d) != DV_OK || dv_detection_rank(d) != DV_OK) {
    dv_detection_free(d);
    return nullptr;
  }
  return d;
}

int dv_detection_count(const dv_detection* d) { return d && d->ranked ? static_cast<int>(d->ranking.size()) : 0; }

// The count is 0 before ranking, so the range check also turns away an unranked detection. The
// tool's name points into the ranking and goes with it.
int dv_detection_candidate(const dv_detection* d, int rank, dv_candidate* out) {
  if (!d || !out || rank < 0 || rank >= dv_detection_count(d)) return DV_E_UNKNOWN;
  const host::detect::Evidence& e = d->ranking[static_cast<size_t>(rank)];
  *out = dv_candidate{};
  out->tool = e.tool.c_str();
  out->score = e.score;
  out->messages = e.messages;
  out->located = e.located;
  out->plausible = e.plausible;
  out->lines = e.lines;
  out->sample_lines = e.sample_lines;
  out->stalled = e.stalled;
  out->failed = e.failed;
  out->same_as_best = e.same_as_best;
  out->own = e.own;
  out->located_lines = static_cast<int>(e.located_lines.size());
  // The set names its members by rank; a candidate outside it keeps in_set and set_lines at 0.
  for (const host::detect::SetMember& m : d->set)
    if (m.rank == static_cast<size_t>(rank)) {
      out->in_set = 1;
      out->set_lines = m.added;
    }
  return DV_OK;
}

int dv_detection_verdict(const dv_detection* d) {
  // Asked before the level, so that a ranking in which nothing was recognised never shows a
  // certainty.
  if (!d || !d->ranked || !host::detect::Recognised(d->ranking)) return DV_NOT_RECOGNISED;
  return d->verdict.level == host::detect::Verdict::kCertain ? DV_CERTAIN
         : d->verdict.level == host::detect::Verdict::kLikely ? DV_LIKELY
                                                               : DV_UNSURE;
}

// Ask from n = 0 upwards until null; an unrecognised log gives null at once.
const char* dv_detection_apart(const dv_detection* d, int n) {
  if (dv_detection_verdict(d) == DV_NOT_RECOGNISED || n < 0 || n >= static_cast<int>(d->verdict.apart.size()))
    return nullptr;
  return d->verdict.apart[static_cast<size_t>(n)].c_str();
}

const char* dv_detection_telling(const dv_detection* d, int n) {
  if (dv_detection_verdict(d) == DV_NOT_RECOGNISED || n < 0 || n >= static_cast<int>(d->verdict.telling.size()))
    return nullptr;
  return d->verdict.telling[static_cast<size_t>(n)].c_str();
}

int dv_looks_like_file(const char* name) { return name && host::detect::PlausibleFileName(name); }

// The rank of the set's nth member, ready for dv_detection_candidate, or -1 past the end or before
// ranking.
int dv_detection_set(const dv_detection* d, int n) {
  if (!d || !d->ranked || n < 0 || n >= static_cast<int>(d->set.size())) return -1;
  return static_cast<int>(d->set[static_cast<size_t>(n)].rank);
}

}  // extern "C"
