// Parsers that go beyond the message line: Lod180 keeps its module list
// between calls, 4GL and ByteCraftMPC look the source line up in another
// buffer, DiabLink and SofttoolsLink turn a module name into a source path,
// and KeilC51 hands the whole job to another parser.
#include <cstring>

#include "parsers/set_c/file_lookup.h"
#include "parsers/state.h"
#include "parsers/forms.h"
#include "parsers/steps.h"

namespace {

// --- Lod180 state ----------------------------------------------------------------
char* g_lod_ext = nullptr;            // put after the dot of every reported file
char* g_lod_saved_message = nullptr;  // message of the ERROR line being listed
int16_t g_lod_module_count = 0;       // module lines reported; 0 = no list in progress

void ResetLod() {
  FreeString(g_lod_saved_message);
  g_lod_saved_message = nullptr;
  g_lod_module_count = 0;
}

void ResetLodExt() {
  FreeString(g_lod_ext);
  g_lod_ext = nullptr;
}

constexpr const char* kLodErrorLine = "^ERROR:?[ \t]+\\([0-9]+\\)";

// A module line starts with a letter, a digit or '_'; an ERROR line is never
// one (it ends the list and is found as the next message).
bool IsLodModuleLine(const char* line) {
  char first = line[0];
  if (!(steps::IsLetter(first) || steps::IsDigit(first) || first == '_')) return false;
  return MatchString(kLodErrorLine, line, steps::kForwardRegex, nullptr) <= 0;
}

}  // namespace

DOVIRIVA_STATE(&g_lod_ext);
DOVIRIVA_STATE(&g_lod_saved_message);
DOVIRIVA_STATE_RESET(ResetLod);
DOVIRIVA_SETTING_RESET(ResetLodExt);

extern "C" int16_t LODSETEXT(const char* extension) {
  // A macro call without an argument sets the empty extension.
  if (ArgCount() == 0 && !extension) extension = "";
  if (!extension) return 0;
  if (*extension == '.') ++extension;
  FreeString(g_lod_ext);
  g_lod_ext = DupString(extension);
  return 1;
}

// «ERROR (104) Undefined symbol» and, three lines below, one module line per
// module that uses it («name  file ...»); each module line is one message.
DOVIRIVA_PARSER(Lod180ErrorInfo, "_LOD180ERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  char* line = nullptr;

  auto finish = [&c, &line]() {
    GotoLineEnd();
    c.Release(line);
    if (c.result == 0) g_lod_module_count = 0;
    return c.result;
  };

  bool module = false;
  if (g_lod_module_count != 0) {
    // When the last module line is the buffer's last line the list ends there.
    if (LineDown(1)) {
      GotoLineStart();
      line = steps::ReadRest(c);
      if (!line) return finish();
      module = IsLodModuleLine(line);
    }
  }

  if (!module) {
    if (!steps::FindMessage(kLodErrorLine)) return finish();
    c.Release(line);
    line = steps::ReadRest(c);
    if (!line) return finish();
    steps::Tokens cut(c, line);
    cut.Skip(" \t:()");  // ERROR
    cut.Skip(" \t:()");  // the message number
    const char* rest = cut.rest ? cut.rest : "";
    ERRORMSGLINE(rest);
    FreeString(g_lod_saved_message);
    g_lod_saved_message = DupString(rest);

    if (!LineDown(3)) return finish();
    GotoLineStart();
    c.Release(line);
    line = steps::ReadRest(c);
    if (!line) return finish();
    if (MatchString(kLodErrorLine, line, steps::kForwardRegex, nullptr) > 0) {
      // The next ERROR line already: this one lists no module. The cursor
      // stays at its start, where the next search finds it.
      g_lod_module_count = 0;
      return c.result;
    }
    if (!IsLodModuleLine(line)) return finish();
  }

  ++g_lod_module_count;
  c.result = 2;
  steps::Tokens cut(c, line);
  char* message = DupString(g_lod_saved_message);
  if (const char* name = cut.Next(" \t")) {
    message = AppendString(message, " ");
    message = AppendString(message, name);
  }
  c.Keep(message);
  ERRORMSGLINE(message);
  if (const char* base = cut.Next(" \t")) {
    char* file = c.Keep(AppendString(AppendString(DupString(base), "."), g_lod_ext ? g_lod_ext : "src"));
    ERRORSRCFILE(file);
  } else {
    ERRORSRCFILE(nullptr);  // the line names no file
  }
  return finish();
}

