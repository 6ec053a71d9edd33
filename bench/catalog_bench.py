#!/usr/bin/python3
"""Catalogue scan throughput: 64 one-minute stereo FLAC files, measured by sondrel-catalog with one
and with two workers and by sondrel-analyze --jobs 1 and --jobs 2, in one run on this machine.

    PYTHONPATH=build/python /usr/bin/python3 bench/catalog_bench.py [--files 64] [--seconds 60]

Prints wall time and files per second of each, the scan's time after its cluster is up (the
steady rate a long scan sees), and the resident memory of a worker and its analysis process
after a quarter and after all of the files.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import psutil

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_catalogue(folder, files, seconds, rate=48000):
    from sondrel import _sondrel

    rng = np.random.default_rng(1)
    n = int(seconds * rate)
    t = np.arange(n) / rate
    paths = []
    for i in range(files):
        freq = 110.0 * (1 + i % 7)
        music = 0.3 * np.sin(2 * np.pi * freq * t) * (0.6 + 0.4 * np.sin(2 * np.pi * 0.25 * t))
        left = music + 0.05 * rng.standard_normal(n)
        right = music + 0.05 * rng.standard_normal(n)
        album = os.path.join(folder, f"album{i // 8:02d}")
        os.makedirs(album, exist_ok=True)
        path = os.path.join(album, f"track{i % 8:02d}.flac")
        _sondrel._write_audio(path, np.stack([left, right], axis=1), float(rate), "flac")
        paths.append(path)
    return paths


def memory(client):
    """Resident MB of each worker process and of its analysis process."""

    def rss():
        me = psutil.Process()
        children = me.children(recursive=True)
        return me.memory_info().rss / 1e6, sum(c.memory_info().rss for c in children) / 1e6

    return list(client.run(rss).values())


def scan_timed(folder, workers, store):
    from distributed import Client

    from sondrel.catalog import scanner

    started = time.monotonic()
    cluster = scanner.local_cluster(workers=workers)
    client = Client(cluster)
    up = time.monotonic()
    files = sorted(p for p in scanner.list_files([folder]))
    quarter = [p for p, _, _ in files[: len(files) // 4]]
    scanner.scan(quarter, store, client=client)
    early = memory(client)
    scanner.scan([folder], store, client=client)
    done = time.monotonic()
    late = memory(client)
    client.close()
    cluster.close()
    closed = time.monotonic()
    return {"wall": closed - started, "steady": done - up, "early": early, "late": late}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=64)
    parser.add_argument("--seconds", type=float, default=60.0)
    args = parser.parse_args()
    tool = os.environ.get("SONDREL_ANALYZE", os.path.join(ROOT, "build", "tools", "sondrel-analyze"))

    with tempfile.TemporaryDirectory() as tmp:
        folder = os.path.join(tmp, "catalogue")
        paths = make_catalogue(folder, args.files, args.seconds)
        n = len(paths)

        def cli_run(jobs):
            started = time.monotonic()
            subprocess.run([tool, "--jobs", str(jobs), "--json", *paths], stdout=subprocess.DEVNULL, check=False)
            return time.monotonic() - started

        cli1 = cli_run(1)  # what two cores give this machine's own analyzer: the ceiling for 2 workers
        cli = cli_run(2)

        one = scan_timed(folder, 1, os.path.join(tmp, "one.sqlite"))
        two = scan_timed(folder, 2, os.path.join(tmp, "two.sqlite"))

    print(f"{n} files of {args.seconds:g} s stereo FLAC, {os.cpu_count()} cores")
    print(f"{'':32}{'wall s':>9}{'files/s':>9}{'steady s':>10}{'files/s':>9}")
    print(f"{'sondrel-analyze --jobs 1':32}{cli1:9.2f}{n / cli1:9.2f}")
    print(f"{'sondrel-analyze --jobs 2':32}{cli:9.2f}{n / cli:9.2f}")
    for name, r in (("sondrel-catalog, 1 worker", one), ("sondrel-catalog, 2 workers", two)):
        print(f"{name:32}{r['wall']:9.2f}{n / r['wall']:9.2f}{r['steady']:10.2f}{n / r['steady']:9.2f}")
    print(f"2 workers over 1: {one['steady'] / two['steady']:.2f}x steady, {one['wall'] / two['wall']:.2f}x wall "
          f"(sondrel-analyze --jobs 2 over --jobs 1: {cli1 / cli:.2f}x)")
    print(f"scan overhead over --jobs 2: {100 * (two['steady'] / cli - 1):+.1f} % steady, "
          f"{100 * (two['wall'] / cli - 1):+.1f} % wall")
    for name, r in (("1 worker", one), ("2 workers", two)):
        fmt = lambda m: ", ".join(f"worker {w:.0f} MB + analysis {a:.0f} MB" for w, a in m)  # noqa: E731
        print(f"memory, {name}: after {n // 4} files {fmt(r['early'])}; after {n} files {fmt(r['late'])}")


if __name__ == "__main__":
    sys.exit(main())
