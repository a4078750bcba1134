#!/usr/bin/python3
"""Tests of the oracle harness itself: the alignment and floors of
compare.py, the conventions of expect.py and the mutator."""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402
import expect  # noqa: E402
import mutate  # noqa: E402


def m(file, line, column, level="warning", code=None, text="t"):
    return expect.message(file, line, column, level, code, text)


class Align(unittest.TestCase):
    def test_cases(self):
        a, b, c = m("a.c", 1, 2, text="one"), m("a.c", 5, 1, "error", text="two"), m("b.h", 9, 3, "note", text="three")
        moved = dict(b, column=7)
        cases = [
            # expected, actual, (pairs exact, pairs wrong, missing, extra)
            ("same", [a, b, c], [a, b, c], (3, 0, 0, 0)),
            ("wrong column", [a, b, c], [a, moved, c], (2, 1, 0, 0)),
            ("missing", [a, b, c], [a, c], (2, 0, 1, 0)),
            ("extra", [a, c], [a, b, c], (2, 0, 0, 1)),
            ("nothing reported", [a, b], [], (0, 0, 2, 0)),
            ("other place is not a pair", [a], [m("z.c", 3, 3, text="one")], (0, 0, 1, 1)),
        ]
        for name, expected, actual, want in cases:
            with self.subTest(name):
                pairs, missing, extra = compare.align(expected, actual)
                exact = sum(1 for e, g in pairs if compare.key(e) == compare.key(g))
                self.assertEqual((exact, len(pairs) - exact, len(missing), len(extra)), want)

    def test_zero_line_and_column_are_none(self):
        got = compare.actual_of({"file": None, "line": 0, "column": 0, "level": "error", "code": None, "text": "x"})
        self.assertEqual((got["line"], got["column"]), (None, None))


class Floors(unittest.TestCase):
    def row(self, messages, exact, missing=0, extra=0, detect=(1, 1)):
        r = compare.new_row()
        r.update(messages=messages, exact=exact, missing=missing, extra=extra, cases=detect[1],
                 detect_cases=detect[1], detect_right=detect[0])
        return r

    def test_cases(self):
        floor = {"oracles": {"gcc": {"messages": 10, "exact": 0.99, "missing": 0, "extra": 1, "detect": 1.0}}}
        cases = [
            ("at the floors", {"gcc": self.row(100, 99, extra=1)}, 0),
            ("exact below", {"gcc": self.row(100, 98)}, 1),
            ("more extra", {"gcc": self.row(100, 100, extra=2)}, 1),
            ("a missing message", {"gcc": self.row(100, 100, missing=1)}, 1),
            ("fewer messages", {"gcc": self.row(9, 9)}, 1),
            ("detection below", {"gcc": self.row(100, 100, detect=(1, 2))}, 1),
            ("oracle gone", {}, 1),
        ]
        for name, rows, failures in cases:
            with self.subTest(name):
                self.assertEqual(len(compare.check_floors(rows, floor, None)), failures)

    def test_pinned_floors_pass(self):
        rows = {"gcc": self.row(300, 299, extra=2, detect=(2, 3))}
        self.assertEqual(compare.check_floors(rows, {"oracles": compare.pinned(rows)}, None), [])


def gcc_diag(kind, file, line, column, message, option=None, children=()):
    d = {"kind": kind, "message": message, "column-origin": 1, "children": list(children),
         "locations": [{"caret": {"file": file, "line": line, "column": column}}]}
    if option:
        d["option"] = option
    return d