namespace {

// One cleaning step of the 4GL block: replaces the owned text by the
// operation's result.
char* Rewrite(steps::Call& c, char* text, char* (*op)(const char*, const char*, const char*, int32_t),
              const char* pattern, const char* replacement) {
  char* out = c.Keep(op(pattern, replacement, text, 0));
  c.Release(text);
  return out;
}

// The line number of the source line printed above the 4GL block that
// starts at the cursor: that line is searched as plain text in the other
// buffer. 0 when there is no such line, no other buffer, or no hit.
int32_t SourceLineAboveBlock(steps::Call& c) {
  PushPosition();
  bool above = false;
  while (LineUp(1)) {
    GotoLineStart();
    if (GetChar() != '|') {
      above = true;
      break;
    }
  }
  // At the top of the buffer the block has no line above it.
  char* source = above ? steps::ReadRest(c) : nullptr;
  PopPosition();
  // An empty line would match at the start of any buffer.
  if (!source || !*source) return 0;

  int32_t line = 0;
  BufferHandle other = GetOtherBuffer(0);
  if (other) {
    BufferHandle previous = SetCurrentBuffer(other);
    PushPosition();
    SetOffset(0);
    if (SearchBuffer(source, steps::kForwardText, nullptr)) line = GetLine();
    PopPosition();
    SetCurrentBuffer(previous);
  }
  c.Release(source);
  return line;
}

}  // namespace

// A block of lines that start with '|', reported as one message. An error
// number (a digit after '-') instead of a line number sends the parser to
// the other buffer for the source line printed above the block.
DOVIRIVA_PARSER(P4GLErrorInfo, "_4GLERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  int32_t line = 0;
  if (!steps::FindMessage("^\\|[^_]", steps::kForwardRegex)) return steps::NotFoundExit(c);
  c.result = 2;

  // The block ends before the next line that does not start with '|' (an
  // empty line included), or at the buffer end.
  PushPosition();  // line A
  if (!SearchBuffer("^([^|]|$)", steps::kForwardRegex, nullptr)) GotoBufferEnd();
  // The mark runs from its anchor to the cursor: anchored at the block's
  // end, it is taken once the cursor is back at the start of line A.
  BeginMark(3);
  SetMarkMode(1);
  PopPosition();
  char* text = c.Keep(GetMarkedText(0, 0));
  if (!text) text = c.Keep(DupString(""));

  text = Rewrite(c, text, ReplaceAll, "\n?\\|", "");  // every '|' with the line feed before it
  text = Rewrite(c, text, ReplaceAll, "\n", "");      // the remaining line feeds
  text = Rewrite(c, text, ReplaceFirst, " +", "");    // the first run of blanks
  text = Rewrite(c, text, ReplaceAll, "\t", " ");
  steps::FileFromSourceBuffer();
  ERRORMSGLINE(text);

  char* digit = text;
  while (*digit && !steps::IsDigit(*digit)) ++digit;
  if (*digit) {
    if (digit > text && digit[-1] == '-')
      line = SourceLineAboveBlock(c);
    else
      line = steps::ParseLong(digit);
  }
  ERRORLINE(line);
  return steps::StandardExit(c);
}

