"""The shared expectation maker of the oracle corpus.

Every generator (gen_<family>.py) turns its tool's structured output into
expected messages through these functions, so that the conventions where a
tool's structured form and this product differ are written once, here, each
with its reason. An expected message is

    {"file": str|null, "line": int|null, "column": int|null,
     "level": "error"|"warning"|"note", "code": str|null, "text": str}

in the product's conventions: lines and columns counted from 1 (null when the
tool printed none), a note as a message of its own after the message it
belongs to, the text without the level word and without the code, the file as
the tool printed it. A message the structured form does not hold but the
product reports by a documented convention carries "convention": its name.
"""

import json
import lzma
import os
import re

LEVELS = ("error", "warning", "note")

# Beyond this size a log is kept compressed (xz): carets and excerpts repeat.
COMPRESS_ABOVE = 64 * 1024


def message(file, line, column, level, code, text, convention=None):
    """One expected message; 0 or a negative line or column means none. The
    text is without the blanks around it, as the product gives it (gcc
    indents some notes inside the message: "  initializing argument 1")."""
    if level not in LEVELS:
        raise ValueError(f"level {level!r} is not one of {LEVELS}")
    m = {
        "file": file or None,
        "line": line if isinstance(line, int) and line > 0 else None,
        "column": column if isinstance(column, int) and column > 0 else None,
        "level": level,
        "code": code or None,
        "text": text.strip(),
    }
    if convention:
        m["convention"] = convention
    return m


# --- gcc and g++: -fdiagnostics-format=json ---------------------------------

# gcc's diagnostic kinds as its JSON names them. A fatal error, a "sorry,
# unimplemented" and an internal compiler error stop the compile: errors.
# gcc prints a pedantic warning as "warning" or "error" already.
GCC_KINDS = {
    "error": "error",
    "fatal error": "error",
    "sorry, unimplemented": "error",
    "internal compiler error": "error",
    "warning": "warning",
    "pedwarn": "warning",
    "note": "note",
    "anachronism": "warning",
}


def _gcc_place(diag):
    """The file, line and column gcc prints for a diagnostic: its first
    location's caret. gcc's JSON counts "column" from "column-origin" (1 by
    default) in the unit of -fdiagnostics-column-unit (display columns by
    default, tabs expanded to 8), the same number its text prints."""
    locations = diag.get("locations") or []
    if not locations or "caret" not in locations[0]:
        return None, None, None
    caret = locations[0]["caret"]
    origin = diag.get("column-origin", 1)
    column = caret.get("column")
    if isinstance(column, int):
        column = column - origin + 1
    return caret.get("file"), caret.get("line"), column


def gcc_message(diag):
    """One gcc JSON diagnostic without its children. The code is the warning
    option gcc prints in brackets after the text ("[-Wunused-variable]");
    an error gcc raised from a warning (-Werror=) prints the same option."""
    kind = diag["kind"]
    if kind not in GCC_KINDS:
        raise ValueError(f"unknown gcc diagnostic kind {kind!r}")
    file, line, column = _gcc_place(diag)
    return message(file, line, column, GCC_KINDS[kind], diag.get("option"), diag["message"])


def gcc_flatten(diag):
    """A diagnostic, then its children: gcc prints each note of a diagnostic
    after it, and the product reports each as a message of its own."""
    out = [gcc_message(diag)]
    for child in diag.get("children") or []:
        out.extend(gcc_flatten(child))
    return out


