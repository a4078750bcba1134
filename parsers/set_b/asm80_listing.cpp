// MicrotecAsm80: error markers in an assembler listing. The marker names no
// file; the listing walk (Asm80GetSrcInfo and the functions below it) finds
// the source file and line of the listing line above the marker. With the
// debug flag on, every stage of the walk shows a message, most of them
// followed by a wait for a key.
#include "parsers/set_b/asm80_listing.h"

#include <cstring>

#include "parsers/state.h"
#include "parsers/steps.h"

namespace asm80 {

int16_t Asm80DebugFlag = 1;
char* IncludeDirs[kIncludeSlots] = {};
int32_t MacroLineOffset = 0;
int16_t MacroIteration = 0;

namespace {

const bool kSlotsRegistered = [] {
  for (char*& slot : IncludeDirs) state::HoldString(&slot);
  return true;
}();

void ReleaseIncludeDirs() {
  for (char*& slot : IncludeDirs) {
    FreeString(slot);
    slot = nullptr;
  }
}

void ResetAsm80State() {
  ReleaseIncludeDirs();
  MacroLineOffset = 0;
  MacroIteration = 0;
}
DOVIRIVA_STATE_RESET(ResetAsm80State);

void ResetAsm80Debug() { Asm80DebugFlag = 1; }
DOVIRIVA_SETTING_RESET(ResetAsm80Debug);

// A debug message; with wait, followed by a wait for a key.
template <typename... Args>
void Debug(bool wait, const char* format, Args... args) {
  if (!Asm80DebugFlag) return;
  ShowMessage(3, format, args...);
  if (wait) WaitForKey();
}
constexpr bool kWait = true;
constexpr bool kNoWait = false;

// Every way out of the walk leaves the macro state as it was before it.
void EndWalk() {
  MacroLineOffset = 0;
  MacroIteration = 0;
}

// The last word of the Cmdline line: the main source file.
constexpr const char* kMainFilePattern = "^Cmdline.*\\c[^ \t]+[ \t]*$";

// The macro name with each character that the expression syntax treats
// specially made literal, as a piece of a pattern (a new host string).
char* LiteralPattern(const char* name) {
  char* piece = DupString("");
  for (const char* p = name; *p && piece; ++p) {
    unsigned char ch = static_cast<unsigned char>(*p);
    bool plain = steps::IsDigit(ch) || steps::IsLetter(ch) || ch == '_' || ch >= 128;
    char escaped[3] = {'\\', *p, '\0'};
    piece = AppendString(piece, plain ? escaped + 1 : escaped);
  }
  return piece;
}

}  // namespace

void InitIncludeDirs() {
  Debug(kWait, "In InitIncludeDirs     [Press a key]");
  ReleaseIncludeDirs();
}

void CleanIncludeDirs() {
  Debug(kWait, "In CleanIncludeDirs    [Press a key]");
  ReleaseIncludeDirs();
}

void ParseIncludeDirs(const char* text) {
  Debug(kWait, "In ParseIncludeDirs: %s  [press a key]", text);
  ReleaseIncludeDirs();
  char* copy = DupString(text);
  if (!copy) return;
  int slot = 0;
  bool directory_follows = false;  // a "-I" word alone: the next word is the directory
  for (char* p = copy; *p;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char* word = p;
    while (*p && *p != ' ') ++p;
    if (*p) *p++ = '\0';
    Debug(kWait, "Token: %s  [Press a key]", word);

    const char* directory = nullptr;
    if (directory_follows) {
      directory = word;
      directory_follows = false;
    } else if (steps::StartsWith(word, "-I")) {
      if (word[2])
        directory = word + 2;
      else
        directory_follows = true;
    }
    if (directory && slot < kIncludeSlots) IncludeDirs[slot++] = DupString(directory);
  }
  FreeString(copy);
}

char* FindIncludeFile(const char* name) {
  if (!name || !*name) return nullptr;
  for (char* dir : IncludeDirs) {
    if (!dir || !*dir) continue;
    size_t n = std::strlen(dir);
    char last = dir[n - 1];
    char* candidate = DupString(dir);
    if (last != '\\' && last != '/' && last != ':')
      candidate = AppendString(candidate, std::strchr(dir, '\\') && !std::strchr(dir, '/') ? "\\" : "/");
    candidate = AppendString(candidate, name);
    if (candidate && FileExists(candidate)) return candidate;
    FreeString(candidate);
  }
  return nullptr;
}

int32_t Asm80GetRightLine(int16_t* dots) {
  Debug(kNoWait, "In Asm80GetRightLine. [press a key]");
  PushPosition();
  GotoLineStart();
  char* text = GetLineText(steps::kMaxLine);
  if (!text || !steps::IsDigit(text[0])) {
    FreeString(text);
    PopPosition();
    return 0;
  }
  char* end = text;
  int16_t count = 0;
  while (*end && !steps::IsBlank(static_cast<unsigned char>(*end))) {
    if (*end == '.') ++count;
    ++end;
  }
  if (dots) *dots = count;
  Debug(kNoWait, "GetRightLine: .=%d c=%d: %s [press a key]", static_cast<int>(count),
        static_cast<int>(end - text), text);
  *end = '\0';
  char* digits = end;
  while (digits > text && steps::IsDigit(digits[-1])) --digits;
  int32_t number = steps::ParseLong(digits);
  FreeString(text);
  PopPosition();
  return number;
}

char* Asm80GetCurrentFileName(int32_t* line) {
  Debug(kWait, "In Asm80GetCurrentFileName.  [press a key]");
  int16_t dots = 0;
  int16_t enclosing_dots = 0;
  int32_t number = Asm80GetRightLine(&dots);
  if (number != 0 && dots != 0) {
    // Up to the enclosing line: the nearest line above with a field of
    // fewer dots.
    while (LineUp(1)) {
      int32_t above = Asm80GetRightLine(&enclosing_dots);
      if (above != 0 && enclosing_dots < dots) break;
    }
  }
  if (number == 0) {
    Debug(kWait, "Asm80: Could not find line number  [press a key]");
    EndWalk();
    return nullptr;
  }
  // Wraps modulo 2^32 as the line numbers themselves do (ParseLong).
  if (line)
    *line = static_cast<int32_t>(static_cast<uint32_t>(number) + static_cast<uint32_t>(MacroLineOffset));
  Debug(kWait, "GetCurrentFileName %d dots; line %d", static_cast<int>(enclosing_dots),
        static_cast<int>(number));
  if (dots == 0) SetOffset(0);

  // The main file: a line of the main file, or no enclosing line above.
  if (!LineUp(1)) {
    if (!SearchBuffer(kMainFilePattern, steps::kForwardRegex, nullptr)) {
      Debug(kWait, "Asm80: Could not find 'Cmdline' marker [press a key]");
      EndWalk();
      return nullptr;
    }
    char* rest = GetLineText(steps::kMaxLine);
    char* trimmed = rest ? TrimString(rest, " \t") : nullptr;
    FreeString(rest);
    if (!trimmed) {
      EndWalk();
      return nullptr;
    }
    const char* word = trimmed;
    for (const char* p = trimmed; *p; ++p)
      if (steps::IsBlank(static_cast<unsigned char>(*p))) word = p + 1;
    char* name = DupString(word);
    FreeString(trimmed);
    Debug(kWait, "Asm80: filename appears to be '%s' [press a key]", name);
    EndWalk();
    return name;
  }

  LineDown(1);
  GotoLineStart();
  char* enclosing = GetLineText(steps::kMaxLine);
  if (!enclosing) {
    EndWalk();
    return nullptr;
  }

  // An include file.
  int32_t at = MatchString("^[^;]+INCLUDE[ \t]+\\c", enclosing, steps::kForwardRegex, nullptr);
  if (at > 0) {
    Debug(kWait, "GetCurrentFileName: INCLUDE: %s [press a key]", enclosing);
    const char* from = enclosing + at - 1;
    int32_t length = static_cast<int32_t>(steps::SkipNonBlanks(from) - from);
    char* include = Substring(enclosing, at, length);

    PushPosition();
    GotoBufferStart();
    if (SearchBuffer("^Cmdline.*\\c-I.*$", steps::kForwardRegex, nullptr)) {
      char* options = GetLineText(steps::kMaxLine);
      if (options) ParseIncludeDirs(options);
      FreeString(options);
    } else {
      Debug(kWait, "No include command line parameters found (-I). [press a key]");
    }
    // Where the assembler found it along the include directories; else in
    // the main file's directory.
    char* result = FindIncludeFile(include);
    if (!result) {
      GotoBufferStart();
      char* main = SearchBuffer(kMainFilePattern, steps::kForwardRegex, nullptr)
                       ? GetLineText(steps::kMaxLine)
                       : nullptr;
      if (main) {
        result = AppendString(FormatPath(main, "%v%p"), include);
        FreeString(main);
      } else {
        result = DupString(include);
      }
    }
    PopPosition();
    Debug(kWait, "GetCurrentFileName's include file: %s [press a key]", include);
    FreeString(include);
    FreeString(enclosing);
    EndWalk();
    return result;
  }

  // A macro expansion: the walk goes on at the macro's definition.
  Debug(kWait, "GetCurrentFileName: MACRO: %s [press a key]", enclosing);
  const char* from = steps::SkipBlanks(steps::SkipNonBlanks(enclosing));
  int32_t length = static_cast<int32_t>(steps::SkipNonBlanks(from) - from);
  if (length > 0 && from[length - 1] == ':') --length;
  char* macro = Substring(enclosing, static_cast<int32_t>(from - enclosing) + 1, length);
  FreeString(enclosing);
  if (!macro) {
    EndWalk();
    return nullptr;
  }
  if (MacroIteration >= kMaxMacroSteps) {
    // A macro that expands into itself: no file and line rather than a walk
    // that never ends.
    FreeString(macro);
    EndWalk();
    return nullptr;
  }
  MacroLineOffset = number;
  Debug(kWait, "GetCurrentFileName: macro name: %s  [press a key]", macro);
  char* literal = LiteralPattern(macro);
  char* pattern = AppendString(AppendString(AppendString(DupString("^[0-9.]+[ \t]+"), literal), ":?"),
                         "[ \t]+MACRO");
  FreeString(literal);
  GotoLineColumn(1, 1);
  if (!pattern || !SearchBuffer(pattern, steps::kForwardRegex, nullptr)) {
    MacroIteration = 0;
    FreeString(pattern);
    Debug(kWait, "Can't find definition for macro %s  [press a key]>", macro);
    FreeString(macro);
    EndWalk();
    return nullptr;
  }
  Debug(kWait, "Macro was defined on line %ld  [press a key]", static_cast<long>(number));
  LineDown(number);
  ++MacroIteration;
  Debug(kWait, "GetCurrentFileName iteration %d  [press a key]", static_cast<int>(MacroIteration));
  FreeString(pattern);
  FreeString(macro);
  return Asm80GetCurrentFileName(line);
}

int16_t Asm80GetSrcInfo(char** file, int32_t* line) {
  Debug(kWait, "In Asm80GetSrcInfo. [press a key]");
  int16_t found = 0;
  PushPosition();
  if (file && line) {
    *file = Asm80GetCurrentFileName(line);
    found = *file ? 1 : 0;
  }
  PopPosition();
  return found;
}

}  // namespace asm80