// «Error text» under a caret line, under the source text line: the caret
// gives the column, the source text found in the source buffer the line.
DOVIRIVA_PARSER(ByteCraftMPCErrorInfo, "_BYTECRAFTMPCERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  PushPosition();
  if (!steps::FindMessage("^(Error|Warning) \\c", steps::kForwardRegexNoCase)) {
    PopPosition();
    GotoLineEnd();
    return 0;
  }
  char* message = steps::ReadRest(c);
  if (!message) {
    PopPosition();
    GotoLineEnd();
    return 0;
  }
  char* whole = steps::ReadWholeLine(c);
  c.result = whole && steps::StartsWithNoCase(whole, "Error") ? 2 : 1;
  c.Release(whole);
  ERRORMSGLINE(message);
  c.Release(message);
  DropPosition(1);

  PushPosition();  // the message line
  auto finish = [&c]() {
    PopPosition();
    GotoLineEnd();
    return c.result;
  };
  // The caret must stand on the line right above the message.
  if (!LineUp(1)) return finish();
  GotoLineStart();
  int32_t caret_line = GetLine();
  if (!SearchBuffer(".*\\c\\^", steps::kForwardRegex, nullptr) || GetLine() != caret_line) return finish();
  ERRORCOLUMN(GetColumn());

  // The source text line above the caret line.
  if (!LineUp(1)) return finish();
  GotoLineStart();
  char* source = steps::ReadRest(c);
  // An empty text would match wherever the source buffer's cursor stands.
  if (!source || !*source) return finish();
  if (BufferHandle buffer = GETSOURCEBUFFERHANDLE()) {
    BufferHandle previous = SetCurrentBuffer(buffer);
    if (SearchBuffer(source, steps::kForwardText, nullptr)) ERRORLINE(GetLine());
    SetCurrentBuffer(previous);
  }
  return finish();
}

// «...dld.exe: undefined symbol x defined in main.o»: the object's base name
// is looked up as a C, C++ or assembler source.
// A message that starts with warning or info is a warning, any other an
// error. Today's «dld: warning: ...» lines are read by forms::DiabLinkLine.
DOVIRIVA_PARSER(DiabLinkErrorInfo, "_DIABLINKERRORINFO") {
  constexpr const char* kPattern = ".*.exe:.*(defined in|in file)[ \t]+\\c";
  if (steps::OtherFormFirst(kPattern, steps::kForwardRegexNoCaseLongest, forms::kDiabLinkPattern,
                            steps::kForwardRegexNoCase))
    return steps::ReadOtherForm(forms::kDiabLinkPattern, steps::kForwardRegexNoCase, forms::DiabLinkLine);
  steps::Call c;
  char* name = steps::OpenMessage(c, steps::Clear::kFields, kPattern, steps::kForwardRegexNoCaseLongest);
  if (!name) return c.result;
  // A library member «lib.a(mod.o)» is looked up by the library's name.
  char* end = name;
  while (*end && !steps::IsBlank(static_cast<unsigned char>(*end)) && *end != '(') ++end;
  *end = '\0';
  if (char* dot = std::strchr(name, '.')) *dot = '\0';

  static const char* const kSuffixes[] = {".c", ".cpp", ".cxx", ".cc", ".asm"};
  constexpr uint16_t kSlots = 6;
  if (auto** list = static_cast<char**>(AllocArray(kSlots, sizeof(char*)))) {
    for (int i = 0; i < kSlots - 1; ++i) list[i] = DupString(kSuffixes[i]);
    list[kSlots - 1] = nullptr;
    char* path = c.Keep(set_c::LookUpSourceFile(name, list, nullptr));
    if (path) ERRORSRCFILE(path);
    c.Release(path);
    for (int i = 0; i < kSlots - 1; ++i) FreeString(list[i]);
    FreeMemory(list);
  }

  // The message follows the linker's own path at the start of the line.
  GotoLineStart();
  char* text = steps::ReadRest(c);
  if (!text) return steps::StandardExit(c);
  steps::Tokens cut(c, text);
  cut.Skip("\" \t");
  ERRORMSGLINE(cut.rest ? cut.rest : "");
  c.result = forms::DiabSeverity(cut.rest) == 1 ? 1 : 2;
  return steps::StandardExit(c);
}

