/* A minimal host: walks a build log with one parser and prints each message
 * in the file:line:column: form.  Usage: walk_log TOOL LOG */
#include <doviriva.h>
#include <stdio.h>

static int print(const dv_record* r, void* user) {
  int* count = user;
  ++*count;
  printf("%s:%d:%d: %s: %s\n", r->file ? r->file : "-", r->line, r->column,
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
  dv_buffer log = dv_buffer_from_file(argv[2], argv[2], DV_DECODE | DV_SYSTEM);
  int count = 0;
  if (!log || dv_walk(argv[1], log, print, &count) != DV_OK) {
    fprintf(stderr, "walk_log: %s\n", dv_last_error());
    return 2;
  }
  fprintf(stderr, "%d messages\n", count);
  return 0;
}
