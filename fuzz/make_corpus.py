#!/usr/bin/env python3
"""Writes the walk fuzzer's seed corpus: small logs for every parser.

The logs are the string literals of the parser tests (tests/*.cpp): a
literal that names a parser starts that parser's run, and every following
literal that holds a line feed is one of its logs, until the next parser
name. Parsers without test logs get the hand-written samples below. Each
seed starts with the two control bytes of the harness (parser index,
setting), see walk_fuzzer.cpp.

    fuzz/make_corpus.py [OUT_DIR]     (default fuzz/corpus)

Also usable as a module: parser_names() and test_logs() feed the benchmark
log generator.
"""
import hashlib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAX_SEEDS = 16      # per parser and setting
MAX_SEED_LEN = 2048

# Samples for parsers whose tests hold no log yet or build their logs in
# code (one or two messages each, some with noise around them).
HAND_SAMPLES = {
    "UNIBench": ["main.c".ljust(45) + "17".ljust(6) + "4".ljust(3) + "undefined name\n"
                 + "util.c".ljust(45) + "3".ljust(6) + "12".ljust(3) + "bad cast\n"],
    "SofttoolsZ80": ["  test.z80[12] - Error 23: Undefined symbol\nlib.z80[7] WARNING 4 Truncated\n"],
    "Gcc": ["gcc -c a.c\nsrc/a.c:12: undefined reference\nC:\\x\\a.c:7: Warning: implicit\n"],
    "2500AD_8051": ["Input Filename : prog.a51\n  42  0010  MOV A,#X\n      ***** Undefined symbol *****\n"
                    "  43  0012  NOP\n"],
    "ObjectView": ["Compilation messages for main.cv\n*** [Line:12,Col:5]\n   Undefined type\n"
                   "*** [Line:3,Col:1] in include file : defs.h\n   Bad name\n"],
    "CFW": ["prog.app compiled\nLine 7: CAUTION!, label never used\nLine 9: ERROR!, bad\n"],
    "OracleSQL": ["Precompiling emp.pc\n  12  ....^\nPCC-S-0001: bad\n  20  ..^\nPCC-W-0002: worse\n"],
    "Asm96": ["SOURCE FILE: A.A96\n#3 LINE 20\n  MOV X\n#3 UNDEFINED SYMBOL\n#4 LINE 22\n"],
    "PCLint1": ["--- Module: a.c\nError 129: declaration expected\n        _\n"
                "a.c  14  Warning 522: Expected void\n"],
    "PCLint2": ["--- Module: a.c\na.c 14:7 Error 10: Expecting ';'\nWarning 5: plain\n"],
    "Asm51": ["Error in 34: undefined symbol\n  mov a,x\n        ^\n"
              "Error in 12/34 in\"inc.a51\": bad operand\n\n\t  ^\n"],
    "LiantCOBOL85": ["   12  MOVE A TO B.\nxxxxx    ^\n**   1)  12: E  data name undefined\n"],
    "Archimedes": ["  x = y +;\n-----^\n\"a.c\",12  Error[33]: bad\n-^\n\"b.c\",3  Warning[12]: odd\n"],
    "MSCobol": ["  12  MOVE X TO Y.\n  12-S*****    *  undefined\n  13  STOP RUN.\n"],
    "PLM96": ["*** ERROR 2 (LINE 17): BAD SYNTAX\n*** WARNING 5 (INC.PLM,5): X\n"],
    "PLM51": ["*** WARNING 150 IN 3 (LINE #3), NO EFFECT\n*** ERROR 1 IN 4 (LINE #9), BAD\n"],
    "F77L3": ["File a.for, line 12: bad\nFatal - syntax error in statement\n"],
    "PowerPC": ["\"a.c\", line 12: undefined x\n\"b.c\", line 3:\n"],
    "HICROSS": ["x.c(12): undefined symbol\nmake: done\ny.c(4):  : bad\n"],
    "D3AS": ["asm a.s\na.s:ERROR: in line 12: bad operand\nb.s:warning: at line 3: odd\n"],
    "D3CA": ["a.c: 12: undeclared x\nC:\\src\\b.c: 5: drive\n"],
    "D3CB": ["\"a.c\", line 12: undefined x\n\"b.c\", line 3: odd\n"],
    "MicrotecNewH8": ["  12  000010  MOV.W R1,R2\n  ***** ERROR (214) Illegal operand\n"
                      "  13  000014  NOP\n  ** WARNING 12: odd\n"],
    "BSOAsm196": ["  SOURCE FILE: prog.a96\n  12  LD AX,#1\n*** ERROR #12 IN STMT 4 (LINE 12), bad operand\n"
                  "*** WARNING #3 IN STMT 5 (LINE 13), odd\n"],
    "NeuronC": ["Warning: a.nc(12): unused\n  variable x\nError: b.nc(3):\n"],
    "IntrolC68331": ["File: main.c\n12: x = y +;\n******  syntax error\n40000: z;\n****** bad\n"],
    "MasmA51": ["ASSEMBLER INVOKED BY: C:\\A51\\A51.EXE PROG.A51 DEBUG\n  12  MOV A,X\n"
                "*** ERROR #12, LINE #12, undefined symbol\n*** WARNING #3, LINE #40000, odd\n"],
}

