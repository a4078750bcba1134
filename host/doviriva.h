/* DOVIRIVA host API: load the parser library, put build output into buffers,
 * and walk it message by message with one of the 123 tool parsers or with a
 * data format (a tool described by a format file).
 *
 * Ownership: every string passed in is copied; every string handed out
 * belongs to the library and stays valid until the next call into it that
 * walks or resets. Buffers belong to the library and live until
 * dv_reset() or the end of the process.
 *
 * Threads: the library holds one host state per process (buffers, cursor,
 * message record, parser settings and the state of the few parsers that keep
 * state between calls). Call it from one thread at a time. While a walk is
 * in progress (a dv_walk, or a call of dv_begin or dv_next), the calls that
 * would change that state (dv_walk, dv_begin, dv_next, dv_reset, buffer
 * creation, dv_link_source, dv_set_other, dv_set, dv_set_strip_prefix,
 * dv_add_formats) are refused with DV_E_BUSY, whether they come from the
 * walk's callback or from another thread; dv_reset then does nothing.
 * dv_last_error() tells each thread its own last failure. Independent walks
 * run concurrently in separate processes (the command line's --jobs does
 * that); two threads of one process must not walk at the same time, not even
 * on different buffers. The library's own threads all end before the call
 * that starts them returns: dv_buffer_from_file reads a file of 64 MB or
 * more on up to four; a log of 16 MB or more is loaded (line index, decoding)
 * in up to four parts at once; dv_walk over such a log searches for the
 * parser's message lines ahead of it on up to three helpers, which run while
 * the callback does (the callback itself runs on the calling thread: do not
 * fork from it).
 *
 * Errors: functions returning int give 0 on success and a negative DV_E_*
 * code on failure; dv_last_error() then describes the failure in one line. */
#ifndef DOVIRIVA_H
#define DOVIRIVA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  DV_OK = 0,
  DV_E_LIBRARY = -1,  /* parser library missing or unusable */
  DV_E_UNKNOWN = -2,  /* no such parser, setting or buffer */
  DV_E_INPUT = -3,    /* a file could not be read, or a bad argument */
  DV_E_STALLED = -4,  /* a walk stopped making progress and was ended */
  DV_E_LIMIT = -5,    /* an input past a bound the library keeps: what lay
                         within it was walked and handed out, the rest not */
  DV_E_BUSY = -6      /* a walk is in progress (the call came from its
                         callback or from another thread): refused */
};

typedef uint32_t dv_buffer; /* 0 = none */

/* One message: first as the parser reported it (result, file, line, column,
 * message: hosts rely on these staying as they are), then as a person reads
 * it (level, code, text), worked out once by the library from the tool's own
 * words. */
typedef struct dv_record {
  int result;          /* 1 warning, 2 error */
  const char* file;    /* NULL when the message names no file */
  int32_t line;        /* 0 = none; first line 1 */
  int32_t column;      /* 0 = none; first column 1 */
  const char* message; /* NULL when there is no text */
  int32_t output_line; /* line of the output where the parser stopped */
  const char* level;   /* "error", "warning" or "note"; NULL only when no
                          message was reported (result 0) */
  const char* code;    /* the tool's identifier of the kind of message, as
                          printed, without its brackets ("-Wunused-variable",
                          "C4448", "dcc:1521"); NULL when none */
  const char* text;    /* the message without its severity word, code and the
                          punctuation around them; never NULL ("" when none) */
  const char* tool;    /* base name of the parser that reported it ("Gcc");
                          NULL when none has been called */
  const char* directory; /* the directory `file` is relative to, the same
                          way whichever tool read the log: the directory
                          make's lines (a data format's own directory lines)
                          put in force at output_line; when several entered
                          directories are in force at once (make -j), the
                          innermost that holds the file (dv_set_file_check);
                          else the build directory (dv_set_build_dir); NULL
                          when none */
} dv_record;

/* What a report (a SARIF log, an analyzer's JSON or XML report: a data
 * format with `report`) says of the message a walk hands the callback,
 * beyond the record: the tool that made it (a SARIF run's driver), its
 * version and home page, the rule's id, help text and page, the report's
 * own fingerprints and related locations as JSON text (NULL when the report
 * gives none), and where the message's region ends (0 = not given).
 * dv_finding_current gives it for the record being handed to a dv_walk
 * callback, or for dv_current's after dv_next; NULL when that message is a
 * parser's or a text format's. Valid until the next message. */
