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


GCC_PSEUDO_FILES = ("<built-in>", "<command-line>")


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
    if file in GCC_PSEUDO_FILES:
        # "<built-in>: note: built-in 'strncmp' declared here": gcc's names
        # for no source file, printed where a file stands; the product
        # reads them as it reads a program's name before the level (no
        # file), and so does the expectation.
        return message(None, None, None, GCC_KINDS[kind], diag.get("option"), diag["message"],
                       convention="gcc-pseudo-file")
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

    def unexpanded(pending):
        # No "in expansion of macro" note came: a macro of a system header
        # whose arguments run on below its name (gtest's EXPECT_LT(\n a,
        # b)). The JSON gives the invocation's line, the text the line of
        # the token in the arguments: the printed place is taken.
        if pending:
            m, (f, ln, col) = pending
            if f == m["file"] and ln and m["line"] and 0 < ln - m["line"] <= 20:
                m.update(line=ln, column=col, convention="gcc-macro")

    for line in text.splitlines():
        c = GCC_CONTEXT.match(line)
        if c:
            f, ln, col = _printed(c)
            out.append(message(f, ln, col, "note", None, c["text"], convention="gcc-context"))
            continue
        h = GCC_LINE.match(line)
        if not h:
            continue
        if not (h["level"] == "note" and GCC_MACRO_NOTE.match(h["text"])):
            unexpanded(pending_place)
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
    unexpanded(pending_place)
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


def _one_line(text):
    """A text clang-tidy prints over several lines ("...optimal). \nOptimal
    fields order: \nname, ..."), as the product gives such a text: its
    lines joined by one blank."""
    return " ".join(part.strip() for part in text.split("\n") if part.strip())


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
    out = [message(file, line, column, CLANG_TIDY_LEVELS[level], name, _one_line(text))]
    for note_text, file, line, column in notes:
        out.append(message(file, line, column, "note", None, _one_line(note_text)))
    return out


# --- ShellCheck: -f json1 ------------------------------------------------------

# ShellCheck's levels in the product's words: info and style are notes.
SHELLCHECK_LEVELS = {"error": "error", "warning": "warning", "info": "note", "style": "note"}


def shellcheck_messages(report, files):
    """The comments of `shellcheck -f json1 FILES`. Its columns count
    characters from 1 (a tab is one), as its gcc form prints them; its tty
    form shows the same place as a caret under the source line, tabs laid
    out to 8. The code is printed "SC2086"; the blanks at a message's ends are
    not part of the text. The text forms print the files in the order given
    (`files`), the JSON form in another: the comments are put back in the
    order of their files, each file's in the JSON's order."""
    order = {f: i for i, f in enumerate(files)}
    comments = sorted(report["comments"], key=lambda c: order.get(c["file"], len(order)))
    return [message(c["file"], c["line"], c["column"], SHELLCHECK_LEVELS[c["level"]],
                    "SC%d" % c["code"], c["message"].strip())
            for c in comments]


# --- pylint: --output-format=json --------------------------------------------

# pylint's message kinds by the first letter of the id: errors and fatals
# are errors, informational messages notes, the rest warnings.
PYLINT_LEVELS = {"E": "error", "F": "error", "W": "warning", "C": "warning", "R": "warning", "I": "note"}


def pylint_messages(report):
    """The messages of pylint's JSON report. Its columns count from 0. The
    code is the message id ("C0114"); the text prints the symbol after the
    message, "(missing-module-docstring)", which is neither text nor code.
    duplicate-code (R0801) prints the similar lines under its first line:
    they are an excerpt, not the text."""
    out = []
    for m in report:
        text = m["message"]
        if m["message-id"] == "R0801":
            text = text.split("\n", 1)[0]
        line = m["line"] or None
        out.append(message(m["path"], line, m["column"] + 1 if line else None,
                           PYLINT_LEVELS[m["message-id"][0]], m["message-id"], text))
    return out


# --- rustc and clippy: cargo --message-format=json ------------------------------

# rustc's closing lines, which its JSON form sends as messages too: the
# build's summary, not a diagnostic of the code.
RUST_SUMMARY = re.compile(r"^(?:aborting due to |\d+ warnings? emitted|"
                          r"Some errors have detailed explanations|For more information about )")
# cargo's own closing lines on standard error.
CARGO_SUMMARY = re.compile(r"^(?:error: could not compile |warning: build failed, waiting|"
                           r"warning: `[^`]+` \(.*\) generated \d+ warnings?)")


def _rust_primary(spans):
    """The span a location line names: in the file of the first primary
    span, the primary span that comes first in the file."""
    first = [s for s in spans if s["is_primary"]] or spans
    if not first:
        return None
    same = [s for s in first if s["file_name"] == first[0]["file_name"]]
    return min(same, key=lambda s: (s["line_start"], s["column_start"]))


def cargo_messages(stderr):
    """cargo's own warnings and errors (about the manifest, say): it prints
    them on standard error as text in its JSON run too, so that text is
    their answer."""
    out = []
    for line in stderr.splitlines():
        m = re.match(r"^(warning|error): (.*)$", line)
        if m and not CARGO_SUMMARY.match(line):
            out.append(message(None, None, None, m.group(1), None, m.group(2)))
    return out


