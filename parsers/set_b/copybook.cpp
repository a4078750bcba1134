// RealiaCobol: diagnostics in a COBOL listing, one per line. A diagnostic
// between a "START COPY" line and its "RESUME SOURCE" line concerns the
// copybook, whose file name is the name on the START COPY line with the
// copybook extension. The complete path of the copybook reported last is
// remembered: when the source buffer later carries it, the host's other
// buffer is deleted before the source buffer name is taken.
#include <cstring>

#include "parsers/state.h"
#include "parsers/steps.h"

namespace {

constexpr size_t kPathSize = 1024;

char* CopybookExt = nullptr;             // with its leading dot; ".CBL" by default
char LastCopybookPath[kPathSize] = "";   // empty until a copybook is reported

DOVIRIVA_STATE(&CopybookExt);

void ResetCopybookState() { LastCopybookPath[0] = '\0'; }
DOVIRIVA_STATE_RESET(ResetCopybookState);

void ResetCopybookExt() {
  FreeString(CopybookExt);
  CopybookExt = nullptr;
}
DOVIRIVA_SETTING_RESET(ResetCopybookExt);

// Remembers the path of the copybook just reported. A path that does not
// fit the field is not stored in part: the field is emptied, so that no
// other file's name is ever compared with a cut one.
void RememberCopybook(const char* path) {
  size_t n = path ? std::strlen(path) : 0;
  if (n == 0 || n >= kPathSize) {
    LastCopybookPath[0] = '\0';
    return;
  }
  std::memcpy(LastCopybookPath, path, n + 1);
}

// The copybook file name: the name as the listing writes it, its extension
// (a '.' in the file name part, not in a directory) replaced by
// CopybookExt. A host string.
char* CopybookFileName(char* name) {
  char* base = name;
  for (char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  if (char* dot = std::strrchr(base, '.')) *dot = '\0';
  return AppendString(DupString(name), CopybookExt);
}

// The copybook check, cursor at the start of the diagnostic line: when the
// nearest START COPY line above is closed by a RESUME SOURCE line only below
// the diagnostic, report the copybook's file. The cursor is back on the
// diagnostic line afterwards, whatever the outcome.
void CopybookCheck(steps::Call& c) {
  PushPosition();
  if (!SearchBuffer("^[ \t]*START COPY[ \t]*\\([ \t]*[0-9]+\\)[ \t]*\\c[^ \t]", steps::kBackwardRegexNoCase,
                    nullptr)) {
    PopPosition();
    return;
  }
  char* name = c.Keep(GetLineText(steps::kMaxLine));
  if (!name) {
    PopPosition();
    return;
  }
  TRIM(name, " \t");
  if (!SearchBuffer("^[ \t]*RESUME SOURCE", steps::kForwardRegexNoCase, nullptr)) {
    PopPosition();
    c.Release(name);
    return;
  }
  int32_t diagnostic = GetSavedPositionId();
  PushPosition();
  int32_t resume = GetSavedPositionId();
  if (CompareSavedPositions(diagnostic, resume) < 0) {
    char* file = c.Keep(CopybookFileName(name));
    ERRORSRCFILE(file);
    char* path = c.Keep(QualifyPath(file));
    RememberCopybook(path);
  }
  DropPosition(1);
  PopPosition();
  c.Release(name);
}

}  // namespace

extern "C" int16_t REALIASETCOPYBOOKEXT(const char* extension) {
  if (!extension || !*extension) return 0;
  FreeString(CopybookExt);
  // An extension set without its dot gets one: names end in ".COB", never
  // in "COB" glued to the name.
  CopybookExt = extension[0] == '.' ? DupString(extension) : AppendString(DupString("."), extension);
  return CopybookExt && *CopybookExt ? 1 : 0;
}

// «   12 (  45) E  message»: a number, the line number in parentheses, an
// optional number, the severity letter (I, W, C give warnings; E, S errors)
// and the message.
DOVIRIVA_PARSER(RealiaCobolErrorInfo, "_REALIACOBOLERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  if (!CopybookExt) CopybookExt = DupString(".CBL");

  char* source = c.Keep(GETSOURCEBUFFERNAME());
  if (source && LastCopybookPath[0] && std::strcmp(source, LastCopybookPath) == 0) {
    DELOTHERBUFFER();
    c.Release(source);
    source = c.Keep(GETSOURCEBUFFERNAME());
  }
  ERRORSRCFILE(source);
  c.Release(source);

  char* text = steps::OpenMessage(
      c, steps::Clear::kNothing, "^[ \t]*[0-9]+[ \t]*\\([ \t]*[0-9]+\\)[ \t]*[0-9]*[ \t]*[IWCES][ \t]+[^ \t]");
  if (!text) return c.result;

  char* open = std::strchr(text, '(');
  if (!open) return steps::StandardExit(c);
  ERRORLINE(steps::ParseLong(open + 1));
  char* close = std::strchr(open, ')');
  if (!close) return steps::StandardExit(c);
  char* p = close + 1;
  while (steps::IsDigit(*p) || steps::IsBlank(static_cast<unsigned char>(*p))) ++p;
  if (*p) {
    c.result = (*p == 'E' || *p == 'S') ? 2 : 1;
    ERRORMSGLINE(steps::SkipBlanks(p + 1));
  }
  CopybookCheck(c);
  return steps::StandardExit(c);
}
