#!/usr/bin/python3
"""Makes the clang and clang++ cases of the oracle corpus (corpus/clang/)
the way gen_gcc.py makes gcc's, with clang 16: each compile runs once
through ccwrap.py with --serialize-diagnostics, and the diagnostics file,
read through libclang, is the answer for the text the same compile printed.

clang 16's -fdiagnostics-format=sarif is not the answer: its results carry
clang's internal diagnostic number instead of the warning option printed in
brackets, and a result's region starts at the first source range of the
diagnostic, not at the column printed (the caret).

    gen_clang.py [--only NAME] [--work DIR]

Needs: clang-16 and libclang1-16 (Debian), and what gen_gcc.py needs."""

import argparse
import ctypes
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import expect  # noqa: E402
import gen_gcc  # noqa: E402

LIBCLANG = "/usr/lib/llvm-16/lib/libclang-16.so.1"
OUT = os.path.join(HERE, "corpus", "clang")

C_FLAGS = "-O2 -Wall -Wextra -Wshadow -Wconversion -Wcast-qual -Wstrict-prototypes -Wmissing-prototypes -Wformat=2"
CXX_FLAGS = "-O2 -Wall -Wextra -Wshadow -Wconversion -Wold-style-cast -Wnon-virtual-dtor -Wformat=2"

PROJECTS = [
    {"name": "xxhash", "package": "xxhash", "version": "0.8.1-1", "lang": "c", "build": "make", "seed": 2001},
    {"name": "libyaml", "package": "libyaml", "version": "0.2.5-1", "lang": "c", "build": "cmake", "seed": 2002},
    {"name": "jansson", "package": "jansson", "version": "2.14-2", "lang": "c", "build": "cmake", "seed": 2003},
    {"name": "expat", "package": "expat", "version": "2.5.0-1+deb12u2", "lang": "c", "build": "cmake",
     "cmake_dir": "expat", "cmake_args": ["-DEXPAT_BUILD_DOCS=OFF"], "seed": 2004},
    {"name": "cmark", "package": "cmark", "version": "0.30.2-6", "lang": "c", "build": "cmake", "seed": 2005},
    {"name": "double-conversion", "package": "double-conversion", "version": "3.2.1-1", "lang": "c++",
     "build": "cmake", "seed": 2006},
    {"name": "snappy", "package": "snappy", "version": "1.1.9-3", "lang": "c++", "build": "cmake",
     "cmake_args": ["-DSNAPPY_BUILD_TESTS=OFF", "-DSNAPPY_BUILD_BENCHMARKS=OFF"], "seed": 2007},
    {"name": "leveldb", "package": "leveldb", "version": "1.23-4", "lang": "c++", "build": "cmake",
     "cmake_args": ["-DLEVELDB_BUILD_TESTS=OFF", "-DLEVELDB_BUILD_BENCHMARKS=OFF"], "seed": 2008},
    {"name": "jsoncpp", "package": "libjsoncpp", "version": "1.9.5-4", "lang": "c++", "build": "cmake",
     "cmake_args": ["-DJSONCPP_WITH_TESTS=OFF"], "seed": 2009},
]


class _String(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("flags", ctypes.c_uint)]


class _Location(ctypes.Structure):
    _fields_ = [("ptr_data", ctypes.c_void_p * 2), ("int_data", ctypes.c_uint)]