typedef struct dv_finding {
  const char* tool;
  const char* tool_version;
  const char* tool_uri;
  const char* rule;
  const char* help;
  const char* help_uri;
  const char* fingerprints;
  const char* partial_fingerprints;
  const char* related;
  int32_t end_line;
  int32_t end_column;
} dv_finding;
const dv_finding* dv_finding_current(void);

/* The report kind (a data format's name) that `text` (the start of a file,
 * `length` bytes) is, told by its shape: a SARIF log's `runs` and `version`,
 * a Checkstyle or JUnit root element, the members of an analyzer's JSON;
 * NULL when it is none. `marks` (may be NULL) gets how many marks of the
 * kind's shape agree (0 for none). */
const char* dv_report_kind(const char* text, size_t length, int* marks);

/* The library's version, "major.minor.patch". */
const char* dv_version(void);

/* Loads the parser library (NULL: the one installed beside the host
 * library) and registers its parsers. Calling it again is a no-op. */
int dv_open(const char* library_path);
/* Drops all buffers and the message record; settings, the strip prefix
 * and parser state stay. Detections stay (their walks here load the sample
 * again). Does nothing during a walk (see Threads). */
void dv_reset(void);
const char* dv_last_error(void);

/* Parsers: number, the i-th base name ("Gcc"), registered function name
 * ("_GccErrorInfo"), the library export that function calls
 * ("_GCCERRORINFO") and set letter ('A'..'D'). Names are NULL past the end. */
int dv_parser_count(void);
const char* dv_parser_name(int index);
const char* dv_parser_function(int index);
const char* dv_parser_export(int index);
char dv_parser_set(int index);
/* The tool a name finds, letter case ignored, in this order: a parser's
 * base name, or its registered ("_GccErrorInfo") or exported
 * ("_GCCERRORINFO") function name; a data format's name; a parser's alias
 * ("clang" for Gcc); a format's alias ("cargo" for Rustc). Gives the
 * parser's base name or the format's name; else NULL (and dv_last_error
 * says which name is unknown). Every function here that takes a tool's name
 * looks it up so. */
const char* dv_find_parser(const char* name);
/* The i-th parser's descriptor, as dv_format_* give a format's: one-line
 * description and sample message ("" for a parser the library knows nothing
 * of), and its n-th alias (NULL past the end). */
const char* dv_parser_description(int index);
const char* dv_parser_sample(int index);
const char* dv_parser_alias(int index, int n);

/* Descriptors: every tool, parser or data format alike, read the same way.
 * Index 0 to dv_tool_count()-1: the parsers in dv_parser_name's order, then
 * the formats in dv_format_name's order (index - dv_parser_count()). The
 * strings live as long as the format strings do (until dv_add_formats). */
enum { DV_TOOL_PARSER = 1, DV_TOOL_FORMAT = 2 };
/* The lists of a descriptor. The evidence lists say what only the tool
 * prints, weighed by detection (dv_detect): DV_CODES the shapes of its
 * message codes ('9' stands for a run of digits: "E9" for E0308), DV_NAMES
 * program names and banners as printed, DV_WORDS phrases no other tool
 * prints, DV_FILES its source files (".rs", any case, or whole names:
 * "Dockerfile"). A format gives them in its file's [evidence] table. */
enum { DV_ALIASES = 0, DV_CODES = 1, DV_NAMES = 2, DV_WORDS = 3, DV_FILES = 4 };
int dv_tool_count(void);
/* DV_TOOL_PARSER or DV_TOOL_FORMAT; 0 past the end. */
int dv_tool_kind(int index);
const char* dv_tool_name(int index);
const char* dv_tool_description(int index);
const char* dv_tool_sample(int index);
/* The file a format was read from; NULL for a parser. */
const char* dv_tool_file(int index);
/* The n-th item of a list (DV_ALIASES ... DV_FILES); NULL past its end. */
const char* dv_tool_item(int index, int list, int n);
/* The index of the tool dv_find_parser finds by that name; -1 for none. */
int dv_tool_index(const char* name);

/* Buffers. Text is bytes; CR before LF is dropped; a final LF ends the last
 * line. Buffers are listed in creation order. Flags: */
