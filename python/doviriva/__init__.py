"""Build logs walked message by message: file, line, column, level, code and text.

The walks, the detection of the tool that wrote a log and the report writers
are the command line's own, called in this process through its library
(libdoviriva_cli.so): what ``walk`` gives is what ``doviriva parse --format
json`` prints, field for field.

    import doviriva
    for m in doviriva.walk("build.log", tool="gcc"):
        print(m.resolved_file, m.line, m.level, m.text)
    sarif = doviriva.to_sarif(doviriva.walk("build.log"))
"""
from __future__ import annotations

import json
import logging
import os
from dataclasses import dataclass, field
from typing import Any, Iterable, Iterator, Mapping, Optional, Sequence, Union

from . import _library

__all__ = [
    "DovirivaError",
    "WalkStopped",
    "Message",
    "Tool",
    "Detection",
    "walk",
    "detect",
    "tools",
    "write",
    "to_gnu",
    "to_json",
    "to_sarif",
    "to_github",
    "to_checkstyle",
    "to_codeclimate",
    "to_rdjsonl",
    "to_frame",
]

_log = logging.getLogger("doviriva")

Log = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview]


class DovirivaError(Exception):
    """A walk, a detection or a write that failed: the library's own words."""

    def __init__(self, message: str, code: int, notes: Sequence[str] = ()):
        super().__init__(message)
        self.code = code
        self.notes = list(notes)


class WalkStopped(DovirivaError):
    """The parser made no progress and its walk was ended; `messages` holds
    what it had reported until then."""

    def __init__(self, message: str, code: int, notes: Sequence[str], messages: list["Message"]):
        super().__init__(message, code, notes)
        self.messages = messages


@dataclass(frozen=True, slots=True)
class Message:
    """One message: as the tool's reader reported it (result, file, line,
    column, message, output_line), as a person reads it (level, code, text),
    and where it came from (tool, log, resolved_file)."""

    tool: str
    file: Optional[str]
    resolved_file: Optional[str]
    line: Optional[int]
    column: Optional[int]
    level: str
    code: Optional[str]
    text: str
    log: str
    output_line: int
    result: int
    message: Optional[str]
    severity: str = ""  # the result's word: "warning" for 1, else "error"
    # A line before it opened a new context ("a.c: In function 'f':"): SARIF
    # relates the messages of one context.
    new_context: bool = False

    @classmethod
    def from_json(cls, item: Mapping[str, Any]) -> "Message":
        file = item.get("file")
        return cls(
            tool=item.get("tool", ""),
            file=file,
            resolved_file=item.get("resolved_file", file),
            line=item.get("line"),
            column=item.get("column"),
            level=item.get("level", ""),
            code=item.get("code"),
            text=item.get("text", ""),
            log=item.get("log", "-"),
            output_line=item.get("output_line", 0),
            result=item.get("result", 0),
            message=item.get("message"),
            severity=item.get("severity", ""),
            new_context=bool(item.get("new_context", False)),
        )

    def to_json(self) -> dict[str, Any]:
        """The fields as ``parse --format json`` names them (new_context only
    when true: the program's own json output never carries it)."""
        out: dict[str, Any] = {
            "tool": self.tool,
            "result": self.result,
            "severity": self.severity or ("warning" if self.result == 1 else "error"),
            "file": self.file,
            "line": self.line,
            "column": self.column,
            "message": self.message,
            "output_line": self.output_line,
            "level": self.level,
            "code": self.code,
            "text": self.text,
            "log": self.log,
        }
        if self.resolved_file is not None and self.resolved_file != self.file:
            out["resolved_file"] = self.resolved_file
        if self.new_context:
            out["new_context"] = True
        return out


@dataclass(frozen=True)
class Tool:
    """A tool the library reads: a parser or a data format."""

    name: str
    kind: str  # "parser", "format" or "report" (a report kind: SARIF, an analyzer's JSON)
    aliases: list[str]
    description: str
    sample: str
    details: dict[str, Any] = field(default_factory=dict)  # every other field `list` gives