def rust_messages(stream):
    """The compiler messages of a cargo JSON stream:
    - a message at its primary span; the code rustc prints in brackets
      ("error[E0308]"). A lint's name (the JSON's code for a warning) is
      printed only under the first warning of each lint
      ("#[warn(unused_imports)]" on by default) and, for clippy, in the link
      to the lint's page under every one: it is the code where it is printed.
    - each child that rustc prints at the margin with a location of its own
      (a note or help with a span that suggests no replacement): a note of
      its own after its message. Children without a span ("= note:",
      "= help:") and suggestions are lines of their message.
    - a diagnostic printed once already in the build is not printed again
      (rustc's for a macro's expansions; cargo's across the build's units:
      "`anyhow` (lib) generated 93 warnings (1 duplicate)" after the build
      script printed the same one); the JSON form keeps each.
    - a file rustc has no source of (the standard library's): it prints the
      column counted from 0, and 0 as no column; the log cannot tell, so
      the expectation is the column printed."""
    out, shown = [], set()
    for line in stream.splitlines():
        if not line.startswith("{"):
            continue
        d = json.loads(line)
        if d.get("reason") != "compiler-message":
            continue
        m = d["message"]
        if m["level"] not in ("error", "warning") or RUST_SUMMARY.match(m["message"]):
            continue
        seen = m.get("rendered")
        if seen is not None and seen in shown:
            continue
        shown.add(seen)
        rendered = m.get("rendered") or ""
        s = _rust_primary(m["spans"])
        code = (m["code"] or {}).get("code")
        if code and not re.match(r"^E\d{4}$", code):
            name = code.split("::")[-1]
            if not ("(%s)]" % code in rendered or (code.startswith("clippy::") and "#" + name in rendered)):
                code = None
        out.append(message(s["file_name"] if s else None, s["line_start"] if s else None,
                           s["column_start"] if s else None, m["level"], code, m["message"]))
        for c in m["children"]:
            if not c["spans"] or any(x["suggested_replacement"] is not None for x in c["spans"]):
                continue
            cs = _rust_primary(c["spans"])
            column = cs["column_start"]
            if "%s:%d:%d\n" % (cs["file_name"], cs["line_start"], column - 1) in rendered:
                column -= 1
            out.append(message(cs["file_name"], cs["line_start"], column, "note", None, c["message"]))
    return out


# --- go vet: -json ---------------------------------------------------------------


def govet_blocks(stream):
    """The blocks of `go vet -json` (on standard error): each "# path" line
    with the JSON object after it. None when the stream holds anything else
    (a compile error, which that form prints as text)."""
    blocks, dec = [], json.JSONDecoder()
    for part in re.split(r"^(# .*)$", stream, flags=re.M)[1:]:
        if part.startswith("# "):
            blocks.append([part, ""])
        else:
            blocks[-1][1] += part
    out = []
    for head, body in blocks:
        try:
            obj, end = dec.raw_decode(body.strip())
        except ValueError:
            return None
        if body.strip()[end:].strip():
            return None
        out.append((head, obj))
    return out


def govet_messages(blocks, log, root):
    """The findings of go vet's checks, in the order of the log's package
    lines (go vet checks packages at once, so two runs print them in
    different orders). Each is an error: a finding fails the step, and the
    text prints no level. The JSON gives an absolute place; go vet prints
    the file relative to the directory it ran in (root), with "./" before a
    file of that directory."""
    out, blocks = [], list(blocks)
    for head in re.findall(r"^# .*$", log, flags=re.M):
        at = next((i for i, b in enumerate(blocks) if b[0] == head), None)
        if at is None:
            continue
        _, obj = blocks.pop(at)
        for checks in obj.values():
            for items in checks.values():
                if isinstance(items, dict):  # {"error": ...}: the check could not run
                    continue
                for it in items:
                    m = re.match(r"^(.*):(\d+):(\d+)$", it["posn"])
                    rel = os.path.relpath(m.group(1), root)
                    if "/" not in rel:
                        rel = "./" + rel
                    out.append(message(rel, int(m.group(2)), int(m.group(3)), "error", None, it["message"]))
    return out


# --- ESLint: -f json -------------------------------------------------------------


def eslint_messages(report):
    """The messages of ESLint's JSON report, file by file as the stylish
    text prints them (a file's header line is its path as the report gives
    it). Severity 2 is an error, 1 a warning; the code is the rule, none for
    a parsing error; columns count from 1. The stylish text drops a
    message's closing period (its formatter cuts a "." after a character
    other than a blank): the log cannot give it back, so the text expected
    is the one printed."""
    out = []
    for f in report:
        for m in f["messages"]:
            text = re.sub(r"([^ ])\.$", r"\1", m["message"])
            out.append(message(f["filePath"], m.get("line"), m.get("column"),
                               "error" if m["severity"] == 2 else "warning", m.get("ruleId"), text))
    return out


# --- tsc: the TypeScript compiler API (tsc_diagnostics.js) ------------------------


def tsc_messages(diagnostics):
    """The diagnostics of tsc_diagnostics.js, in tsc's order. Its lines and
    columns count from 1 already. A diagnostic whose message is a chain
    prints the chain's first line as its line and the rest indented under
    it: the text is the first line. A diagnostic without a file (about the
    options or the configuration) is printed "error TS18003: ..." without
    a place."""
    out = []
    for d in diagnostics:
        level = {"error": "error", "warning": "warning"}.get(d["category"], "note")
        out.append(message(d["file"], d["line"], d["column"], level, d["code"], d["text"].split("\n", 1)[0]))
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