# What gcc's text shows that its JSON does not (taken from the text, each
# counted by its convention name):
# - "gcc-context": the context of a diagnostic inside a template
#   instantiation or a constexpr evaluation, lines "file:line:col:   text"
#   (three blanks, no level word) above it: "required from here",
#   "required by substitution of ...", "in 'constexpr' expansion of ...".
#   They name a place in the source; the product reports each as a note.
# - "gcc-macro": a diagnostic inside a macro expansion. The text unwinds the
#   expansion: it prints the diagnostic where the macro's text spells the
#   faulty token and adds a note "in expansion of macro 'M'" (or "in
#   definition of macro 'M'") at each level, down to the invocation. The
#   JSON gives the invocation's place and no such notes. The notes come from
#   the text, and so does the diagnostic's place when the two differ (the
#   product can only report the place printed); level, code and text stay
#   the JSON's. A macro of a system header gets no notes; there the text
#   gives the column of the token in the macro's arguments, the JSON the
#   invocation's, on the same line: the printed column is taken too.
GCC_CONTEXT = re.compile(r"^(?P<file>[^\s:][^:]*):(?P<line>\d+):(?:(?P<column>\d+):)?   (?P<text>\S.*)$")
GCC_LINE = re.compile(
    r"^(?:(?P<file>[^\s:][^:]*):(?P<line>\d+):(?:(?P<column>\d+):)? |(?P<program>[^\s:]+): )"
    r"(?P<level>error|fatal error|warning|note|sorry, unimplemented|internal compiler error|anachronism): "
    r"(?P<text>.*)$")
GCC_MACRO_NOTE = re.compile(r"^in (?:expansion|definition) of macro ")


def _printed(m):
    return m["file"], int(m["line"]) if m["line"] else None, int(m["column"]) if m["column"] else None


def _same_message(head, expected):
    """Whether a printed first line is the line of this JSON diagnostic."""
    if GCC_KINDS[head["level"]] != expected["level"]:
        return False
    first = expected["text"].split("\n", 1)[0].strip()
    text = head["text"].strip()
    return text == first or (expected["code"] is not None and text == f"{first} [{expected['code']}]")


def gcc_expected(diags, text):
    """The expected messages of one compile: its JSON diagnostics in the order
    gcc printed them, with what only the text shows (see above) in its place.
    `text` is what the same compile printed in the human format."""
    flat = [m for d in diags for m in gcc_flatten(d)]
    out, j, pending_place = [], 0, None
    for line in text.splitlines():
        c = GCC_CONTEXT.match(line)
        if c:
            f, ln, col = _printed(c)
            out.append(message(f, ln, col, "note", None, c["text"], convention="gcc-context"))
            continue
        h = GCC_LINE.match(line)
        if not h:
            continue
        if j < len(flat) and _same_message(h, flat[j]):
            m = dict(flat[j])
            j += 1
            place = _printed(h) if h["file"] else (None, None, None)
            # Decided by the next printed line: whether this message stands in
            # a macro expansion.
            pending_place = (m, place) if place != (m["file"], m["line"], m["column"]) else None
            if pending_place and place[:2] == (m["file"], m["line"]):
                m.update(column=place[2], convention="gcc-macro")
                pending_place = None
            out.append(m)
            continue
        elif h["level"] == "note" and GCC_MACRO_NOTE.match(h["text"]):
            if pending_place:
                m, (f, ln, col) = pending_place
                m.update(file=f, line=ln, column=col, convention="gcc-macro")
                pending_place = None
            f, ln, col = _printed(h)
            out.append(message(f, ln, col, "note", None, h["text"], convention="gcc-macro"))
            continue
        pending_place = None
    out.extend(flat[j:])
    return out


# --- clang and clang++: --serialize-diagnostics, read through libclang -------

# libclang's severities; a fatal error stops the compile: an error.
CLANG_SEVERITIES = {1: "note", 2: "warning", 3: "error", 4: "error"}
# clang keeps the include stack of a diagnostic in a header as notes "in
# file included from x.c:3:"; its text prints them as "In file included
# from x.c:3:" lines above the diagnostic, which are context, never
# messages: they are left out.
CLANG_INCLUDE_NOTE = re.compile(r"^in (?:file included from|module '[^']*' imported from) ")


