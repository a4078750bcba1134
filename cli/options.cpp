/*
 * Turns the command line into one typed Invocation, or into an exit code when there is nothing to
 * run. CLI11 writes the raw text of options into local flag structs and runs a check on many
 * values as it reads them; afterwards the rules that span several options are applied, and the
 * Typed() methods convert the text to enums, limits and byte counts. The structs are bound by
 * reference, so they must stay alive and in place until parsing ends. Several checks call the same
 * function as the later conversion, so a value that passed the first cannot fail the second.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <sstream>
#include <tuple>

#include "cli/errors.h"
#include "cli/text.h"
#include "host/doviriva.h"

#ifndef DOVIRIVA_VERSION
// Shown by --version when the build defines no version of its own.
#define DOVIRIVA_VERSION "unknown"
#endif

namespace cli {

namespace {

// A value's name on the command line.
template <typename E>
struct Named {
  const char* name;
  E value;
};

// The names here are both what --format accepts and what ValueOf maps back, so a new kind needs
// just one entry. The default text in OutputFlags must be one of them.
constexpr Named<OutputKind> kOutputKinds[] = {{"gnu", OutputKind::kGnu},
                                      {"json", OutputKind::kJson},
                                      {"sarif", OutputKind::kSarif},
                                      {"github", OutputKind::kGithub},
                                      {"checkstyle", OutputKind::kCheckstyle},
                                      {"codeclimate", OutputKind::kCodeClimate},
                                      {"rdjsonl", OutputKind::kRdjsonl},
                                      {"html", OutputKind::kHtml}};
constexpr Named<PathStyle> kPathStyles[] = {{"as-is", PathStyle::kAsIs},
                                            {"native", PathStyle::kNative},
                                            {"relative", PathStyle::kRelative},
                                            {"absolute", PathStyle::kAbsolute}};
constexpr Named<FilterMode> kFilterModes[] = {{"added", FilterMode::kAdded},
                                              {"diff_context", FilterMode::kDiffContext},
                                              {"file", FilterMode::kFile},
                                              {"nofilter", FilterMode::kNoFilter}};
constexpr Named<FailOn> kFailOns[] = {
    {"never", FailOn::kNever}, {"warning", FailOn::kWarning}, {"error", FailOn::kError}};

// The static list belongs to each pair of E and N, not to each table: a second table with the same
// enum and the same length would be given the names of whichever was asked for first. Keep one
// table per enum.
template <typename E, size_t N>
const std::vector<std::string>& Names(const Named<E> (&table)[N]) {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::string> names = [&table] {
    std::vector<std::string> out;
    for (const Named<E>& n : table) out.push_back(n.name);
    return out;
  }();
  return names;
}

// The value of a name CLI11 has checked against Names(table).
template <typename E, size_t N>
E ValueOf(const Named<E> (&table)[N], const std::string& name) {
  for (const Named<E>& n : table)
    if (name == n.name) return n.value;
  // Reached only for a name outside the table. The callers pass either a checked value or a
  // default that is in the table, and skip the call when an optional one is empty.
  return table[0].value;
}

// What CLI11 fills for one command; Typed() once the command line is read.
struct ToolFlag {
  // The text of --tool as typed, even when it is a list; ToolList splits it after parsing, and
  // Typed() must come after that or the list would be empty.
  std::string name;
  std::vector<std::string> list;  // filled once the command line is read
  // The comparison ignores case, so AUTO selects detection too. For a single name the list stays
  // empty.
  ToolChoice Typed() const { return {EqualNoCase(name, "auto"), name, list}; }
};

// --tool A,B,...: the names of a list, in order; a list with an empty item,
// a name twice or auto in it is refused, with the problem in *problem. One
// name is no list.
std::vector<std::string> ToolList(const std::string& value, std::string* problem) {
  std::vector<std::string> names;
  // A lone name, auto included, leaves here with no problem set, so the refusals below concern
  // lists only.
  if (value.find(',') == std::string::npos) return names;
  // For "gcc,ld" the first turn finds the comma at 3 and takes "gcc", the second starts at 4,
  // finds no comma and takes the rest, "ld".
  for (size_t at = 0;;) {
    size_t comma = value.find(',', at);
    std::string name = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // Also catches a trailing comma: in "gcc," the second turn starts at the end of the text,
    // where substr still works and gives an empty item.
    if (name.empty()) {
      *problem = "--tool " + value + ": an empty name in the list";
      // The names gathered so far are dropped. The caller tells failure by *problem, since an
      // empty result alone also means a single name.
      return {};
    }
    if (EqualNoCase(name, "auto")) {
      *problem = "--tool " + value + ": auto cannot be in a list (--tool auto alone picks the tools)";
      return {};
    }
    // Only the spelling is compared, without regard to case: "Gcc,gcc" is refused here, while two
    // different names for one tool are not noticed.
    for (const std::string& earlier : names)
      if (EqualNoCase(earlier, name)) {
        *problem = "--tool " + value + ": " + name + " is listed twice";
        return {};
      }
    names.push_back(name);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return names;
}

// --github-limit: one count for every level, or ERRORS,WARNINGS,NOTES; a
// count or "none" (no limit) each. False for anything else.
bool ReadGithubLimit(const std::string& value, GithubLimit* limit) {
  // Items are collected first and *limit is written at the end, so a refused value leaves the
  // caller's limit untouched.
  std::vector<int> counts;
  for (size_t at = 0;;) {
    const size_t comma = value.find(',', at);
    const std::string item = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // Stored as -1, which no typed count can produce, since a minus sign is not a digit.
    if (item == "none")
      counts.push_back(-1);
    else if (!item.empty() && item.size() < 10 && item.find_first_not_of("0123456789") == std::string::npos)
      counts.push_back(std::stoi(item));
    else
      return false;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // "5" becomes 5, 5, 5, while "10,none,0" stays 10, -1, 0. Two items or four are refused by the
  // next line.
  if (counts.size() == 1) counts.assign(3, counts[0]);
  if (counts.size() != 3) return false;
  *limit = {counts[0], counts[1], counts[2]};
  return true;
}

// The output options as text, for parse and run. An empty string means the option was not given,
// and Typed() then leaves the matching default of OutputChoice in place.
struct OutputFlags {
  std::string format = "gnu";
  std::string paths;  // "" = the format's own default
  std::string fail_on = "never";
  // -1 marks a gate that was not given. Count() refuses a minus sign, so it cannot be typed, and 0
  // remains a real limit: the first such message is already too many.
  int max_warnings = -1, max_errors = -1;
  std::string baseline;
  std::vector<std::string> path_map;  // FROM=TO items, as given
  std::string github_limit;  // "" = GitHub's own per step
  std::string summary;
  int summary_limit = -1;
  std::string diff, diff_base, filter_mode;
  OutputChoice Typed() const {
    OutputChoice typed;
    typed.kind = ValueOf(kOutputKinds, format);
    typed.fail_on = ValueOf(kFailOns, fail_on);
    if (!paths.empty()) typed.paths = ValueOf(kPathStyles, paths);
    typed.max_warnings = max_warnings;
    typed.max_errors = max_errors;
    typed.baseline = baseline;
    // Filled only to satisfy the signature. The items are read again here, all together, because
    // the check during parsing threw its map away.
    std::string problem;  // each item was checked as it was read
    ReadPathMap(path_map, &typed.path_map, &problem);
    if (!github_limit.empty()) ReadGithubLimit(github_limit, &typed.github_limit);
    typed.summary = summary;
    typed.summary_limit = summary_limit;
    typed.diff.file = diff;
    typed.diff.base = diff_base;
    if (!filter_mode.empty()) typed.diff.mode = ValueOf(kFilterModes, filter_mode);
    return typed;
  }
  // A problem with the diff options together; "" when there is none.
  std::string DiffProblem(const std::vector<std::string>& logs) const {
    // These rules need several options at once, so they cannot be checks on a single option and
    // wait until the whole line is read.
    if (!diff.empty() && !diff_base.empty()) return "--diff and --diff-base: give one of them";
    // nofilter is let through without a diff, as it asks for nothing from one.
    if (!filter_mode.empty() && filter_mode != "nofilter" && diff.empty() && diff_base.empty())
      return "--filter-mode " + filter_mode + ": wants --diff FILE or --diff-base REF";
    // Standard input can be read only once, so it cannot be both the diff and a log. The run
    // command passes no logs and never meets this refusal.
    if (diff == "-")
      for (const std::string& log : logs)
        if (log == "-") return "--diff -: standard input is the log already";
    return "";
  }
};

// --max-log-bytes: a whole number of bytes, with K, M or G (1024, 1024^2,
// 1024^3) after it; 0 (or none) when it is not one.
size_t ByteCount(const std::string& text) {
  // Finds where the digits stop: for "64M" that is 2, leaving "M" as the unit. Text made of digits
  // alone has no such place and counts whole.
  const size_t end = text.find_first_not_of("0123456789");
  const size_t digits = end == std::string::npos ? text.size() : end;
  // No digits covers both the empty text of an option not given and a bare "K". Fifteen digits at
  // most keep std::stoull within 64 bits.
  if (digits == 0 || digits > 15) return 0;
  const std::string unit = text.substr(digits);
  // The whole rest must match, in upper case: "k" and "KB" get scale 0 and are refused.
  const size_t scale = unit.empty()  ? 1
                       : unit == "K" ? size_t{1} << 10
                       : unit == "M" ? size_t{1} << 20
                       : unit == "G" ? size_t{1} << 30
                                     : 0;
  const size_t count = std::stoull(text.substr(0, digits));
  // "64M" gives 64 * 1048576 = 67108864. The limit is divided rather than the count multiplied, so
  // an overflow is found before it happens; a zero scale is tested first because it would be the
  // divisor.
  return scale && count <= SIZE_MAX / scale ? count * scale : 0;
}

// The Option pointers are set by DeclareWalkOptions, and Typed() dereferences them unchecked, so
// the declaration must have run on the same struct.
struct WalkFlags {
  WalkOptions options;  // --buffer, --set and --strip-prefix land here
  std::string source, other, exec_dir, max_log_bytes;
  CLI::Option* source_given = nullptr;
  CLI::Option* other_given = nullptr;
  CLI::Option* exec_dir_given = nullptr;
  CLI::Option* strip_prefix_given = nullptr;
  WalkOptions Typed() const {
    WalkOptions typed = options;
    // count() tells an option that was left out from one given an empty value, which the string
    // alone could not show.
    typed.strip_prefix_given = strip_prefix_given->count() > 0;
    if (source_given->count()) typed.source = source;
    if (other_given->count()) typed.other = other;
    if (exec_dir_given->count()) typed.exec_dir = exec_dir;
    // Gives 0 when the option was not given. The check refuses a typed 0, so the two cannot be
    // confused.
    typed.max_log_bytes = ByteCount(max_log_bytes);
    return typed;
  }
};

// A count of messages: digits only, 0 or more.
CLI::Validator Count() {
  // CLI11 takes an empty string from a validator as success and any other text as the error to
  // show.
  return CLI::Validator(
      [](std::string& value) {
        // Runs on the text before CLI11 converts it, so signs, spaces and numbers of ten digits or
        // more are refused with this wording.
        const bool digits =
            !value.empty() && value.size() < 10 && value.find_first_not_of("0123456789") == std::string::npos;
        return digits ? std::string() : "wants a count (0 or more), not " + value;
      },
      "N");
}

// --jobs as given: a whole number, 0 meaning one per processor. Anything
// else is refused in one line of our own, before any log is read.
std::optional<int> JobsValue(const std::string& text) {
  // The length is tested before the conversion: std::stoi would throw on a number too large for an
  // int.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(text);
}

// Any text is accepted at this point. The tools are loaded only after the command line is read, so
// an unknown name cannot be told yet.
void DeclareTool(CLI::App* command, ToolFlag& tool) {
  command
      ->add_option("--tool", tool.name,
                   "Tool: a name, alias or part of one (any case; doviriva list shows them), registered or exported "
                   "function name; a list A,B,... (each walks the log, their messages merged in log order); or "
                   "auto (detected: the tools that together explain the log)")
      ->required();
}

// The walk options, declared once for parse, run and detect. `walks` ends
// the help of --set; `output`, when given, adds the output options before
// --strip-prefix.
void DeclareWalkOptions(CLI::App* command, WalkFlags& walk, const char* walks, OutputFlags* output) {
  // The returned Option is kept because Typed() later asks it whether the option was given.
  walk.source_given =
      command->add_option("--source", walk.source, "Source buffer linked to the output (file text when it exists)");
  walk.other_given = command->add_option("--other", walk.other, "The host's other buffer");
  // One value per --buffer and --set: the logs after them stay logs.
  command->add_option("--buffer", walk.options.buffers, "A further open buffer (repeatable)")->allow_extra_args(false);
  command
      ->add_option("--set", walk.options.settings,
                   std::string("Call setting function NAME before the ") + walks + " (repeatable)")
      ->allow_extra_args(false)
      ->type_name("NAME[=VALUE]");
  walk.exec_dir_given =
      command->add_option("--exec-dir", walk.exec_dir, "Directory of the last build command (default: current)");
  command
      ->add_option("--threads", walk.options.threads,
                   "Threads each walk of a large log may run at once; 1: one (default: the processors, shared "
                   "among the logs walked at once)")
      ->type_name("N")
      ->check(Count());
  command
      ->add_option("--max-log-bytes", walk.max_log_bytes,
                   "The most bytes of a log read, of a file, standard input or a command's output (K, M, G: "
                   "1024, 1024^2, 1024^3; default: half of this machine's memory); past it the whole lines within "
                   "it are walked, then exit 2")
      ->type_name("N")
      ->check([](const std::string& value) {
        return ByteCount(value) ? std::string() : "wants a number of bytes above 0 (K, M or G after it), not " + value;
      });
  // detect passes null here and declares a --format of its own; adding this one as well would make
  // CLI11 throw for a duplicate name.
  if (output) {
    command->add_option("--format", output->format, "Output format")
        ->capture_default_str()
        ->check(CLI::IsMember(Names(kOutputKinds)));
    // No default is captured for the help, because it depends on --format; an empty value carries
    // that through to Typed().
    command->add_option("--paths", output->paths,
                        "File names: as-is, native ('/' separators, relative names resolved against make's "
                        "directories), relative or absolute; json keeps \"file\" as is and adds \"resolved_file\" "
                        "(default: relative for sarif, checkstyle, codeclimate and rdjsonl, else native)")
        ->check(CLI::IsMember(Names(kPathStyles)));
    command->add_option("--fail-on", output->fail_on,
                        "Exit 1 when an error (or a warning or an error) was found; notes never fail")
        ->capture_default_str()
        ->check(CLI::IsMember(Names(kFailOns)));
    command->add_option("--max-warnings", output->max_warnings, "Exit 1 when more than N warnings were found")
        ->type_name("N")
        ->check(Count());
    command->add_option("--max-errors", output->max_errors, "Exit 1 when more than N errors were found")
        ->type_name("N")
        ->check(Count());
    command
        ->add_option("--baseline", output->baseline,
                     "Report only the messages new since FILE, an earlier json or sarif output (matched by kind, "
                     "file and text, not line); counts and gates then apply to the new ones")
        ->type_name("FILE");
    command
        ->add_option("--path-map", output->path_map,
                     "Re-root file names from another machine: a name starting with FROM starts with TO instead "
                     "(TO empty: relative to the current directory); before --paths, longest FROM first "
                     "(repeatable)")
        ->allow_extra_args(false)
        ->type_name("FROM=TO")
        ->check([](const std::string& item) {
          // A throwaway map: each item is tried alone, so the message concerns just that item.
          PathMap map;
          std::string problem;
          return ReadPathMap({item}, &map, &problem) ? std::string() : problem;
        });
  }
  if (output) {
    command
        ->add_option("--github-limit", output->github_limit,
                     "--format github: annotations written at most, of each level (N) or of errors, warnings and "
                     "notes (E,W,N); none: all (default: 10, GitHub's limit a step)")
        ->type_name("N|E,W,N")
        ->check([](const std::string& value) {
          GithubLimit limit;
          return ReadGithubLimit(value, &limit) ? std::string()
                                                : "wants a count or none, or three of them (E,W,N), not " + value;
        });
    command
        ->add_option("--diff", output->diff,
                     "Report only the messages on the lines a unified diff FILE changes (- for standard input; "
                     "see --filter-mode)")
        ->type_name("FILE");
    command
        ->add_option("--diff-base", output->diff_base,
                     "As --diff, with git's diff of the work tree against where it left REF (git diff --merge-base "
                     "REF)")
        ->type_name("REF");
    command
        ->add_option("--filter-mode", output->filter_mode,
                     "With a diff: added (the lines it adds, the default), diff_context (its hunks), file (the files "
                     "it touches) or nofilter")
        ->check(CLI::IsMember(Names(kFilterModes)));
    command
        ->add_option("--summary", output->summary,
                     "Write a Markdown summary (counts per tool and level, the messages) to FILE (default with "
                     "--format github: added to GITHUB_STEP_SUMMARY when it is set)")
        ->type_name("FILE");
    command
        ->add_option("--summary-limit", output->summary_limit,
                     "The summary lists at most N messages, the rest counted (default: all that fit in GitHub's "
                     "1 MiB)")
        ->type_name("N")
        ->check(Count());
  }
  walk.strip_prefix_given =
      command
      ->add_option("--strip-prefix", walk.options.strip_prefix,
                   "Cut the text this RE2 pattern matches at the start of every line (CI timestamps)")
      ->type_name("REGEX")
      // The library compiles it; each log's load cuts it.
      ->check([](const std::string& pattern) {
        // An invalid pattern is refused while the command line is read, before any log is opened.
        // The library's error text is copied into a string at once.
        return dv_check_prefix(pattern.c_str()) == DV_OK ? std::string() : std::string(dv_last_error());
      });
}

}  // namespace

// Returns nothing both after an error and after --help or --version; *exit_code is set in each of
// those cases and left alone on success.
std::optional<Invocation> ReadCommandLine(int argc, char** argv, int* exit_code) {
  CLI::App app{"Walks captured compiler, assembler and linker output message by message.", "doviriva"};
  const std::string exit_codes =
      "Exit codes: 0 walk completed; 1 --fail-on found such a message; 2 usage, input or output error; 3 walk "
      "stopped because the parser made no progress.";
  const std::string examples =
      "Examples:\n"
      "  doviriva parse --tool Gcc build.log          one GNU line per message\n"
      "  make 2>&1 | doviriva parse --tool gcc -       the log on standard input\n"
      "  doviriva parse --tool Gcc --format sarif build.log > build.sarif\n"
      "  doviriva parse --tool Gcc --format github --fail-on error build.log\n"
      "                                               annotations in a GitHub Actions step\n"
      "  doviriva parse --tool Gcc --strip-prefix '\\S+Z ' ci.log\n"
      "                                               CI timestamps cut from every line first\n"
      "  doviriva list                                every tool, with a sample message\n"
      "  doviriva parse --tool my-format --formats ./formats build.log\n"
      "                                               a format of one's own (formats/README.md)\n\n";
  app.footer(examples + exit_codes);
  app.set_version_flag("--version", std::string("doviriva ") + DOVIRIVA_VERSION);
  // Exactly one command must be given. The chain at the end relies on this when it takes parse as
  // the remaining case.
  app.require_subcommand(1);
  // Lets --library and --formats stand after the command's name as well. Subcommands copy this
  // setting when they are created, so it must come before the first add_subcommand.
  app.fallthrough();

  Invocation invocation;
  app.add_option("--library", invocation.library,
                 "Parser library to load (default: " + std::string(kLibraryName) +
                     " next to this program, else the build's)");
  app.add_option("--formats", invocation.formats,
                 "A directory of format files (*.toml) that add tools or replace shipped ones of the same name "
                 "(repeatable; after those of DOVIRIVA_FORMATS, a ':'-separated list)")
      ->allow_extra_args(false)
      ->type_name("DIR");

  // Each command has its own set of structs, so the options of one never show up in another.
  ParseArgs parse_args;
  ToolFlag parse_tool;
  WalkFlags parse_walk;
  OutputFlags parse_output;
  CLI::App* parse = app.add_subcommand("parse", "Walk a log with one tool's parser and print each message");
  parse->footer(examples + exit_codes);
  DeclareTool(parse, parse_tool);
  DeclareWalkOptions(parse, parse_walk, "walk", &parse_output);
  // Kept as text rather than int so that JobsValue words the refusal instead of CLI11's
  // conversion.
  std::string parse_jobs = "0", detect_jobs = "0";
  parse->add_option("--jobs,-j", parse_jobs, "Logs walked at once, each in its own process (default: processors)");
  parse->add_option("log", parse_args.logs, "The logs to walk, each on its own; - for standard input")->required();
  parse->add_flag("--follow", parse_args.follow,
                  "Walk the one LOG as it is written, each message reported when whole, until its writer closes "
                  "it or --follow-timeout");
  // Zero and negative times are refused: a limit of 0 would end the walk as soon as it had begun.
  parse->add_option("--follow-timeout", parse_args.follow_timeout,
                    "With --follow: stop once the log has not grown for this long (default: 10)")
      ->type_name("SECONDS")
      ->check(CLI::PositiveNumber);

  RunArgs run_args;
  ToolFlag run_tool;
  WalkFlags run_walk;
  OutputFlags run_output;
  CLI::App* run = app.add_subcommand("run", "Run a build command, pass its output on, then walk it");
  run->footer("Exit status: the command's own when it failed (128+n when signal n ended it; 127 not found, 126 not "
              "runnable), else as for parse.");
  DeclareTool(run, run_tool);
  DeclareWalkOptions(run, run_walk, "walk", &run_output);
  run->add_option("--cwd", run_args.cwd, "Directory to run the command in (default: current)");
  // After -- CLI11 treats every word as positional, so a flag of the build command such as -j8 is
  // not read as an option of run.
  run->add_option("command", run_args.command, "The command and its arguments, after --")->required();

  DetectArgs detect_args;
  WalkFlags detect_walk;
  CLI::App* detect = app.add_subcommand("detect", "Tell which tool wrote each log: every parser ranked by evidence");
  DeclareWalkOptions(detect, detect_walk, "walks", nullptr);
  std::string detect_format = "text";
  detect->add_option("--format", detect_format, "text, or json: one object per log, the ranking with its evidence")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json"}));
  detect->add_option("--jobs,-j", detect_jobs,
                     "Parsers tried at once, each in its own process (default: processors)");
  detect->add_option("log", detect_args.logs, "The logs; - for standard input")->required();

  ListArgs list_args;
  std::string list_format = "text";
  CLI::App* list = app.add_subcommand(
      "list", "List every tool, parsers then data formats: name, description and a sample message");
  list->add_option("--format", list_format, "text, or json (one object per tool and line)")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json"}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version by throwing too, with exit code 0; every real error has
    // another code.
    if (e.get_exit_code() == 0) {
      // --help, --version: written as any output is, a failed write named.
      std::ostringstream text;
      *exit_code = app.exit(e, text, text);
      // The text goes through stdio, like the rest of standard output, so that
      // FinishStandardOutput can settle the final exit code.
      std::fputs(text.str().c_str(), stdout);
      *exit_code = FinishStandardOutput(*exit_code);
    } else
      *exit_code = Complain(std::string(e.what()) + " (see doviriva --help)", kExitUsage);
    return std::nullopt;
  }
  // Both texts are checked whichever command was given; the one not used still holds "0" and
  // passes.
  for (auto [text, jobs] : {std::pair{&parse_jobs, &parse_args.jobs}, std::pair{&detect_jobs, &detect_args.jobs}}) {
    const std::optional<int> value = JobsValue(*text);
    if (!value) {
      *exit_code = Complain("--jobs " + *text + ": wants a whole number, 0 or more (0: one per processor)", kExitUsage);
      return std::nullopt;
    }
    *jobs = *value;
  }

  // Must run before Typed(), which copies the list into the ToolChoice. Commands not given are
  // skipped, as their name is empty.
  for (auto [command, flag] : {std::pair{parse, &parse_tool}, std::pair{run, &run_tool}}) {
    if (!command->parsed()) continue;
    std::string problem;
    flag->list = ToolList(flag->name, &problem);
    if (!problem.empty()) {
      *exit_code = Complain(problem, kExitUsage);
      return std::nullopt;
    }
  }

  // run has no logs to compare with the diff, so a null pointer stands in and becomes an empty
  // list below.
  for (auto [command, flags, logs] : {std::tuple{parse, &parse_output, &parse_args.logs},
                                      std::tuple{run, &run_output, static_cast<std::vector<std::string>*>(nullptr)}}) {
    if (!command->parsed()) continue;
    const std::string problem = flags->DiffProblem(logs ? *logs : std::vector<std::string>{});
    if (!problem.empty()) {
      *exit_code = Complain(problem, kExitUsage);
      return std::nullopt;
    }
  }

  // Following needs a named file, because its path is what is watched for the writer's close; "-"
  // has none.
  if (parse->parsed() && parse_args.follow && (parse_args.logs.size() != 1 || parse_args.logs[0] == "-")) {
    *exit_code = Complain("--follow: follows one log file (standard input is walked as it comes anyway)", kExitUsage);
    return std::nullopt;
  }

  // Only the chosen command's flags are converted, so the Option pointers and defaults of the
  // others are not touched.
  if (list->parsed()) {
    list_args.json = list_format == "json";
    invocation.command = list_args;
  } else if (run->parsed()) {
    run_args.tool = run_tool.Typed();
    run_args.walk = run_walk.Typed();
    run_args.output = run_output.Typed();
    // The walk needs the path map as well as the output. It is copied from the converted output,
    // so this line must follow the one above and precede the move.
    run_args.walk.path_map = run_args.output.path_map;
    invocation.command = std::move(run_args);
  } else if (detect->parsed()) {
    detect_args.walk = detect_walk.Typed();
    detect_args.json = detect_format == "json";
    invocation.command = std::move(detect_args);
  } else {
    // Only parse is left here. follow, follow_timeout and logs were written straight into
    // parse_args by CLI11, and jobs by the loop above.
    parse_args.tool = parse_tool.Typed();
    parse_args.walk = parse_walk.Typed();
    parse_args.output = parse_output.Typed();
    parse_args.walk.path_map = parse_args.output.path_map;
    invocation.command = std::move(parse_args);
  }
  return invocation;
}

}  // namespace cli
