// Messages: what a parser shows the user (ShowMessage, WaitForKey,
// AcceptText) and the system print routine wsprintf. Both format with
// SafeFormat, which knows a fixed set of printf conversions, shows any other
// as written without consuming a value, and never writes past its limit.
// Shown messages go to standard error, or are captured for tests and the
// command line.
//
// Invariant (asserted in debug builds as each message is captured): a
// captured message holds at most kShowLimit bytes, and wsprintf writes at
// most kPrintLimit bytes and the NUL.
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/internal.h"

namespace {

constexpr size_t kShowLimit = 1024;
constexpr size_t kPrintLimit = 1023;  // wsprintf's buffer holds 1024 with the NUL

std::string SafeFormat(const char* format, va_list args, size_t limit) {
  std::string out;
  if (!format) return out;
  for (const char* f = format; *f && out.size() < limit; ++f) {
    if (*f != '%') {
      out += *f;
      continue;
    }
    const char* conversion = f++;
    bool left = false, zero = false;
    for (; *f == '-' || *f == '0'; ++f) (*f == '-' ? left : zero) = true;
    int width = 0;
    for (; std::isdigit(static_cast<unsigned char>(*f)); ++f) width = width * 10 + (*f - '0');
    bool is_long = false;
    if (*f == 'l') is_long = true, ++f;
    else if (*f == 'h') ++f;
    std::string item;
    char buf[64];
    switch (*f) {
      case 's': {
        const char* s = va_arg(args, const char*);
        item = s ? s : "(null)";
        break;
      }
      case 'c': item = static_cast<char>(va_arg(args, int)); break;
      case 'd':
      case 'i': {
        long v = is_long ? va_arg(args, long) : va_arg(args, int);
        std::snprintf(buf, sizeof buf, "%ld", v);
        item = buf;
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned long v = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned);
        std::snprintf(buf, sizeof buf, *f == 'u' ? "%lu" : (*f == 'x' ? "%lx" : "%lX"), v);
        item = buf;
        break;
      }
      case '%': item = "%"; break;
      default:  // unknown conversion: shown as written, consumes nothing
        out.append(conversion, f - conversion + (*f ? 1 : 0));
        if (!*f) --f;
        continue;
    }
    if (static_cast<int>(item.size()) < width) {
      std::string pad(width - item.size(), zero && !left ? '0' : ' ');
      item = left ? item + pad : pad + item;
    }
    out += item;
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace

namespace host::internal {

MessageSink& TheSink() {
  static MessageSink sink;
  return sink;
}

void MessageSink::Reset() {
  messages.clear();
  wait_for_key_count = 0;
}

}  // namespace host::internal

using host::internal::TheSink;

extern "C" {

void ShowMessage(int16_t, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = SafeFormat(format, args, kShowLimit);
  va_end(args);
  auto& sink = TheSink();
  if (sink.capture) {
    sink.messages.push_back(text);
    assert(sink.messages.back().size() <= kShowLimit && "a shown message is over its limit");
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

void WaitForKey(void) {
  ++TheSink().wait_for_key_count;
  if (!TheSink().capture && isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "(press Enter)\n");
    std::getchar();
  }
}

void AcceptText(const char* text) { TheSink().accepted_text = text ? text : ""; }

int wsprintf(char* out, const char* format, ...) {
  if (!out) return 0;
  va_list args;
  va_start(args, format);
  std::string text = SafeFormat(format, args, kPrintLimit);
  va_end(args);
  assert(text.size() <= kPrintLimit && "wsprintf would write past its buffer");
  std::memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

}  // extern "C"

namespace host {
void CaptureMessages(bool capture) { TheSink().capture = capture; }
const std::vector<std::string>& Messages() { return TheSink().messages; }
int WaitForKeyCount() { return TheSink().wait_for_key_count; }
}  // namespace host
