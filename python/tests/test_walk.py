"""The Python package against the command line: the same walks, detection and
reports, field for field, on the real logs of the tests."""
from __future__ import annotations

import json
import os
import subprocess
import threading
from pathlib import Path

import pytest

import doviriva

ROOT = Path(__file__).resolve().parents[2]
CLI = os.environ["DOVIRIVA_CLI"]
REAL = ROOT / "tests" / "data" / "real" / "gcc"
LOGS = sorted(REAL.glob("*.log")) + [ROOT / "samples" / "gcc-build.log", ROOT / "tests" / "data" / "mixed" / "cargo" / "build.log"]


def cli_json(*args: str, stdin: bytes | None = None) -> tuple[int, list[dict]]:
    done = subprocess.run([CLI, *args], input=stdin, capture_output=True, check=False)
    return done.returncode, [json.loads(line) for line in done.stdout.splitlines() if line.strip()]


# Detection (tool "auto") on a few, the named tool on the rest.
AUTO = {"gcc-build.log", "build.log", "clang-c.log", "gxx-template.log"}


@pytest.mark.parametrize("log", LOGS, ids=lambda p: p.name)
def test_walk_gives_what_the_command_line_gives(log: Path) -> None:
    tool = "auto" if log.name in AUTO else "gcc"
    code, expected = cli_json("parse", "--tool", tool, "--format", "json", "--jobs", "1", str(log))
    assert code == 0
    got = [m.to_json() for m in doviriva.walk(str(log), tool=tool)]
    for m in got:
        m.pop("new_context", None)
    assert got == expected
    assert got, "every one of these logs holds messages"


def test_path_bytes_and_text_walk_alike() -> None:
    log = ROOT / "samples" / "gcc-build.log"
    data = log.read_bytes()
    by_path = list(doviriva.walk(log, tool="gcc"))
    by_bytes = list(doviriva.walk(data, tool="gcc", name=str(log)))
    by_text = list(doviriva.walk(text=data.decode("utf-8"), tool="gcc", name=str(log)))
    assert by_path == by_bytes == by_text
    assert len(by_path) == 8
    first = by_path[0]
    assert (first.tool, first.file, first.line, first.column, first.level) == ("Gcc", "src/parse.c", 8, 21, "error")
    assert first.text.startswith("assignment of read-only location")


def test_walk_options_reach_the_walk(tmp_path: Path) -> None:
    log = tmp_path / "ci.log"
    log.write_text(
        "2024-01-02T03:04:05.1234567Z /home/runner/work/p/p/src/a.c:3:5: warning: unused variable 'x' [-Wunused-variable]\n"
        "2024-01-02T03:04:05.1234567Z /home/runner/work/p/p/src/b.c:7:1: error: expected ';' before '}' token\n"
    )
    options = dict(strip_prefix=r"\S+Z ", path_map={"/home/runner/work/p/p": ""}, paths="relative")
    got = [m.to_json() for m in doviriva.walk(log, tool="gcc", **options)]
    for m in got:
        m.pop("new_context", None)
    code, expected = cli_json(
        "parse", "--tool", "gcc", "--format", "json", "--strip-prefix", r"\S+Z ",
        "--path-map", "/home/runner/work/p/p=", "--paths", "relative", str(log),
    )
    assert got == expected
    assert [m["resolved_file"] for m in got] == ["src/a.c", "src/b.c"]
    assert [m["code"] for m in got] == ["-Wunused-variable", None]


def test_baseline_keeps_only_new_messages(tmp_path: Path) -> None:
    old = tmp_path / "old.log"
    new = tmp_path / "new.log"
    old.write_text("a.c:1:1: warning: old one [-Wx]\n")
    new.write_text("a.c:2:1: warning: old one [-Wx]\na.c:9:1: error: new one\n")
    baseline = tmp_path / "baseline.json"
    baseline.write_text(doviriva.to_json(doviriva.walk(old, tool="gcc")))
    got = list(doviriva.walk(new, tool="gcc", baseline=str(baseline)))
    assert [(m.line, m.text) for m in got] == [(9, "new one")]