# Setting calls worth seeding: parser -> (setting index, argument) pairs.
SETTINGS = {
    "RealiaCobol": [(1, b".COB"), (1, b"cpy")],
    "MicrotecAsm80": [(2, b"1")],
    "Lod180": [(3, b"lst"), (3, b".obj")],
}


def parser_names():
    """The 123 base names in registration order."""
    with open(os.path.join(ROOT, "frame", "names.cpp"), encoding="utf-8") as f:
        text = f.read()
    names = []
    for table in re.finditer(r"kParserNames\d\[\]\s*=\s*\{(.*?)\};", text, re.S):
        names += re.findall(r'"([^"]+)"', table.group(1))
    return names


_ESCAPES = {"n": 10, "t": 9, "r": 13, "0": 0, "a": 7, "b": 8, "f": 12, "v": 11,
            "\\": 92, '"': 34, "'": 39, "?": 63}


def _unescape(body):
    out = bytearray()
    i = 0
    while i < len(body):
        ch = body[i]
        if ch != "\\":
            out += ch.encode("utf-8")
            i += 1
            continue
        i += 1
        e = body[i] if i < len(body) else ""
        if e == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 1:])
            out.append(int(m.group(0), 16) & 0xff if m else 0)
            i += 1 + (len(m.group(0)) if m else 0)
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i:])
            out.append(int(m.group(0), 8) & 0xff)
            i += len(m.group(0))
        else:
            out.append(_ESCAPES.get(e, ord(e) if e else 92))
            i += 1
    return bytes(out)


