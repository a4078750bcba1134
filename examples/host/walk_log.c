/* A minimal host: walks a build log with one parser and prints each message
 * in the file:line:column: form, a relative file name joined to the
 * directory make had entered there.  Usage: walk_log TOOL LOG */
#include <doviriva.h>
#include <stdio.h>

struct walk {
  dv_buffer log;
  int count;
};

static int print(const dv_record* r, void* user) {
  struct walk* w = user;
  const char* dir = r->file && r->file[0] != '/' ? dv_directory_at(w->log, r->output_line) : NULL;
  ++w->count;
  printf("%s%s%s:%d:%d: %s: %s\n", dir ? dir : "", dir ? "/" : "", r->file ? r->file : "-", r->line, r->column,
         r->result == 1 ? "warning" : "error", r->message ? r->message : "");
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: walk_log TOOL LOG\n");
    return 2;
  }
  if (dv_open(NULL) != DV_OK) {
    fprintf(stderr, "walk_log: %s\n", dv_last_error());
    return 2;
  }
  struct walk w = {dv_buffer_from_file(argv[2], argv[2], DV_DECODE | DV_SYSTEM), 0};
  if (!w.log || dv_walk(argv[1], w.log, print, &w) != DV_OK) {
    fprintf(stderr, "walk_log: %s\n", dv_last_error());
    return 2;
  }
  fprintf(stderr, "%d messages\n", w.count);
  return 0;
}