@dataclass(frozen=True)
class Detection:
    """Which tool wrote a log: the best tool (None when none was
    recognised), the tools ``tool="auto"`` walks with, the verdict and every
    candidate with its evidence, best first."""

    log: str
    tool: Optional[str]
    tools: list[str]
    verdict: Optional[dict[str, Any]]
    candidates: list[dict[str, Any]]
    details: dict[str, Any] = field(default_factory=dict)


def _notes(notes: Iterable[str]) -> None:
    for line in notes:
        _log.info("%s", line)


def _problem(outcome: _library.Outcome, what: str) -> str:
    lines = [n[len("doviriva: "):] if n.startswith("doviriva: ") else n for n in outcome.notes]
    return lines[-1] if lines else f"{what} failed with exit code {outcome.code}"


def _log_argument(log: Optional[Log], text: Optional[str], name: Optional[str]) -> tuple[str, Optional[bytes]]:
    """The log's name on the command line and, for a log given as data, its
    bytes (standard input)."""
    if (log is None) == (text is None):
        raise TypeError("give the log (a path or bytes) or text=, one of them")
    if text is not None:
        if not isinstance(text, str):
            raise TypeError("text= wants a str")
        return name or "-", text.encode("utf-8")
    if isinstance(log, (bytes, bytearray, memoryview)):
        return name or "-", bytes(log)
    path = os.fspath(log)
    if not isinstance(path, str):
        path = os.fsdecode(path)
    if path == "-" or path.startswith("-"):
        path = os.path.join(".", path)  # a file, never an option or standard input
    return path, None


def _option(flag: str, value: Any) -> list[str]:
    return [f"{flag}={value}"]


def _walk_options(
    strip_prefix: Optional[str],
    path_map: Union[Mapping[str, str], Sequence[str], None],
    exec_dir: Optional[str],
    source: Optional[str],
    other: Optional[str],
    buffers: Sequence[str],
    settings: Union[Mapping[str, Optional[str]], Sequence[str], None],
    threads: Optional[int],
) -> list[str]:
    args: list[str] = []
    if strip_prefix is not None:
        args += _option("--strip-prefix", strip_prefix)
    if path_map:
        items = [f"{k}={v}" for k, v in path_map.items()] if isinstance(path_map, Mapping) else list(path_map)
        for item in items:
            args += _option("--path-map", item)
    if exec_dir is not None:
        args += _option("--exec-dir", os.fspath(exec_dir))
    if source is not None:
        args += _option("--source", os.fspath(source))
    if other is not None:
        args += _option("--other", os.fspath(other))
    for b in buffers:
        args += _option("--buffer", os.fspath(b))
    if settings:
        items = (
            [k if v is None else f"{k}={v}" for k, v in settings.items()]
            if isinstance(settings, Mapping)
            else list(settings)
        )
        for item in items:
            args += _option("--set", item)
    if threads is not None:
        args += _option("--threads", int(threads))
    return args


def _global_options(formats: Sequence[str]) -> list[str]:
    args: list[str] = []
    for d in formats:
        args += _option("--formats", os.fspath(d))
    return args