@pytest.mark.parametrize(
    "call, words",
    [
        (lambda: doviriva.walk("/no/such/file.log", tool="gcc"), "cannot read the log"),
        (lambda: doviriva.walk(b"x", tool="no-such-tool"), "unknown tool"),
        (lambda: doviriva.walk(b"x", tool="gcc", strip_prefix="("), "missing )"),
        (lambda: doviriva.walk(b"x", tool="gcc", paths="sideways"), "--paths"),
        (lambda: doviriva.write([{"tool": "Gcc", "line": "two"}], "json"), "not a whole number"),
    ],
)
def test_errors_are_exceptions_with_the_librarys_words(call, words: str) -> None:
    with pytest.raises(doviriva.DovirivaError) as caught:
        list(call())
    assert words in str(caught.value)
    assert caught.value.code == 2


def test_a_log_that_looks_like_an_option_is_a_file(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.chdir(tmp_path)
    Path("--format=sarif").write_text("a.c:1:2: error: x\n")
    got = list(doviriva.walk("--format=sarif", tool="gcc"))
    assert [(m.file, m.line, m.text) for m in got] == [("a.c", 1, "x")]


@pytest.mark.parametrize("fmt", ["gnu", "json", "sarif", "github", "checkstyle", "codeclimate", "rdjsonl"])
def test_writers_are_the_command_lines(fmt: str) -> None:
    log = REAL / "gxx-template.log"
    messages = list(doviriva.walk(log, tool="gcc", paths="as-is"))
    done = subprocess.run(
        [CLI, "parse", "--tool", "gcc", "--format", fmt, "--paths", "as-is", str(log)], capture_output=True, check=True
    )
    assert doviriva.write(messages, fmt, paths="as-is") == done.stdout.decode("utf-8")


def test_detect_and_tools() -> None:
    found = doviriva.detect(ROOT / "samples" / "gcc-build.log")
    assert found.tool == "Gcc"
    assert found.tools == ["Gcc"]
    assert found.candidates and found.candidates[0]["tool"] == "Gcc"
    code, expected = cli_json("detect", "--format", "json", str(ROOT / "samples" / "gcc-build.log"))
    assert found.candidates == expected[0]["ranking"]
    listed = doviriva.tools()
    names = {t.name for t in listed}
    assert {"Gcc", "Rustc", "MSBuild"} <= names
    assert {t.kind for t in listed} == {"parser", "format", "report"}
    assert len([t for t in listed if t.kind == "parser"]) == 123


def test_two_threads_walk_what_two_processes_walk() -> None:
    logs = LOGS[:6]
    expected = {str(log): cli_json("parse", "--tool", "gcc", "--format", "json", str(log))[1] for log in logs}
    results: dict[str, list] = {}
    failures: list[BaseException] = []

    def worker(chunk: list[Path]) -> None:
        try:
            for _ in range(3):
                for log in chunk:
                    results[str(log)] = [
                        {k: v for k, v in m.to_json().items() if k != "new_context"}
                        for m in doviriva.walk(log, tool="gcc")
                    ]
        except BaseException as e:  # reported by the main thread
            failures.append(e)

    threads = [threading.Thread(target=worker, args=(logs[i::2],)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures
    assert results == expected


def test_to_frame() -> None:
    pandas = pytest.importorskip("pandas")
    messages = list(doviriva.walk(ROOT / "samples" / "gcc-build.log", tool="gcc"))
    frame = doviriva.to_frame(messages)
    assert isinstance(frame, pandas.DataFrame)
    assert len(frame) == len(messages)
    assert list(frame["line"]) == [m.line for m in messages]
    assert frame["level"].value_counts().to_dict() == {
        level: sum(1 for m in messages if m.level == level) for level in {m.level for m in messages}
    }
