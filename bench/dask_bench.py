#!/usr/bin/python3
"""Dask throughput against the command line over the same logs.

    DOVIRIVA_LIBRARY=build/libdoviriva_cli.so bench/dask_bench.py build/doviriva [LOGS] [WORKERS...]

Makes LOGS logs (default 2,000) from the real gcc logs of the tests, then for
each worker count N (default 1 2 4): the walk on a LocalCluster of N worker
processes (one thread each; the cluster's start not counted) and
`doviriva parse --jobs N --format json` over the same logs, side by side,
best of three. Prints logs per second and the ratio.
"""
from __future__ import annotations

import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "python"))

import distributed  # noqa: E402

import doviriva.dask  # noqa: E402


def make_logs(folder: Path, count: int) -> list[str]:
    sources = [p.read_bytes() for p in sorted((ROOT / "tests" / "data" / "real" / "gcc").glob("*.log"))]
    paths = []
    for i in range(count):
        path = folder / f"log{i:05d}.log"
        path.write_bytes(f"src/n{i}.c:{i + 1}:1: warning: log number {i} [-Wlog]\n".encode() + sources[i % len(sources)])
        paths.append(str(path))
    return paths


def best(times: list[float]) -> float:
    return min(times)


def main() -> None:
    cli = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    workers = [int(w) for w in sys.argv[3:]] or [1, 2, 4]
    with tempfile.TemporaryDirectory() as tmp:
        paths = make_logs(Path(tmp), count)
        print(f"{count} logs, {sum(Path(p).stat().st_size for p in paths) / 1e6:.1f} MB")
        print(f"{'workers':>7} {'dask s':>8} {'logs/s':>8} {'cli s':>8} {'logs/s':>8} {'dask/cli':>9}")
        for n in workers:
            with distributed.LocalCluster(
                n_workers=n, threads_per_worker=1, processes=True, host="127.0.0.1", dashboard_address=None
            ) as cluster, distributed.Client(cluster) as client:
                dask_times, cli_times, messages = [], [], 0
                for _ in range(3):
                    start = time.perf_counter()
                    walked = doviriva.dask.walk_logs(paths, client, tool="gcc")
                    frame, outcomes = doviriva.dask.compute(walked, client)
                    dask_times.append(time.perf_counter() - start)
                    messages = len(frame)
                    assert len(outcomes) == count
                    start = time.perf_counter()
                    done = subprocess.run(
                        [cli, "parse", "--tool", "gcc", "--format", "json", "--jobs", str(n), *paths],
                        stdout=subprocess.PIPE,
                        check=True,
                    )
                    cli_times.append(time.perf_counter() - start)
                    assert done.stdout.count(b"\n") == messages, "the two walks found different messages"
                d, c = best(dask_times), best(cli_times)
                print(f"{n:>7} {d:>8.2f} {count / d:>8.0f} {c:>8.2f} {count / c:>8.0f} {d / c:>9.2f}")


if __name__ == "__main__":
    main()