enum {
  DV_DECODE = 1, /* a captured log: drop a byte-order mark, decode UTF-16
                    (with a byte-order mark) to UTF-8, remove terminal
                    escape sequences (colours, cursor moves), read NUL
                    bytes as '?' (parsers read lines as C strings), then
                    cut the prefix dv_set_strip_prefix names and the
                    prefixes of build drivers (ant's «    [javac] »,
                    MSBuild's «1>») */
  DV_SYSTEM = 2, /* a system buffer (the output), skipped by name searches */
  DV_CUT_CI = 4  /* with DV_DECODE, when the load cuts no other prefix: cut
                    the timestamp of a CI system (GitHub Actions, GitLab,
                    Jenkins) that nearly every line (all but one in twenty)
                    of the log's sample carries (the sample dv_detection_*
                    take: its first 2000 and last 500 lines);
                    dv_buffer_ci_cut says what was cut */
};
dv_buffer dv_buffer_from_text(const char* name, const char* text, size_t length, int flags);
/* 0 when the file cannot be read (dv_last_error says why). */
dv_buffer dv_buffer_from_file(const char* name, const char* path, int flags);
/* The buffer's text as the parsers see it (CR before LF dropped, no final
 * LF), valid while the buffer lives; NULL for an unknown buffer. */
const char* dv_buffer_text(dv_buffer buffer, size_t* length);
/* How many NUL bytes DV_DECODE read as '?', and the line of the first. */
size_t dv_buffer_nuls(dv_buffer buffer, size_t* first_line);
/* Captured logs (DV_DECODE) lose, at the start of every line, the text this
 * RE2 pattern matches there (CI timestamps, say) before the parsers see it.
 * NULL or "" cuts nothing (the default). DV_E_INPUT when the pattern does not
 * compile; the pattern before it stays then. */
int dv_set_strip_prefix(const char* pattern);
/* Loads as dv_buffer_from_text and dv_buffer_from_file do, with a strip
 * prefix of this load's own: the RE2 pattern cut from the start of every
 * line of a DV_DECODE log ("" cuts nothing; NULL takes the one
 * dv_set_strip_prefix set). 0, with DV_E_INPUT, when it does not compile. */
dv_buffer dv_buffer_from_text_cut(const char* name, const char* text, size_t length, int flags,
                                  const char* strip_prefix);
dv_buffer dv_buffer_from_file_cut(const char* name, const char* path, int flags, const char* strip_prefix);
/* The CI system whose timestamp DV_CUT_CI cut from a buffer ("GitHub
 * Actions"), with how many of the sample's non-empty lines carried it of how
 * many; NULL when nothing was cut. */
const char* dv_buffer_ci_cut(dv_buffer buffer, int* lines_cut, int* lines);
/* DV_OK when the pattern compiles as a strip prefix (NULL and "" do); else
 * DV_E_INPUT, and dv_last_error says why. */
int dv_check_prefix(const char* pattern);
/* When most non-empty lines of the text start with a timestamp-like prefix
 * ("12:34:56 ", "[2024-01-02 03:04:05,123] ", a CI system's): the RE2
 * pattern that cuts it, valid until the next call; else NULL. *timestamped
 * and *lines (either may be NULL) count the lines with one and the
 * non-empty lines. */
const char* dv_timestamp_pattern(const char* text, size_t length, int* timestamped, int* lines);
/* The text DV_DECODE makes of a log's bytes, the prefix cut, with its line
 * ends as they were: for a host that shows or weighs the log itself. Valid
 * until the next dv_decode. */
const char* dv_decode(const char* bytes, size_t length, size_t* decoded_length);
/* The directory make's "Entering directory" and "Leaving directory" lines
 * put in force at a line of an output buffer (first line 1): the directory
 * the relative file names of a message there are relative to. NULL when
 * none is, or for an unknown buffer. Worked out from the buffer's text once,
 * at the first question; a log that never mentions a directory costs one
 * scan. */
const char* dv_directory_at(dv_buffer output, int32_t output_line);
/* Every directory make has entered and not yet left at that line, one at a
 * time: index 0 the innermost, NULL past the last (or for an unknown
 * buffer). A "Leaving directory" line takes the directory it names off, not
 * merely the innermost: with make -j the sub-makes of several directories
 * run at once, their lines interleaved, and a relative name may belong to
 * any of them (a host looks for the file in each). */
const char* dv_directory_stack_at(dv_buffer output, int32_t output_line, int32_t index);
int dv_link_source(dv_buffer output, dv_buffer source);
int dv_set_other(dv_buffer other);

