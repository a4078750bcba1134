"""Logs walked across a Dask cluster.

    from distributed import Client
    import doviriva.dask
    client = Client("tcp://scheduler:8786")
    walked = doviriva.dask.walk_logs(paths, client, tool="gcc")
    walked.messages.groupby("level").size().compute()
    walked.outcomes.compute()   # one row per log: tool, messages, code, problem

Each worker process loads the library once (at the first log it walks) and
walks its logs one after another. A log that cannot be walked is a row of
`outcomes` with its problem, never a lost log; a worker lost mid-run has its
logs walked again elsewhere by the scheduler.
"""
from __future__ import annotations

import uuid
from typing import Any, NamedTuple, Optional, Sequence, Union

import dask
import dask.bag as db
import dask.dataframe as dd
import pandas

from . import DovirivaError, WalkStopped, _COLUMNS, walk

__all__ = ["Walked", "walk_logs", "walk_one"]

OUTCOME_COLUMNS = ["log", "tool", "messages", "code", "problem"]

_MESSAGE_META = pandas.DataFrame(
    {
        "tool": pandas.Series(dtype="object"),
        "log": pandas.Series(dtype="object"),
        "file": pandas.Series(dtype="object"),
        "resolved_file": pandas.Series(dtype="object"),
        "line": pandas.Series(dtype="Int64"),
        "column": pandas.Series(dtype="Int64"),
        "level": pandas.Series(dtype="object"),
        "code": pandas.Series(dtype="object"),
        "text": pandas.Series(dtype="object"),
        "output_line": pandas.Series(dtype="int64"),
        "result": pandas.Series(dtype="int64"),
        "message": pandas.Series(dtype="object"),
    }
)
_OUTCOME_META = pandas.DataFrame(
    {
        "log": pandas.Series(dtype="object"),
        "tool": pandas.Series(dtype="object"),
        "messages": pandas.Series(dtype="int64"),
        "code": pandas.Series(dtype="int64"),
        "problem": pandas.Series(dtype="object"),
    }
)


class Walked(NamedTuple):
    """The messages of every log, and one outcome row per log."""

    messages: dd.DataFrame
    outcomes: dd.DataFrame


def walk_one(path: str, tool: str = "auto", **options: Any) -> dict[str, Any]:
    """One log's walk as data: its messages and its outcome (a failure is
    the outcome's problem, not an exception)."""
    try:
        messages = list(walk(path, tool, **options))
        code, problem = 0, None
    except WalkStopped as e:
        messages, code, problem = e.messages, e.code, str(e)
    except DovirivaError as e:
        messages, code, problem = [], e.code, str(e)
    except Exception as e:  # a log must never vanish: any failure is data
        messages, code, problem = [], 2, f"{type(e).__name__}: {e}"
    tools = sorted({m.tool for m in messages})
    return {
        "log": str(path),
        "tool": ",".join(tools) if tools else None,
        "code": code,
        "problem": problem,
        "rows": [{c: getattr(m, c) for c in _COLUMNS} for m in messages],
    }


def _walk_task(path: str, tool: str, call: str, options: dict[str, Any]) -> dict[str, Any]:
    """walk_one as a task of one call (`call` makes its key its own)."""
    del call
    return walk_one(path, tool, **options)


def _messages_frame(walked: list[dict[str, Any]]) -> pandas.DataFrame:
    rows = [row for one in walked for row in one["rows"]]
    frame = pandas.DataFrame(rows, columns=list(_MESSAGE_META.columns))
    return frame.astype(_MESSAGE_META.dtypes.to_dict())


def _outcomes_frame(walked: list[dict[str, Any]]) -> pandas.DataFrame:
    rows = [
        {"log": w["log"], "tool": w["tool"], "messages": len(w["rows"]), "code": w["code"], "problem": w["problem"]}
        for w in walked
    ]
    frame = pandas.DataFrame(rows, columns=OUTCOME_COLUMNS)
    return frame.astype(_OUTCOME_META.dtypes.to_dict())


def walk_logs(
    logs: Union[Sequence[str], db.Bag],
    client: Optional[Any] = None,
    tool: str = "auto",
    *,
    logs_per_task: int = 64,
    **options: Any,
) -> Walked:
    """Walks every log on the cluster `client` is connected to (None: the
    default Dask scheduler), `logs_per_task` logs per task, each with
    ``doviriva.walk(log, tool, **options)``: the logs must be readable by
    the workers at the paths given. Returns lazy DataFrames of the messages
    and of one outcome per log, in the order of the logs; the walks run once
    however both are computed (they are persisted on the cluster)."""
    if isinstance(logs, db.Bag):
        bag = logs
    else:
        paths = [str(p) for p in logs]
        partitions = max(1, (len(paths) + logs_per_task - 1) // logs_per_task)
        bag = db.from_sequence(paths, npartitions=partitions)
    # Each call walks anew: the logs may have changed since an earlier call
    # on the same paths, whose results the cluster may still hold.
    walked = bag.map(_walk_task, tool, uuid.uuid4().hex, options)
    walked = client.persist(walked) if client is not None else walked.persist()
    delayed = walked.to_delayed()
    messages = dd.from_delayed([dask.delayed(_messages_frame)(d) for d in delayed], meta=_MESSAGE_META)
    outcomes = dd.from_delayed([dask.delayed(_outcomes_frame)(d) for d in delayed], meta=_OUTCOME_META)
    return Walked(messages, outcomes)


def compute(walked: Walked, client: Optional[Any] = None) -> tuple[pandas.DataFrame, pandas.DataFrame]:
    """Both frames computed at once."""
    if client is not None:
        return tuple(client.compute([walked.messages, walked.outcomes], sync=True))  # type: ignore[return-value]
    return dask.compute(walked.messages, walked.outcomes)  # type: ignore[return-value]

