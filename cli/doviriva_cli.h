/* The command line's commands as a library (libdoviriva_cli.so), for a host
 * that wants exactly what the program gives without starting it: the
 * Python package walks logs and writes reports through it.
 *
 * dvc_call runs `doviriva ARGS...` in this process: the same option reading,
 * walks, detection and output formats as the program, with what the program
 * would write on standard output handed back as a string, and what it would
 * say on standard error as lines. `run` is refused: it starts a command.
 *
 * Threads: one call at a time per process (calls from several threads wait
 * for each other). While a call runs, the C library's `stdout` stream is the
 * call's buffer: what other code of the process prints with stdio then goes
 * there. Several logs in one call, and detection, walk in worker processes
 * forked from the calling thread, as the program does.
 *
 * Ownership: the strings of a dvc_result belong to the caller until
 * dvc_result_free. */
#ifndef DOVIRIVA_CLI_H
#define DOVIRIVA_CLI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dvc_result {
  int code;             /* the exit code the program would give */
  char* output;         /* what it would write on standard output */
  size_t output_length;
  char* notes;          /* its lines for standard error ("doviriva: ..."), each ending in a line feed */
  size_t notes_length;
} dvc_result;

/* Runs the program with `args` (argc of them, without the program's name:
 * global options such as --formats DIR, then the command, its options and
 * its logs). A log named "-" reads `input` (input_length bytes), or nothing
 * when input is NULL. Returns the exit code, also in result->code. */
int dvc_call(int argc, const char* const* args, const char* input, size_t input_length, dvc_result* result);

/* Writes messages in one of the output formats, as parse would have written
 * them: `messages` is JSON Lines as `parse --format json` prints them (the
 * fields tool, result, file, line, column, message, output_line, level,
 * code, text, log and, when given, resolved_file, which then stands for the
 * file), `args` are parse's output options ("--format", "sarif", "--paths",
 * "relative", "--baseline", FILE, "--fail-on", "error", ...). Messages keep
 * their order; a new log begins where `log` changes. Returns the exit code
 * (2 with a note for a line that is not such a message). */
int dvc_write(int argc, const char* const* args, const char* messages, size_t length, dvc_result* result);

void dvc_result_free(dvc_result* result);

#ifdef __cplusplus
}
#endif
#endif
