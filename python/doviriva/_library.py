"""The command line's commands as a library (libdoviriva_cli.so), through ctypes.

The library's C API (cli/doviriva_cli.h) runs the program's own commands in
this process and hands back what they would print, so every walk, detection
and report here is the program's, not a copy. ctypes lets the GIL go for the
length of each call; the library takes one call at a time per process.
"""
from __future__ import annotations

import ctypes
import ctypes.util
import os
import threading
from pathlib import Path
from typing import NamedTuple, Optional, Sequence


class _Result(ctypes.Structure):
    _fields_ = [
        ("code", ctypes.c_int),
        ("output", ctypes.c_void_p),
        ("output_length", ctypes.c_size_t),
        ("notes", ctypes.c_void_p),
        ("notes_length", ctypes.c_size_t),
    ]


class Outcome(NamedTuple):
    code: int
    output: bytes
    notes: list[str]


_LIBRARY_NAME = "libdoviriva_cli.so"
_loaded: Optional[ctypes.CDLL] = None
_loading = threading.Lock()


def _candidates() -> list[str]:
    found = []
    given = os.environ.get("DOVIRIVA_LIBRARY")
    if given:
        return [given]
    beside = Path(__file__).resolve().parent / _LIBRARY_NAME
    if beside.is_file():
        found.append(str(beside))
    system = ctypes.util.find_library("doviriva_cli")
    if system:
        found.append(system)
    found.append(_LIBRARY_NAME)
    return found


def library() -> ctypes.CDLL:
    """The library, loaded once per process: DOVIRIVA_LIBRARY (a path) when
    set, else a copy beside this package, else the system's."""
    global _loaded
    with _loading:
        if _loaded is not None:
            return _loaded
        problems = []
        for path in _candidates():
            try:
                lib = ctypes.CDLL(path)
                break
            except OSError as e:
                problems.append(str(e))
        else:
            raise ImportError("cannot load " + _LIBRARY_NAME + ": " + "; ".join(problems))
        strings = ctypes.POINTER(ctypes.c_char_p)
        lib.dvc_call.argtypes = [ctypes.c_int, strings, ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(_Result)]
        lib.dvc_call.restype = ctypes.c_int
        lib.dvc_write.argtypes = [ctypes.c_int, strings, ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(_Result)]
        lib.dvc_write.restype = ctypes.c_int
        lib.dvc_result_free.argtypes = [ctypes.POINTER(_Result)]
        lib.dvc_result_free.restype = None
        _loaded = lib
        return lib


def _encode(args: Sequence[str]) -> "ctypes.Array[ctypes.c_char_p]":
    items = [os.fsencode(a) for a in args]
    return (ctypes.c_char_p * len(items))(*items)


def _outcome(result: _Result) -> Outcome:
    output = ctypes.string_at(result.output, result.output_length) if result.output else b""
    notes = ctypes.string_at(result.notes, result.notes_length).decode("utf-8", "replace") if result.notes else ""
    return Outcome(result.code, output, notes.splitlines())


def call(args: Sequence[str], stdin: Optional[bytes] = None) -> Outcome:
    """`doviriva ARGS...` in this process; a log named "-" reads `stdin`."""
    lib = library()
    result = _Result()
    argv = _encode(args)
    try:
        lib.dvc_call(len(args), argv, stdin, len(stdin) if stdin is not None else 0, ctypes.byref(result))
        return _outcome(result)
    finally:
        lib.dvc_result_free(ctypes.byref(result))


def write(args: Sequence[str], messages: bytes) -> Outcome:
    """Messages (parse's JSON Lines) written in an output format."""
    lib = library()
    result = _Result()
    argv = _encode(args)
    try:
        lib.dvc_write(len(args), argv, messages, len(messages), ctypes.byref(result))
        return _outcome(result)
    finally:
        lib.dvc_result_free(ctypes.byref(result))