/* Directories: the host's current directory (where relative names are
 * looked up) and the directory the build command ran in. */
void dv_set_current_dir(const char* dir);
void dv_set_build_dir(const char* dir);
/* How the library asks whether directory `dir` holds the relative file name
 * `file` when it chooses among several directories in force (a record's
 * directory): nonzero for yes. NULL (the default): the file is looked up in
 * the file system, never opened. Each pair is asked once per walk. */
typedef int (*dv_file_check)(const char* dir, const char* file, void* user);
void dv_set_file_check(dv_file_check check, void* user);

/* Setting functions: number and names ("RealiaSetCopybookExt", ...). */
int dv_setting_count(void);
const char* dv_setting_name(int index);
/* Calls a setting function (name in any letter case) with one argument, or
 * none when value is NULL. */
int dv_set(const char* setting, const char* value);
/* 1 when the name finds a tool (as dv_find_parser looks it up) that the
 * library can walk with: a parser it exports, or a format. */
int dv_parser_available(const char* name);

/* Data formats: tools described by a format file (TOML) instead of a parser
 * of the library. The shipped formats are found at the first call that needs
 * them (installed beside the library, or in the source tree of a build);
 * dv_add_formats adds more. Every function that takes a parser name also
 * takes a format's name or alias (case ignored): parsers are looked up
 * first, then the formats. Strings handed out stay valid until the next
 * dv_add_formats. Count, then the i-th format's name, one-line description,
 * sample message (one message of the tool, as printed), the file it was read
 * from, and its n-th alias (NULL past the end). */
int dv_format_count(void);
const char* dv_format_name(int index);
const char* dv_format_description(int index);
const char* dv_format_sample(int index);
const char* dv_format_file(int index);
const char* dv_format_alias(int index, int n);
// The n-th tool (0-based) the format hands its compilers' lines to, or
// NULL past the last ("Gcc" for Ninja).
const char* dv_format_delegate(int index, int n);
/* 1 when the i-th format is a report kind (it reads a JSON or XML report,
 * not lines of text), else 0. */
int dv_format_is_report(int index);
/* Adds every *.toml file of a directory (not its subdirectories), in name
 * order; a format with the name of one held already (case ignored) replaces
 * it, and a note says so. DV_E_INPUT when the directory cannot be read or a
 * file is refused: dv_last_error gives the first refused file as
 * "file:line:column: reason"; the other files are added all the same. */
int dv_add_formats(const char* dir);
/* The notes of format loading since the library was opened, oldest first
 * (a format replacing another, a format named like a parser); NULL past the
 * end. */
const char* dv_format_note(int index);

/* Step by step: dv_begin puts the cursor at the start of output; each
 * dv_next calls the parser once and stores its result (0 = no further
 * message) in *result; dv_current gives the record after a result of 1/2,
 * that result included (0 before the first call of a walk).
 * A walk begins from the parser state of a fresh process: what a parser
 * kept from an earlier walk (a line half reported, a list in progress) is
 * gone, while the settings (dv_set) stay as set.
 * Until the walk ends (a result of 0, an error, dv_begin or dv_reset),
 * parsers that look source files up by name see each directory as it was
 * the first time the walk looked there. */
int dv_begin(dv_buffer output);
int dv_next(const char* parser, int* result);
void dv_current(dv_record* record);

/* A whole walk: calls the parser until it returns 0 and hands every message
 * to callback (return nonzero from it to stop early). A walk that reports
 * the same message at the same place four times in a row, or more messages
 * than the output could hold, is ended with DV_E_STALLED.
 * The parsers see offsets and lines through the editor's 32-bit interface:
 * of an output longer than 2147483647 bytes (2 GiB) they walk the whole
 * lines within that bound, and the walk (or the dv_next that finds no
 * further message) then ends with DV_E_LIMIT, dv_last_error() saying where
 * it stopped. Data formats walk outputs of any length.
 * A data format reads the output's lines itself, and its record says: result
 * 2 for an error, 1 for a warning or a note; file relative to the directory
 * the format's directory lines (make's Entering/Leaving) put in force, NULL
 * when the message names none; message the message's lines as printed;
 * output_line the line the message starts on; level, code and text as the format
 * read them; tool the format's name. dv_next and dv_current walk a format
 * step by step the same way; its first step after dv_begin or after a step
 * of another tool starts at the output's start. */