def walk(
    log: Optional[Log] = None,
    tool: str = "auto",
    *,
    text: Optional[str] = None,
    name: Optional[str] = None,
    strip_prefix: Optional[str] = None,
    path_map: Union[Mapping[str, str], Sequence[str], None] = None,
    exec_dir: Optional[str] = None,
    source: Optional[str] = None,
    other: Optional[str] = None,
    buffers: Sequence[str] = (),
    settings: Union[Mapping[str, Optional[str]], Sequence[str], None] = None,
    baseline: Optional[str] = None,
    paths: Optional[str] = None,
    threads: Optional[int] = None,
    formats: Sequence[str] = (),
) -> Iterator[Message]:
    """The messages of one log, in log order.

    `log` is a path (str or path-like) or the log's bytes; `text=` takes the
    log as a str. `tool` is a tool's name or alias, several joined by
    commas, or "auto" (detected from the log). The options are the command
    line's: `strip_prefix` (an RE2 pattern cut from every line), `path_map`
    ({FROM: TO} or ["FROM=TO"]), `exec_dir`, `source`/`other`/`buffers`
    (the host's buffers), `settings` ({NAME: VALUE} or ["NAME=VALUE"]),
    `baseline` (only the messages new since an earlier json or sarif
    output), `paths` (the style of resolved_file: as-is, native, relative,
    absolute), `threads`, `formats` (directories of the user's formats);
    `name` names a log given as data. The walk runs with the GIL released;
    notes the program would print go to the "doviriva" logger.
    Raises DovirivaError (WalkStopped when the parser made no progress)."""
    log_name, data = _log_argument(log, text, name)
    args = _global_options(formats) + ["parse"] + _option("--tool", tool) + ["--format=json"]
    args += _walk_options(strip_prefix, path_map, exec_dir, source, other, buffers, settings, threads)
    if baseline is not None:
        args += _option("--baseline", os.fspath(baseline))
    if paths is not None:
        args += _option("--paths", paths)
    if data is not None and log_name != "-":
        # A log given as data under a name of its own: standard input, named.
        args += ["-"]
    else:
        args += [log_name]
    outcome = _library.call(args, data)
    renamed = log_name if data is not None and log_name != "-" else None
    if outcome.code == 3:
        messages = list(_messages(outcome.output, renamed))
        raise WalkStopped(_problem(outcome, "the walk"), outcome.code, outcome.notes, messages)
    if outcome.code not in (0, 1):
        raise DovirivaError(_problem(outcome, "the walk"), outcome.code, outcome.notes)
    _notes(outcome.notes)
    return _messages(outcome.output, renamed)


def _messages(output: bytes, log: Optional[str]) -> Iterator[Message]:
    """The messages of a walk's JSON lines, made as they are asked for."""
    loads = json.loads
    for line in output.splitlines():
        if not line:
            continue
        item = loads(line)
        if log is not None:
            item["log"] = log
        yield Message.from_json(item)


def detect(
    log: Optional[Log] = None,
    *,
    text: Optional[str] = None,
    name: Optional[str] = None,
    strip_prefix: Optional[str] = None,
    formats: Sequence[str] = (),
) -> Detection:
    """Which tool wrote the log: the ranking with its evidence and verdict,
    as ``doviriva detect --format json`` gives it."""
    log_name, data = _log_argument(log, text, name)
    args = _global_options(formats) + ["detect", "--format=json"]
    if strip_prefix is not None:
        args += _option("--strip-prefix", strip_prefix)
    args += ["-" if data is not None else log_name]
    outcome = _library.call(args, data)
    lines = [line for line in outcome.output.splitlines() if line.strip()]
    if outcome.code != 0 or not lines:
        raise DovirivaError(_problem(outcome, "detection"), outcome.code or 2, outcome.notes)
    _notes(outcome.notes)
    doc = json.loads(lines[0])
    if "problem" in doc:
        raise DovirivaError(doc["problem"], 2, outcome.notes)
    known = {"log", "tool", "tools", "verdict", "ranking"}
    return Detection(
        log=log_name if data is None or name else "-",
        tool=doc.get("tool"),
        tools=list(doc.get("tools", [])),
        verdict=doc.get("verdict"),
        candidates=list(doc.get("ranking", [])),
        details={k: v for k, v in doc.items() if k not in known},
    )