using asm80::Debug;

extern "C" int16_t ASM80DEBUG(int16_t on) {
  int16_t previous = asm80::Asm80DebugFlag;
  asm80::Asm80DebugFlag = (ArgCount() == 1 && on != 0) ? 1 : 0;
  return previous;
}

// « ** ERROR: (code) message» under the offending listing line.
DOVIRIVA_PARSER(MicrotecAsm80ErrorInfo, "_MICROTECASM80ERRORINFO") {
  steps::Call c;
  ERRORSRCFILE(nullptr);
  ERRORLINE(0);
  ERRORMSGLINE(nullptr);
  Debug(asm80::kWait, "It's the right parser!!. [press a key]");
  asm80::InitIncludeDirs();

  int32_t marker = -1;  // offset of the reported marker line
  auto exit = [&]() {
    // After a reported marker the cursor ends on that marker line, so that
    // a marker on the very next line is found by the next call.
    if (marker >= 0)
      SetOffset(marker);
    else
      LineDown(1);
    GotoLineEnd();
    asm80::CleanIncludeDirs();
    return c.result;
  };

  if (!steps::FindMessage("^ \\*\\*[ \t]+\\c(ERROR|WARNING):")) return exit();
  Debug(asm80::kWait, "A ** ERROR or a ** WARNING has been found [press a key]");
  char* text = steps::ReadRest(c);
  if (!text) return exit();
  size_t keyword = 0;
  c.result = steps::LeadingSeverity(text, "ERROR", "WARNING", &keyword);
  if (!c.result) return exit();
  if (c.result == 2)
    Debug(asm80::kWait, "We have found a ERROR. [press a key]");
  else
    Debug(asm80::kWait, "We have found a WARNING. [press a key]");
  const char* part = steps::StepOver(text, keyword + 1);  // past the keyword and its ':'
  marker = GetOffset();

  const char* close = std::strchr(part, ')');
  if (!close) {
    Debug(asm80::kWait, "ErrorMsgLine1. [press a key]");
    ERRORMSGLINE(part);
    return exit();
  }
  const char* p = close + 1;
  while (*p && *p != ':' && !steps::IsBlank(static_cast<unsigned char>(*p))) ++p;
  while (*p == ':' || steps::IsBlank(static_cast<unsigned char>(*p))) ++p;
  Debug(asm80::kWait, "ErrorMsgLine2. [press a key]");
  ERRORMSGLINE(p);

  LineUp(1);
  Debug(asm80::kWait, "Going into sourcefile detection vortex... [press a key]");
  char* file = nullptr;
  int32_t line = 0;
  if (!asm80::Asm80GetSrcInfo(&file, &line)) {
    Debug(asm80::kWait, "Could not locate error in source [press a key]");
  } else {
    c.Keep(file);
    ERRORLINE(line - 1);
    ERRORSRCFILE(file);
  }
  return exit();
}