typedef int (*dv_callback)(const dv_record* record, void* user);
int dv_walk(const char* parser, dv_buffer output, dv_callback callback, void* user);

/* The bounds of a log: the most bytes dv_buffer_from_file reads of a file
 * (0, the default: half of the machine's memory), and the most bytes of an
 * output the parsers walk (0, the default, and anything larger: 2147483647).
 * An input past either is walked as far as the bound, and the walk ends with
 * DV_E_LIMIT. A host lowers them to keep a walk's memory within its own
 * budget; they apply to buffers made from then on. */
void dv_set_bounds(size_t log_bytes, size_t parser_bytes);

/* The most bytes of a log in force (dv_set_bounds, else half of the
 * machine's memory): a host that reads a stream (a pipe, a command's
 * output) keeps no more of it than this, as dv_buffer_from_file does. */
size_t dv_log_bound(void);

/* Detection: which tool wrote a log. Every candidate tool walks a sample of
 * the log (its first 2000 lines, at most 256 KB, and when it goes on its
 * last 500, at most 64 KB; a UTF-16 log its first 256 KB) and is weighed by
 * the evidence of its messages there and its descriptor's (DV_CODES ...
 * DV_FILES); the ranking, best first, says how sure it is and which set of
 * tools together explains the log. A detection holds one log's; it keeps no
 * state in the library and lives until dv_detection_free.
 *
 * In one call, on a loaded buffer (its text sampled again as a captured
 * log): dv_detect walks every tool in this process, one after the other,
 * and ranks them; NULL for an unknown buffer. What the parsers show the user
 * goes where a walk's does (dv_set("Asm80Debug", "0") quiets the one that
 * traces by default), and their state between calls carries over from one
 * walk to the next as in any two walks of one process. Step by step, for a host that
 * walks the candidates itself (the command line walks each in a process of
 * its own, so that each starts from fresh parser state and a hanging one
 * can be stopped): make a detection of a file (only the sampled parts are
 * read; NULL, with dv_last_error "path: reason", when it cannot be read), of
 * bytes in memory or of a buffer; choose the strip prefix (dv_detection_cut:
 * NULL, the default, cuts a CI timestamp nearly every line carries, as
 * DV_CUT_CI does; "" nothing; else that RE2 pattern); walk each candidate
 * over dv_detection_sample's bytes, loaded with DV_DECODE and
 * dv_detection_prefix as its strip prefix, and hand its records to
 * dv_detection_add, or let dv_detection_walk (one tool) and
 * dv_detection_walk_all (every tool not added yet) walk here; then
 * dv_detection_rank. Equal scores rank Gcc first, then in the order added. */
typedef struct dv_detection dv_detection;
dv_detection* dv_detect(dv_buffer log);
dv_detection* dv_detection_of_file(const char* path);
dv_detection* dv_detection_of_text(const char* bytes, size_t length);
dv_detection* dv_detection_of_buffer(dv_buffer buffer);
void dv_detection_free(dv_detection* detection);
int dv_detection_cut(dv_detection* detection, const char* strip_prefix);
/* The sample's bytes, as read (not decoded); whether it is the whole log,
 * and whether it was sampled by bytes (a UTF-16 log). */
const char* dv_detection_sample(const dv_detection* detection, size_t* length);
int dv_detection_whole(const dv_detection* detection);
int dv_detection_utf16(const dv_detection* detection);
/* The strip prefix the candidates' loads cut ("" none), and the sample as
 * they see it (decoded, prefixes cut). */
const char* dv_detection_prefix(dv_detection* detection);
const char* dv_detection_seen(dv_detection* detection, size_t* length);
/* The report kind the sample is, told by its shape (dv_report_kind): such a
 * log is ranked by that alone, with no walks of parsers; its candidate's
 * counts are the findings the kind's reader finds in the sample. NULL for
 * a text log. */
const char* dv_detection_report(dv_detection* detection);
/* The CI system whose timestamp is cut, and on how many of how many
 * non-empty lines of the sample; NULL when none is. */
const char* dv_detection_ci_cut(dv_detection* detection, int* lines_cut, int* lines);
/* A candidate's walk: the tool's name and the records it gave, in order
 * (copied); `how` 0, or DV_WALK_STALLED when the walk ended with
 * DV_E_STALLED, DV_WALK_FAILED when it could not run or ended abnormally
 * (it then scores 0). */
