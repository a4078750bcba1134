/*
 * Turns argv into one Invocation in two stages. First the four subcommands are declared to CLI11,
 * which writes option values through references into plain strings and vectors held by
 * ReadCommandLine. Then Typed() turns the flags of the subcommand that was used into enums and
 * optionals, and the result goes into the variant. The flag structs must therefore stay alive, at
 * the same address, until app.parse has returned. The name tables serve both stages: they supply
 * the words an option accepts and the enum value each word stands for.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include "cli/errors.h"
#include "cli/text.h"
#include "host/doviriva.h"

#ifndef DOVIRIVA_VERSION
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

// A row is what makes a format selectable: --format accepts the names listed here and ValueOf maps
// them back. The comparison is exact, so "JSON" is refused.
constexpr Named<Format> kFormats[] = {{"gnu", Format::kGnu},
                                      {"json", Format::kJson},
                                      {"sarif", Format::kSarif},
                                      {"github", Format::kGithub},
                                      {"checkstyle", Format::kCheckstyle}};
constexpr Named<PathStyle> kPathStyles[] = {{"as-is", PathStyle::kAsIs},
                                            {"native", PathStyle::kNative},
                                            {"relative", PathStyle::kRelative},
                                            {"absolute", PathStyle::kAbsolute}};
constexpr Named<FailOn> kFailOns[] = {
    {"never", FailOn::kNever}, {"warning", FailOn::kWarning}, {"error", FailOn::kError}};

// The words for CLI::IsMember, built at the first call and kept. The static exists once per enum
// type and table length, not per table, so a second table with the same E and N would receive the
// first one's words; the three tables here differ in E.
template <typename E, size_t N>
const std::vector<std::string>& Names(const Named<E> (&table)[N]) {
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
  // Typed() does not come here: "gnu" and "never" are rows, an empty paths is tested before the
  // call, and a value from the command line has passed the check.
  return table[0].value;
}

// What CLI11 fills for one command; Typed() once the command line is read.
struct ToolFlag {
  std::string name;
  ToolChoice Typed() const { return {EqualNoCase(name, "auto"), name}; }
};

struct OutputFlags {
  std::string format = "gnu";
  std::string paths;  // "" = the format's own default
  std::string fail_on = "never";
  // The braces fill the first three members of OutputChoice by position, so their order in
  // cli/output.h matters; the others keep their defaults, such as -1 for no limit.
  OutputChoice Typed() const {
    OutputChoice typed{ValueOf(kFormats, format), std::nullopt, ValueOf(kFailOns, fail_on)};
    // Left unset, paths lets PathsOf choose by format: `--format sarif` alone gives relative
    // names, `--format gnu` alone native ones.
    if (!paths.empty()) typed.paths = ValueOf(kPathStyles, paths);
    return typed;
  }
};

struct WalkFlags {
  WalkOptions options;  // --buffer, --set and --strip-prefix land here
  std::string source, other, exec_dir;
  // These handles tell an option given with an empty value from one not given, which the strings
  // alone cannot. They are null until DeclareWalkOptions sets them and point at options the
  // CLI::App owns, so Typed() needs both the declaration and a living app.
  CLI::Option* source_given = nullptr;
  CLI::Option* other_given = nullptr;
  CLI::Option* exec_dir_given = nullptr;
  WalkOptions Typed() const {
    WalkOptions typed = options;
    if (source_given->count()) typed.source = source;
    if (other_given->count()) typed.other = other;
    if (exec_dir_given->count()) typed.exec_dir = exec_dir;
    return typed;
  }
};

// required() binds only when this subcommand is used, so `doviriva list` needs no --tool.
void DeclareTool(CLI::App* command, ToolFlag& tool) {
  command
      ->add_option("--tool", tool.name,
                   "Tool: a name, alias or part of one (any case; doviriva list shows them), registered or exported "
                   "function name, or auto (detected)")
      ->required();
}

// The walk options, declared once for parse, run and detect. `walks` ends
// the help of --set; `output`, when given, adds the output options before
// --strip-prefix.
void DeclareWalkOptions(CLI::App* command, WalkFlags& walk, const char* walks, OutputFlags* output) {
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
  if (output) {
    command->add_option("--format", output->format, "Output format")
        ->capture_default_str()
        ->check(CLI::IsMember(Names(kFormats)));
    command->add_option("--paths", output->paths,
                        "File names: as-is, native ('/' separators, relative names resolved against make's "
                        "directories), relative or absolute; json keeps \"file\" as is and adds \"resolved_file\" "
                        "(default: relative for sarif and checkstyle, else native)")
        ->check(CLI::IsMember(Names(kPathStyles)));
    command->add_option("--fail-on", output->fail_on,
                        "Exit 1 when an error (or a warning or an error) was found; notes never fail")
        ->capture_default_str()
        ->check(CLI::IsMember(Names(kFailOns)));
  }
  command
      ->add_option("--strip-prefix", walk.options.strip_prefix,
                   "Cut the text this RE2 pattern matches at the start of every line (CI timestamps)")
      ->type_name("REGEX")
      // The library compiles it, and keeps it; the walks hand it over again.
      ->check([](const std::string& pattern) {
        // For CLI11 an empty string means the value passed, and other text is the error message.
        // The check runs inside app.parse, so a bad pattern ends as a usage error before main
        // loads the tools.
        return dv_set_strip_prefix(pattern.c_str()) == DV_OK ? std::string() : std::string(dv_last_error());
      });
}

}  // namespace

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
  // Exactly one: a bare `doviriva` is a usage error, and the last else below can take what is left
  // to be parse.
  app.require_subcommand(1);
  // Lets `doviriva parse --library FILE ...` work: an option the subcommand does not know is tried
  // on the app. Subcommands copy this setting when they are created, so it has to come before
  // add_subcommand.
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

  // Each command has its own locals, since all four are declared before it is known which one is
  // used. jobs and logs are bound straight to the args; tool, walk and output pass through the
  // flag structs.
  ParseArgs parse_args;
  ToolFlag parse_tool;
  WalkFlags parse_walk;
  OutputFlags parse_output;
  CLI::App* parse = app.add_subcommand("parse", "Walk a log with one tool's parser and print each message");
  parse->footer(examples + exit_codes);
  DeclareTool(parse, parse_tool);
  DeclareWalkOptions(parse, parse_walk, "walk", &parse_output);
  parse->add_option("--jobs,-j", parse_args.jobs, "Logs walked at once, each in its own process (default: processors)");
  parse->add_option("log", parse_args.logs, "The logs to walk, each on its own; - for standard input")->required();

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
  // After `--` the rest is positional: in `run --tool gcc -- make -j8` the -j8 goes to make
  // instead of being looked up as an option here.
  run->add_option("command", run_args.command, "The command and its arguments, after --")->required();

  DetectArgs detect_args;
  WalkFlags detect_walk;
  CLI::App* detect = app.add_subcommand("detect", "Tell which tool wrote each log: every parser ranked by evidence");
  DeclareWalkOptions(detect, detect_walk, "walks", nullptr);
  detect->add_option("--jobs,-j", detect_args.jobs,
                     "Parsers tried at once, each in its own process (default: processors)");
  detect->add_option("log", detect_args.logs, "The logs; - for standard input")->required();

  ListArgs list_args;
  // Checked against two words of its own, not kFormats: `list --format sarif` is a usage error.
  std::string list_format = "text";
  CLI::App* list = app.add_subcommand(
      "list", "List every tool, parsers then data formats: name, description and a sample message");
  list->add_option("--format", list_format, "text, or json (one object per tool and line)")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json"}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help and --version too, with exit code 0, and app.exit prints their text.
    // Other errors get kExitUsage in place of CLI11's own codes, which do not fit the documented 0
    // to 3.
    if (e.get_exit_code() == 0)
      *exit_code = app.exit(e);  // --help, --version
    else
      *exit_code = Complain(std::string(e.what()) + " (see doviriva --help)", kExitUsage);
    return std::nullopt;
  }

  // Only the used command's flags are converted. A new subcommand needs a branch of its own before
  // the final else, which would otherwise treat it as parse.
  if (list->parsed()) {
    list_args.json = list_format == "json";
    invocation.command = list_args;
  } else if (run->parsed()) {
    run_args.tool = run_tool.Typed();
    run_args.walk = run_walk.Typed();
    run_args.output = run_output.Typed();
    invocation.command = std::move(run_args);
  } else if (detect->parsed()) {
    detect_args.walk = detect_walk.Typed();
    invocation.command = std::move(detect_args);
  } else {
    parse_args.tool = parse_tool.Typed();
    parse_args.walk = parse_walk.Typed();
    parse_args.output = parse_output.Typed();
    invocation.command = std::move(parse_args);
  }
  return invocation;
}

}  // namespace cli