class GccExpected(unittest.TestCase):
    def test_macro_expansion_takes_the_printed_place(self):
        # gcc's JSON puts the warning at the macro's invocation (a.c:9:5);
        # the text prints it where the macro spells it, then the notes.
        text = ("a.c: In function 'f':\n"
                "a.c:2:20: warning: conversion may change value [-Wconversion]\n"
                "    2 | #define M(x) ((x) + 1)\n"
                "a.c:9:5: note: in expansion of macro 'M'\n"
                "a.c:10:3: error: 'y' undeclared\n")
        diags = [gcc_diag("warning", "a.c", 9, 5, "conversion may change value", "-Wconversion"),
                 gcc_diag("error", "a.c", 10, 3, "'y' undeclared")]
        got = [(e["file"], e["line"], e["column"], e["level"], e["code"], e["text"], e.get("convention"))
               for e in expect.gcc_expected(diags, text)]
        self.assertEqual(got, [
            ("a.c", 2, 20, "warning", "-Wconversion", "conversion may change value", "gcc-macro"),
            ("a.c", 9, 5, "note", None, "in expansion of macro 'M'", "gcc-macro"),
            ("a.c", 10, 3, "error", None, "'y' undeclared", None),
        ])

    def test_system_macro_takes_the_printed_column_only(self):
        # A macro of a system header: no notes, the token's column printed,
        # the invocation's in the JSON, on the same line. A place on another
        # line without macro notes stays the JSON's.
        text = ("try.c:57:23: error: 'fmt' undeclared\n"
                "try.c:70:3: warning: odd [-Wodd]\n")
        diags = [gcc_diag("error", "try.c", 57, 9, "'fmt' undeclared"),
                 gcc_diag("warning", "try.c", 71, 3, "odd", "-Wodd")]
        got = [(e["line"], e["column"], e.get("convention")) for e in expect.gcc_expected(diags, text)]
        self.assertEqual(got, [(57, 23, "gcc-macro"), (71, 3, None)])

    def test_system_macro_with_arguments_below_takes_the_printed_line(self):
        # EXPECT_LT(\n add_compare(...)): the JSON gives the invocation's
        # line 43, the text the argument's on line 44; no macro notes.
        text = ("t.cc:44:7: error: 'add_compare' was not declared in this scope\n"
                "t.cc:60:3: error: 'far' was not declared in this scope\n")
        diags = [gcc_diag("error", "t.cc", 43, 3, "'add_compare' was not declared in this scope"),
                 gcc_diag("error", "t.cc", 30, 3, "'far' was not declared in this scope")]
        got = [(e["line"], e["column"], e.get("convention")) for e in expect.gcc_expected(diags, text)]
        # a printed line far below the JSON's is no such macro: the JSON's stays
        self.assertEqual(got, [(44, 7, "gcc-macro"), (30, 3, None)])

    def test_pseudo_files_are_no_file(self):
        for pseudo in ("<built-in>", "<command-line>"):
            with self.subTest(pseudo):
                e = expect.gcc_message(gcc_diag("note", pseudo, 0, 0, "built-in 'strncmp' declared here"))
                self.assertEqual((e["file"], e["line"], e["column"], e.get("convention")),
                                 (None, None, None, "gcc-pseudo-file"))

    def test_text_without_surrounding_blanks(self):
        note = gcc_diag("note", "/usr/include/stdlib.h", 118, 46, "  initializing argument 1 of 'strtod'")
        self.assertEqual(expect.gcc_message(note)["text"], "initializing argument 1 of 'strtod'")
        # The printed line keeps the blanks; it is still the same message, and
        # what follows it stays in step.
        text = ("/usr/include/stdlib.h:118:46: note:   initializing argument 1 of 'strtod'\n"
                "a.c:2:20: warning: odd [-Wodd]\n"
                "a.c:9:5: note: in expansion of macro 'M'\n")
        diags = [note, gcc_diag("warning", "a.c", 9, 5, "odd", "-Wodd")]
        got = [(e["line"], e["column"], e["level"]) for e in expect.gcc_expected(diags, text)]
        self.assertEqual(got, [(118, 46, "note"), (2, 20, "warning"), (9, 5, "note")])

    def test_context_lines_and_children(self):
        text = ("t.cpp: In instantiation of 'int f(T) [with T = int]':\n"
                "t.cpp:4:58:   required from here\n"
                "t.cpp:3:45: error: request for member 'size'\n"
                "t.cpp:1:1: note: declared here\n")
        diags = [gcc_diag("error", "t.cpp", 3, 45, "request for member 'size'",
                          children=[gcc_diag("note", "t.cpp", 1, 1, "declared here")])]
        got = [(e["line"], e["level"], e["text"], e.get("convention")) for e in expect.gcc_expected(diags, text)]
        self.assertEqual(got, [(4, "note", "required from here", "gcc-context"),
                               (3, "error", "request for member 'size'", None),
                               (1, "note", "declared here", None)])

    def test_kinds_and_places(self):
        cases = [
            (gcc_diag("fatal error", "a.c", 1, 10, "x.h: No such file"), ("a.c", 1, 10, "error")),
            ({"kind": "warning", "message": "cmd", "locations": [], "children": []}, (None, None, None, "warning")),
            (dict(gcc_diag("note", "a.c", 3, 0, "n"), **{"column-origin": 0}), ("a.c", 3, 1, "note")),
        ]
        for diag, want in cases:
            with self.subTest(diag["kind"]):
                e = expect.gcc_message(diag)
                self.assertEqual((e["file"], e["line"], e["column"], e["level"]), want)
        with self.assertRaises(ValueError):
            expect.gcc_message(dict(gcc_diag("error", "a.c", 1, 1, "x"), kind="remark-ish"))


