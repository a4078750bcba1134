"""Logs walked on a real Dask cluster of this machine: a scheduler and worker
processes on 127.0.0.1. The messages equal the single-process walk's, and a
worker killed mid-run loses no log."""
from __future__ import annotations

import os
import signal
import time
from pathlib import Path

import pytest

distributed = pytest.importorskip("distributed")
pytest.importorskip("dask.dataframe")

import doviriva  # noqa: E402
import doviriva.dask  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
REAL = ROOT / "tests" / "data" / "real" / "gcc"


def make_logs(folder: Path, count: int) -> list[str]:
    """`count` logs: the real gcc logs of the tests in turn, each with its own
    first line so that no two logs are the same, and one log that cannot be
    read (a directory)."""
    sources = [p.read_bytes() for p in sorted(REAL.glob("*.log"))]
    paths = []
    for i in range(count):
        path = folder / f"log{i:05d}.log"
        path.write_bytes(f"src/n{i}.c:{i + 1}:1: warning: log number {i} [-Wlog]\n".encode() + sources[i % len(sources)])
        paths.append(str(path))
    broken = folder / "not-a-log.log"
    broken.mkdir()
    paths.append(str(broken))
    return paths


def single_process(paths: list[str]) -> tuple[list, dict]:
    messages, outcomes = [], {}
    for p in paths:
        one = doviriva.dask.walk_one(p, "gcc")
        messages += [tuple(r.values()) for r in one["rows"]]
        outcomes[p] = (len(one["rows"]), one["code"], one["problem"] is None)
    return messages, outcomes


def frame_rows(frame) -> list[tuple]:
    """The rows as plain tuples, a missing value as None."""
    plain = frame.astype(object).where(frame.notna(), None)
    return [tuple(r) for r in plain.itertuples(index=False)]


@pytest.fixture(scope="module")
def cluster():
    cluster = distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1", dashboard_address=None
    )
    client = distributed.Client(cluster)
    yield client
    client.close()
    cluster.close()


def test_cluster_walk_equals_the_single_process_walk(cluster, tmp_path: Path) -> None:
    paths = make_logs(tmp_path, 2000)
    walked = doviriva.dask.walk_logs(paths, cluster, tool="gcc", logs_per_task=50)
    messages, outcomes = doviriva.dask.compute(walked, cluster)

    expected_messages, expected_outcomes = single_process(paths)
    assert len(outcomes) == len(paths)
    assert list(outcomes["log"]) == paths
    assert frame_rows(messages) == expected_messages
    for row in outcomes.itertuples(index=False):
        count, code, ok = expected_outcomes[row.log]
        assert (row.messages, row.code, row.problem is None) == (count, code, ok)
    broken = outcomes[outcomes["log"].str.endswith("not-a-log.log")].iloc[0]
    assert broken.code == 2 and "not-a-log.log" in broken.problem
    # Each worker process walked with its own copy of the library.
    pids = cluster.run(os.getpid)
    assert len(set(pids.values())) == 2


def test_a_worker_killed_mid_run_loses_no_log(cluster, tmp_path: Path) -> None:
    paths = make_logs(tmp_path, 3000)
    # Slow enough that the kill lands while logs are still being walked.
    walked = doviriva.dask.walk_logs(paths, cluster, tool="gcc", logs_per_task=20)
    future = cluster.compute([walked.messages, walked.outcomes])
    time.sleep(1.0)
    victim = list(cluster.run(os.getpid).values())[0]
    os.kill(victim, signal.SIGKILL)
    # The kill came while logs were still being walked.
    assert not all(f.done() for f in future)
    messages, outcomes = cluster.gather(future)

    expected_messages, _ = single_process(paths)
    assert sorted(outcomes["log"]) == sorted(paths)
    assert len(outcomes) == len(paths)
    assert sorted(frame_rows(messages), key=repr) == sorted(expected_messages, key=repr)
    # The nanny has started a new worker in place of the one killed.
    deadline = time.time() + 30
    while len(cluster.scheduler_info()["workers"]) < 2 and time.time() < deadline:
        time.sleep(0.2)
    assert victim not in cluster.run(os.getpid).values()


def test_a_second_call_walks_the_logs_anew(cluster, tmp_path: Path) -> None:
    log = tmp_path / "changing.log"
    log.write_text("a.c:1:1: error: first\n")
    # The first call's results stay on the cluster while the second runs.
    held = doviriva.dask.walk_logs([str(log)], cluster, tool="gcc")
    first, _ = doviriva.dask.compute(held, cluster)
    log.write_text("a.c:2:1: error: second\na.c:3:1: warning: third\n")
    second, _ = doviriva.dask.compute(doviriva.dask.walk_logs([str(log)], cluster, tool="gcc"), cluster)
    assert list(first["text"]) == ["first"]
    assert list(second["text"]) == ["second", "third"]
    del held