# A compile that stops at its error limit says so: "fatal error: too many
# errors emitted, stopping now [-ferror-limit=]" (clang-tidy: "error: ...
# [clang-diagnostic-error]"), without a place. It is a status line after
# the errors it counts, not one more error: the product does not report it,
# and it is left out (convention "error-limit", counted by the generators).
ERROR_LIMIT = "too many errors emitted, stopping now"


def clang_expected(diags):
    """The expected messages of one compile from its loaded diagnostics, each
    followed by its notes. The column is clang's (from 1, in bytes), as the
    text prints it; the code is the warning option printed in brackets."""
    out = []
    for d in diags:
        if d["severity"] == 0:
            continue
        if d["severity"] == 1 and CLANG_INCLUDE_NOTE.match(d["text"]):
            continue
        if d["file"] is None and d["text"] == ERROR_LIMIT:
            continue
        out.append(message(d["file"], d["line"], d["column"], CLANG_SEVERITIES[d["severity"]],
                           d["option"], d["text"]))
        out.extend(clang_expected(d["children"]))
    return out


# --- cppcheck: --xml -------------------------------------------------------

# cppcheck's severities as the product names levels: the style, performance
# and portability findings are warnings; information and debug are notes.
CPPCHECK_SEVERITIES = {"error": "error", "warning": "warning", "style": "warning", "performance": "warning",
                       "portability": "warning", "information": "note", "debug": "note"}


def cppcheck_expected(severity, id_, msg, locations):
    """One finding of cppcheck's XML report: the message at its first
    location, the code its id. A finding with more than one location is
    printed with a note for each, the last location first and the first
    last, each with its own text ("info", else the message), and no code.
    A finding without a location is printed on a "nofile:0:0:" line."""
    if locations:
        file, line, column, _ = locations[0]
    else:
        file, line, column = None, None, None
    out = [message(file, line, column, CPPCHECK_SEVERITIES[severity], id_, msg)]
    if len(locations) > 1:
        for file, line, column, info in reversed(locations):
            out.append(message(file, line, column, "note", None, info if info is not None else msg))
    return out


# --- clang-tidy: --export-fixes ---------------------------------------------

CLANG_TIDY_LEVELS = {"Error": "error", "Warning": "warning", "Remark": "note"}


def clang_tidy_expected(level, name, text, place, notes):
    """One diagnostic of clang-tidy's exported fixes, then its notes. The
    export gives byte offsets; the generator turns them into line and column
    (from 1, in bytes, as clang-tidy prints them). The code is the check's
    name, which clang-tidy prints in brackets after the text; a note carries
    none. A diagnostic without a file ("too many errors emitted") has no
    place."""
    file, line, column = place
    if file is None and text == ERROR_LIMIT:
        return []
    out = [message(file, line, column, CLANG_TIDY_LEVELS[level], name, text)]
    for note_text, file, line, column in notes:
        out.append(message(file, line, column, "note", None, note_text))
    return out


# --- writing a case ----------------------------------------------------------

def write_case(directory, name, log, expected, case):
    """Writes <name>.log (or .log.xz above COMPRESS_ABOVE), <name>.expected.jsonl
    and <name>.case.json into directory. `log` is bytes, exactly as printed."""
    os.makedirs(directory, exist_ok=True)
    base = os.path.join(directory, name)
    for old in (base + ".log", base + ".log.xz"):
        if os.path.exists(old):
            os.remove(old)
    if len(log) > COMPRESS_ABOVE:
        with lzma.open(base + ".log.xz", "wb", preset=9 | lzma.PRESET_EXTREME) as f:
            f.write(log)
    else:
        with open(base + ".log", "wb") as f:
            f.write(log)
    with open(base + ".expected.jsonl", "w", encoding="utf-8") as f:
        for m in expected:
            f.write(json.dumps(m, ensure_ascii=False) + "\n")
    with open(base + ".case.json", "w", encoding="utf-8") as f:
        json.dump(case, f, indent=1, ensure_ascii=False)
        f.write("\n")