class ClangExpected(unittest.TestCase):
    def test_include_notes_left_out_and_fatal_is_error(self):
        d = lambda sev, text, children=(): {"severity": sev, "file": "./h.h", "line": 1, "column": 27,
                                            "option": None, "text": text, "children": list(children)}
        diags = [d(2, "unused variable", [d(1, "in file included from m.c:1:"), d(1, "expanded from macro 'A'")]),
                 d(4, "'x.h' file not found"), d(0, "ignored")]
        got = [(e["level"], e["text"]) for e in expect.clang_expected(diags)]
        self.assertEqual(got, [("warning", "unused variable"), ("note", "expanded from macro 'A'"),
                               ("error", "'x.h' file not found")])


class OtherExpected(unittest.TestCase):
    def test_javac_place_code_and_text(self):
        import gen_javac
        d = {"kind": "MANDATORY_WARNING", "file": "src/A.java", "line": 7, "column": 17, "char_column": 3,
             "key": "compiler.warn.unchecked.meth.invocation.applied", "lint": "unchecked",
             "message": "unchecked call to add(E) as a member of the raw type java.util.List",
             "text": "unchecked call to add(E) as a member of the raw type List\n  where E is a type-variable:"}
        error = {"kind": "ERROR", "file": "src/B.java", "line": 2, "column": 5, "char_column": 5,
                 "key": "compiler.err.cant.resolve", "lint": None, "message": "cannot find symbol\n  symbol: x",
                 "text": None}
        note = {"kind": "NOTE", "file": None, "line": -1, "column": -1, "char_column": -1, "key": "n",
                "lint": None, "message": "Some input files use unchecked or unsafe operations.", "text": "m"}
        got = [(e["file"], e["line"], e["column"], e["level"], e["code"], e["text"])
               for e in gen_javac.javac_expected([d, error, note])]
        self.assertEqual(got, [
            ("src/A.java", 7, 3, "warning", "unchecked", "unchecked call to add(E) as a member of the raw type List"),
            ("src/B.java", 2, 5, "error", None, "cannot find symbol"),
            (None, None, None, "note", None, "m"),
        ])

    def test_clang_tidy_text_over_lines_is_one_line(self):
        got = expect.clang_tidy_expected("Warning", "clang-analyzer-optin.performance.Padding",
                                         "Excessive padding. \nOptimal fields order: \nname, \nbit",
                                         ("a.c", 1, 16), [("Excessive padding. \nname", "a.c", 1, 16)])
        self.assertEqual([e["text"] for e in got],
                         ["Excessive padding. Optimal fields order: name, bit", "Excessive padding. name"])

    def test_make_errors(self):
        for text, made in [("[Makefile:320: dc.info] Error 127", True),
                           ("No rule to make target 'lib/libgzip.a', needed by 'gzip'.", True),
                           ("No rule to make target 'x'.  Stop.", True),
                           ("'x' undeclared (first use in this function)", False),
                           ("expected ';' before '}' token [Error 1]", False)]:
            with self.subTest(text):
                self.assertEqual(bool(compare.MAKE_ERROR.match(text)), made)


class Mutate(unittest.TestCase):
    SOURCE = ('#include <stdio.h>\n/* int hidden; */\nint count(int n) {\n  int total = 0;\n'
              '  for (int i = 0; i < n; i++) total += i;\n  printf("%d;\\n", total);\n  return total;\n}\n')

    def test_each_kind_changes_code_only(self):
        for kind in mutate.KINDS:
            with self.subTest(kind):
                text, what = mutate.mutate(self.SOURCE, kind, random.Random(7))
                self.assertNotEqual(text, self.SOURCE, what)
                # Comments and strings stay as they are.
                self.assertIn("/* int hidden; */", text)
                self.assertIn('"%d;\\n"', text)

    def test_same_seed_same_change(self):
        runs = [mutate.mutate(self.SOURCE, "rename-identifier", random.Random(42)) for _ in range(2)]
        self.assertEqual(runs[0], runs[1])

    def test_java_kinds_change_code(self):
        source = ("import java.util.List;\nimport java.util.ArrayList;\n\nclass A {\n  int f(List<String> xs) {\n"
                  "    int count = 0;\n    List<String> copy = new ArrayList<>(xs);\n    count += copy.size();\n"
                  "    return count;\n  }\n}\n")
        for kind in ("drop-include", "rename-identifier", "break-type", "drop-token"):
            with self.subTest(kind):
                done = mutate._lang_change("java", kind, source, random.Random(3))
                self.assertIsNotNone(done)
                self.assertNotEqual(done[0], source)
        text, _ = mutate._lang_change("java", "break-type", source, random.Random(3))
        self.assertIn("String count = 0;", text)

    def test_no_such_change(self):
        self.assertIsNone(mutate.mutate("/* only a comment */\n", "drop-token", random.Random(1)))


if __name__ == "__main__":
    unittest.main()
