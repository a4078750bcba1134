/* A minimal host: walks a build log with one parser and prints each message
 * in the file:line:column: form, a relative file name joined to the
 * directory make had entered there. With TOOL "auto" the library detects
 * the tool first.  Usage: walk_log TOOL|auto LOG */
#include <doviriva.h>
#include <stdio.h>
#include <string.h>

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
    fprintf(stderr, "usage: walk_log TOOL|auto LOG\n");
    return 2;
  }
  if (dv_open(NULL) != DV_OK) {
    fprintf(stderr, "walk_log: %s\n", dv_last_error());
    return 2;
  }
  struct walk w = {dv_buffer_from_file(argv[2], argv[2], DV_DECODE | DV_SYSTEM), 0};
  const char* tool = argv[1];
  if (w.log && strcmp(tool, "auto") == 0) {
    dv_set("Asm80Debug", "0"); /* the assembler's debug trace, shown by every walk of it, stays quiet */
    dv_detection* d = dv_detect(w.log);
    dv_candidate best;
    if (!d || dv_detection_verdict(d) == DV_NOT_RECOGNISED || dv_detection_candidate(d, 0, &best) != DV_OK) {
      fprintf(stderr, "walk_log: no tool recognised in %s\n", argv[2]);
      dv_detection_free(d);
      return 1;
    }
    static const char* const verdicts[] = {"certain", "likely", "unsure"};
    tool = dv_find_parser(best.tool); /* a string of the library's, valid after the detection is freed */
    fprintf(stderr, "detected %s (%s, score %.1f)\n", tool, verdicts[dv_detection_verdict(d)], best.score);
    dv_detection_free(d);
  }
  if (!w.log || dv_walk(tool, w.log, print, &w) != DV_OK) {
    fprintf(stderr, "walk_log: %s\n", dv_last_error());
    return 2;
  }
  fprintf(stderr, "%d messages\n", w.count);
  return 0;
}