def tools(formats: Sequence[str] = ()) -> list[Tool]:
    """Every tool, the parsers then the data formats, as ``doviriva list``
    gives them."""
    outcome = _library.call(_global_options(formats) + ["list", "--format=json"])
    if outcome.code != 0:
        raise DovirivaError(_problem(outcome, "list"), outcome.code, outcome.notes)
    _notes(outcome.notes)
    found = []
    known = {"name", "kind", "aliases", "description", "sample"}
    for line in outcome.output.splitlines():
        if not line.strip():
            continue
        item = json.loads(line)
        found.append(
            Tool(
                name=item["name"],
                kind=item["kind"],
                aliases=list(item.get("aliases", [])),
                description=item.get("description", ""),
                sample=item.get("sample", ""),
                details={k: v for k, v in item.items() if k not in known},
            )
        )
    return found


def _messages_json(messages: Iterable[Union[Message, Mapping[str, Any]]]) -> bytes:
    lines = []
    for m in messages:
        item = m.to_json() if isinstance(m, Message) else dict(m)
        lines.append(json.dumps(item, ensure_ascii=False))
    return ("\n".join(lines) + "\n").encode("utf-8") if lines else b""


def write(
    messages: Iterable[Union[Message, Mapping[str, Any]]],
    format: str = "gnu",
    *,
    paths: Optional[str] = None,
    path_map: Union[Mapping[str, str], Sequence[str], None] = None,
    baseline: Optional[str] = None,
) -> str:
    """Messages in one of the command line's output formats (gnu, json,
    sarif, github, checkstyle, codeclimate, rdjsonl, ...), written by its own
    code. A message's resolved_file stands for its file; a new log begins
    where the messages' log changes."""
    args = _option("--format", format)
    if paths is not None:
        args += _option("--paths", paths)
    if path_map:
        items = [f"{k}={v}" for k, v in path_map.items()] if isinstance(path_map, Mapping) else list(path_map)
        for item in items:
            args += _option("--path-map", item)
    if baseline is not None:
        args += _option("--baseline", os.fspath(baseline))
    outcome = _library.write(args, _messages_json(messages))
    if outcome.code not in (0, 1):
        raise DovirivaError(_problem(outcome, "writing"), outcome.code, outcome.notes)
    _notes(outcome.notes)
    return outcome.output.decode("utf-8", "replace")


def to_gnu(messages: Iterable[Union[Message, Mapping[str, Any]]], **options: Any) -> str:
    return write(messages, "gnu", **options)


def to_json(messages: Iterable[Union[Message, Mapping[str, Any]]], **options: Any) -> str:
    return write(messages, "json", **options)


def to_sarif(messages: Iterable[Union[Message, Mapping[str, Any]]], **options: Any) -> str:
    return write(messages, "sarif", **options)


def to_github(messages: Iterable[Union[Message, Mapping[str, Any]]], **options: Any) -> str:
    return write(messages, "github", **options)


def to_checkstyle(messages: Iterable[Union[Message, Mapping[str, Any]]], **options: Any) -> str:
    return write(messages, "checkstyle", **options)


def to_codeclimate(messages: Iterable[Union[Message, Mapping[str, Any]]], **options: Any) -> str:
    return write(messages, "codeclimate", **options)


def to_rdjsonl(messages: Iterable[Union[Message, Mapping[str, Any]]], **options: Any) -> str:
    return write(messages, "rdjsonl", **options)


_COLUMNS = [
    "tool",
    "log",
    "file",
    "resolved_file",
    "line",
    "column",
    "level",
    "code",
    "text",
    "output_line",
    "result",
    "message",
]


def to_frame(messages: Iterable[Union[Message, Mapping[str, Any]]]):
    """A pandas DataFrame of the messages, one row each (pandas must be
    installed)."""
    try:
        import pandas
    except ImportError as e:  # pragma: no cover - depends on the machine
        raise ImportError("to_frame needs pandas (Debian: python3-pandas)") from e
    rows = []
    for m in messages:
        msg = m if isinstance(m, Message) else Message.from_json(m)
        rows.append({c: getattr(msg, c) for c in _COLUMNS})
    frame = pandas.DataFrame(rows, columns=_COLUMNS)
    for column in ("line", "column"):
        frame[column] = frame[column].astype("Int64")
    return frame