def _literals(source):
    """String literals of a C++ source in order, adjacent ones joined. A
    named constant initialised with a literal («const char kLog[] = "..."»)
    is not given where it is defined but wherever its name is used."""
    tokens = []
    constants = {}
    defining = None  # constant whose literal is being read
    i, n = 0, len(source)
    last_end = -1
    while i < n:
        c = source[i]
        if (c.isalpha() or c == "_") and not (c == "R" and source.startswith('R"', i)):
            m = re.match(r"\w+", source[i:])
            word = m.group(0)
            if word in constants and not source[i - 1:i].isalnum():
                tokens.append((i, constants[word]))
                last_end = -1
            i += len(word)
            continue
        if source.startswith("//", i):
            j = source.find("\n", i)
            i = n if j < 0 else j
        elif source.startswith("/*", i):
            j = source.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == "'":
            m = re.match(r"'(\\.|[^'\\])*'", source[i:])
            i += len(m.group(0)) if m else 1
        elif c == '"' or (c == "R" and source.startswith('R"', i) and not source[i - 1:i].isalnum()):
            start = i
            if c == "R":
                m = re.match(r'R"([^(\s]*)\(', source[i:])
                end = source.find(")" + m.group(1) + '"', i + len(m.group(0)))
                value = source[i + len(m.group(0)):end].encode("utf-8")
                i = end + len(m.group(1)) + 2
            else:
                m = re.match(r'"((\\.|[^"\\\n])*)"', source[i:])
                if not m:
                    i += 1
                    continue
                value = _unescape(m.group(1))
                i += len(m.group(0))
            joined = last_end >= 0 and source[last_end:start].strip() == ""
            if joined and defining:
                constants[defining] += value
            elif joined and tokens:
                tokens[-1] = (tokens[-1][0], tokens[-1][1] + value)
            else:
                d = re.search(r"(\w+)\s*(\[\s*\])?\s*=\s*$", source[max(0, start - 80):start])
                defining = d.group(1) if d else None
                if defining:
                    constants[defining] = value
                else:
                    tokens.append((start, value))
            last_end = i
        else:
            i += 1
    return tokens


def _test_bodies(source):
    """(start, end) of every TEST, TEST_F and TEST_P body."""
    bodies = []
    for m in re.finditer(r"\bTEST(_F|_P)?\s*\([^)]*\)\s*\{", source):
        depth, i = 1, m.end()
        while i < len(source) and depth:
            depth += {"{": 1, "}": -1}.get(source[i], 0)
            i += 1
        bodies.append((m.start(), i))
    return bodies


def test_logs(names=None):
    """parser -> list of logs (bytes) found in the tests, in file order."""
    names = names or parser_names()
    known = set(names)
    logs = {name: [] for name in names}
    tests = os.path.join(ROOT, "tests")
    for file in sorted(os.listdir(tests)):
        if not (file.endswith("_test.cpp") and (file.startswith("set_") or file.startswith("gcc"))):
            continue
        with open(os.path.join(tests, file), encoding="utf-8", errors="replace") as f:
            source = f.read()
        literals = _literals(source)
        # A TEST body that names one parser only: all its logs are that
        # parser's, wherever they stand in the body.
        owner = {}
        for start, end in _test_bodies(source):
            inside = [lit for pos, lit in literals if start <= pos < end]
            named = {lit.decode("utf-8", "replace") for lit in inside} & known
            if len(named) == 1:
                for pos, _ in literals:
                    if start <= pos < end:
                        owner[pos] = next(iter(named))
        current = "Gcc" if file.startswith("gcc") else None
        for pos, lit in literals:
            text = lit.decode("utf-8", "replace")
            if text in known:
                current = text
                continue
            target = owner.get(pos, current)
            if target and b"\n" in lit and len(lit) <= MAX_SEED_LEN and lit not in logs[target]:
                logs[target].append(lit)
    for name, samples in HAND_SAMPLES.items():
        for s in samples:
            b = s.encode("utf-8")
            if b not in logs[name]:
                logs[name].append(b)
    return logs


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "fuzz", "corpus")
    os.makedirs(out, exist_ok=True)
    for f in os.listdir(out):
        os.remove(os.path.join(out, f))
    names = parser_names()
    logs = test_logs(names)
    written, empty = 0, []
    for index, name in enumerate(names):
        seeds = logs[name][:MAX_SEEDS]
        if not seeds:
            empty.append(name)
        variants = [(0, b"")] + SETTINGS.get(name, [])
        for setting, arg in variants:
            for log in seeds:
                data = bytes([index, setting | (len(arg) << 3)]) + arg + log
                digest = hashlib.sha1(data).hexdigest()[:12]
                with open(os.path.join(out, f"{name}-{digest}"), "wb") as f:
                    f.write(data)
                written += 1
    print(f"{written} seeds for {len(names) - len(empty)} parsers in {out}")
    if empty:
        print("no test logs for: " + " ".join(empty))


if __name__ == "__main__":
    main()