// «error 12: text»; the module is the one named by the last «pass N: path»
// line above, looked up in its own directory.
DOVIRIVA_PARSER(SofttoolsLinkErrorInfo, "_SOFTTOOLSLINKERRORINFO") {
  steps::Call c;
  c.result = 2;
  char* message = steps::OpenMessage(
      c, steps::Clear::kFields, "^(fatal[ \t]+)?(error|warning)( [0-9]+)?: \\c", steps::kForwardRegexNoCase);
  if (!message) return c.result;
  ERRORMSGLINE(message);
  c.Release(message);
  // The word that opens the line: a warning is no error.
  char* line = steps::ReadWholeLine(c);
  if (steps::StartsWithNoCase(line, "warning")) c.result = 1;
  c.Release(line);

  PushPosition();
  if (!SearchBuffer("^pass[ \t]+[0-9]:[ \t]+\\c", steps::kBackwardRegexNoCaseLongest, nullptr)) {
    PopPosition();
    return steps::StandardExit(c);
  }
  char* path = steps::ReadRest(c);
  PopPosition();
  if (!path) return steps::StandardExit(c);

  // The directory keeps its separator, so that a root or a bare drive stays
  // a directory; a bare file name stands for the directory as well.
  char* sep = nullptr;
  for (char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') sep = p;
  char* name = path;
  char* dir = path;
  if (sep) {
    dir = c.Keep(DupString(path));
    dir[sep - path + 1] = '\0';
    name = sep + 1;
  }
  if (char* dot = std::strchr(name, '.')) *dot = '\0';

  static const char* const kSuffixes[] = {".c", ".asm", nullptr};
  const char* const directories[] = {dir, nullptr};
  char* found = c.Keep(set_c::LookUpSourceFile(name, kSuffixes, directories));
  if (found) ERRORSRCFILE(found);
  return steps::StandardExit(c);
}

// KeilC51 printed what FrankC51 reads, «*** ERROR C202 IN LINE 12 OF
// MAIN.C: text»: the host runs that parser. Today's compiler prints
// «MAIN.C(12): error C202: 'x': undefined identifier» (the file is all text
// before the location, the message the text behind it); one search finds
// the first line of either form, and a line of the older one is left to
// FrankC51 from its start.
#define KEIL_C51_OLD "^\\*\\*\\*[ \t\xff\x98]+(ERROR|WARNING)"
#define KEIL_C51_LOCATION "\\([0-9]+\\): (error|warning) C[0-9]+: "
DOVIRIVA_PARSER(KeilC51ErrorInfo, "_KEILC51ERRORINFO") {
  steps::Call c;
  steps::ClearFields();
  if (!steps::FindMessage(KEIL_C51_OLD "|^.+" KEIL_C51_LOCATION, steps::kForwardRegexLongest))
    return steps::NotFoundExit(c);
  GotoLineStart();
  char* line = steps::ReadRest(c);
  if (!line || MatchString(KEIL_C51_OLD, line, steps::kForwardRegexLongest, nullptr))
    return static_cast<ParserResult>(CallFunction("_FrankC51ErrorInfo"));
  char* location = steps::MatchIn(line, KEIL_C51_LOCATION);
  if (!location) {
    c.result = 0;
    return steps::StandardExit(c);
  }
  char* number = steps::CutHere(location);
  ERRORSRCFILE(line);
  steps::ReportLine(number);
  char* message = steps::SkipBlanks(steps::StepOne(steps::RunTo(number, ':')));
  ERRORMSGLINE(message);
  c.result = steps::StartsWith(message, "warning") ? 1 : 2;
  return steps::StandardExit(c);
}