def _libclang():
    lib = ctypes.CDLL(LIBCLANG)
    p, u = ctypes.c_void_p, ctypes.c_uint
    for name, res, args in [
        ("clang_loadDiagnostics", p, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(_String)]),
        ("clang_getNumDiagnosticsInSet", u, [p]),
        ("clang_getDiagnosticInSet", p, [p, u]),
        ("clang_getDiagnosticSeverity", ctypes.c_int, [p]),
        ("clang_getDiagnosticLocation", _Location, [p]),
        ("clang_getFileLocation", None, [_Location, ctypes.POINTER(p), ctypes.POINTER(u), ctypes.POINTER(u),
                                         ctypes.POINTER(u)]),
        ("clang_getFileName", _String, [p]),
        ("clang_getCString", ctypes.c_char_p, [_String]),
        ("clang_disposeString", None, [_String]),
        ("clang_getDiagnosticSpelling", _String, [p]),
        ("clang_getDiagnosticOption", _String, [p, ctypes.POINTER(_String)]),
        ("clang_getChildDiagnostics", p, [p]),
        ("clang_disposeDiagnosticSet", None, [p]),
    ]:
        f = getattr(lib, name)
        f.restype, f.argtypes = res, args
    return lib


_LIB = None


def load_dia(path):
    """A serialized diagnostics file as a list of {"severity", "file", "line",
    "column", "option", "text", "children"}; severity as libclang numbers it
    (0 ignored, 1 note, 2 warning, 3 error, 4 fatal)."""
    global _LIB
    if _LIB is None:
        _LIB = _libclang()
    lib = _LIB

    def text(s):
        v = lib.clang_getCString(s)
        lib.clang_disposeString(s)
        return v.decode("utf-8", "surrogateescape") if v is not None else None

    def walk(diags):
        out = []
        for i in range(lib.clang_getNumDiagnosticsInSet(diags)):
            d = lib.clang_getDiagnosticInSet(diags, i)
            f, line, col, off = ctypes.c_void_p(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
            lib.clang_getFileLocation(lib.clang_getDiagnosticLocation(d), ctypes.byref(f), ctypes.byref(line),
                                      ctypes.byref(col), ctypes.byref(off))
            disable = _String()
            option = text(lib.clang_getDiagnosticOption(d, ctypes.byref(disable)))
            lib.clang_disposeString(disable)
            out.append({"severity": lib.clang_getDiagnosticSeverity(d),
                        "file": text(lib.clang_getFileName(f)) if f.value else None,
                        "line": line.value, "column": col.value, "option": option,
                        "text": text(lib.clang_getDiagnosticSpelling(d)),
                        "children": walk(lib.clang_getChildDiagnostics(d))})
        return out

    error, message = ctypes.c_int(), _String()
    diags = lib.clang_loadDiagnostics(path.encode(), ctypes.byref(error), ctypes.byref(message))
    if not diags:
        raise SystemExit(f"gen_clang.py: {path}: {text(message)}")
    lib.clang_disposeString(message)
    out = walk(diags)
    lib.clang_disposeDiagnosticSet(diags)
    return out


def clang_expectations(records, log):
    out = []
    for r in gen_gcc.locate(records, log):
        diags = load_dia(r["dia"]) if os.path.exists(r["dia"]) else []
        out.extend(expect.clang_expected(diags))
    return out


CLANG = {
    "name": "clang", "out": OUT, "c_flags": C_FLAGS, "cxx_flags": CXX_FLAGS, "real_dir": "/usr/lib/llvm-16/bin",
    "cc": "clang", "cxx": "clang++",
    "oracle": {"c": "clang", "c++": "clang++"}, "version": ["/usr/lib/llvm-16/bin/clang", "-dumpversion"],
    "expectations": clang_expectations, "generator": "tests/oracle/gen_clang.py",
    "structured_command": "each compile with --serialize-diagnostics FILE (tests/oracle/ccwrap.py), read with libclang",
}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--only", help="only this project")
    ap.add_argument("--work", default="/tmp/oracle-clang", help="where sources are fetched and built")
    ap.add_argument("--variant", help="only this variant (warnings, mutated, mutated2, mutated3; -ninja/-make alike)")
    ap.add_argument("--reexpect", action="store_true",
                    help="only make the expectations again, from the logs and the records of the last builds")
    args = ap.parse_args()
    gen_gcc.run(args, PROJECTS, CLANG)


if __name__ == "__main__":
    main()