enum { DV_WALK_STALLED = 1, DV_WALK_FAILED = 2 };
int dv_detection_add(dv_detection* detection, const char* tool, const dv_record* records, size_t count, int how);
int dv_detection_walk(dv_detection* detection, const char* tool);
int dv_detection_walk_all(dv_detection* detection);
int dv_detection_rank(dv_detection* detection);
/* The ranking, after dv_detection_rank: every candidate added, best first.
 * A score is evidence in points (hundredths added up: see the README);
 * lines and share count the sample's non-empty lines that messages stand
 * on. */
typedef struct dv_candidate {
  const char* tool;
  double score;      /* 0: no evidence */
  int32_t messages;  /* reports */
  int32_t located;   /* reports with a file and a line */
  int32_t plausible; /* located reports whose file looks like a file name */
  int32_t lines;     /* distinct sample lines that reports stand on */
  int32_t sample_lines; /* the sample's non-empty lines */
  int32_t stalled, failed;
  int32_t same_as_best; /* reported exactly what the best did */
  int32_t own;          /* its own code shape or name is in the sample */
  int32_t located_lines; /* located reports with a plausible name, by line and place */
  int32_t in_set;       /* one of the tool set that explains the log */
  int32_t set_lines;    /* the sample lines it explains that tools before it in the set do not */
} dv_candidate;
int dv_detection_count(const dv_detection* detection);
int dv_detection_candidate(const dv_detection* detection, int rank, dv_candidate* candidate);
/* The verdict: DV_NOT_RECOGNISED when no candidate found evidence (or
 * before ranking); DV_CERTAIN when the best has evidence of its own and the
 * next is well behind; DV_UNSURE when the next ones are close or report the
 * same messages: dv_detection_apart names them (n from 0; NULL past the
 * end), dv_detection_telling says for each ("Gcc: a code like E1234") a
 * line that would tell them apart; else DV_LIKELY. */
enum { DV_NOT_RECOGNISED = -1, DV_CERTAIN = 0, DV_LIKELY = 1, DV_UNSURE = 2 };
int dv_detection_verdict(const dv_detection* detection);
const char* dv_detection_apart(const dv_detection* detection, int n);
const char* dv_detection_telling(const dv_detection* detection, int n);
/* The n-th tool of the set (from 0): its rank; -1 past the end. The best
 * comes first; each further one explains message lines the ones before do
 * not. Empty when no tool was recognised. */
int dv_detection_set(const dv_detection* detection, int n);

/* 1 when a message's file name looks like one as tools print them: no
 * blanks or quotes, a last part with an extension of one to six letters or
 * digits (".c", ".swift") or a build file's name ("Dockerfile", "BUILD"),
 * or standard input ("<stdin>"); 0 otherwise (detection weighs it). */
int dv_looks_like_file(const char* name);

/* The most threads a call may run at once, the caller's among them: 1
 * keeps every call on the calling thread; 0 (the default) allows one per
 * processor. */
void dv_set_threads(int threads);

/* The structured message apart from the walk, for a host that works it out
 * on a thread of its own while the walk goes on. After dv_defer_structure(1)
 * a parser's record from dv_walk and dv_current has level, code and text
 * NULL (a data format's keeps its own); dv_structure gives them from the
 * record's tool, result and message and the text of its output line
 * (dv_line_text of output_line), exactly as the record would have. Off by
 * default and after dv_reset. */
void dv_defer_structure(int on);

/* The text of line `line` (first line 1) of a buffer, without its line feed,
 * its length in *length; NULL past the last line or for no such buffer.
 * It stays valid while the buffer lives (a buffer's text never changes). */
const char* dv_line_text(dv_buffer buffer, int32_t line, size_t* length);

/* The room for dv_structure's answers: one per thread that calls it. */
typedef struct dv_structured dv_structured;
dv_structured* dv_structured_new(void);
void dv_structured_free(dv_structured* room);

/* Level ("error", "warning", "note"; NULL for result 0), code (NULL when
 * none) and text of the message `message` (NULL: none) that the parser of
 * `tool` (the record's tool) reported with `result`, `line` (line_length
 * bytes) its output line. The strings live in `room` until its next use.
 * Reads nothing a walk changes: any thread may call it at any time, with a
 * room of its own. */
void dv_structure(dv_structured* room, const char* tool, int result, const char* message, const char* line,
                  size_t line_length, const char** level, const char** code, const char** text);

#ifdef __cplusplus
}
#endif
#endif
