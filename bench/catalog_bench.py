#!/usr/bin/python3
"""Catalogue scan throughput: 64 one-minute stereo FLAC files, measured by sondrel-catalog with one
and with two workers and by sondrel-analyze --jobs 1 and --jobs 2, in one run on this machine.

    PYTHONPATH=build/python /usr/bin/python3 bench/catalog_bench.py [--files 64] [--seconds 60]
        [--rounds 3] [--catalogue DIR]

The four are run in turn, round after round, and the medians printed, so that other work on the
machine falls on all of them alike. For each: wall time and files per second; for the scan also
its time after its cluster is up (the steady rate a long scan sees: cluster start-up is paid once
per scan); and the CPU time of all its processes per file (the command with the scheduler, the
workers, their analysis processes), which other load on the machine barely moves. Last, the
resident memory of a worker and its analysis process after a quarter and after all of the files.
--catalogue keeps the generated files in DIR and reuses them in later runs.
"""

import argparse
import os
import resource
import statistics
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


def workers_cpu(client):
    """CPU seconds used so far by the workers and their analysis processes."""

    def cpu():
        total = 0.0
        for p in [psutil.Process(), *psutil.Process().children(recursive=True)]:
            try:
                t = p.cpu_times()
                total += t.user + t.system
            except psutil.Error:
                pass
        return total

    return sum(client.run(cpu).values())


def own_cpu():
    r = resource.getrusage(resource.RUSAGE_SELF)
    return r.ru_utime + r.ru_stime


def scan_timed(folder, workers, store):
    from distributed import Client

    from sondrel.catalog import scanner
    from sondrel.catalog.progress import Progress

    class Probe(Progress):
        """Takes the workers' memory once a quarter of the files are done, while the scan runs."""

        def __init__(self, at):
            super().__init__()
            self.at, self.early = at, None

        def finished(self):
            super().finished()
            if self.done == self.at:
                self.early = memory(client)

    started = time.monotonic()
    cluster = scanner.local_cluster(workers=workers)
    client = Client(cluster)
    up = time.monotonic()
    cpu = own_cpu() + workers_cpu(client)
    probe = Probe(scanner.count_files([folder]) // 4)
    scanner.scan([folder], store, client=client, progress=probe)
    done = time.monotonic()
    cpu = own_cpu() + workers_cpu(client) - cpu
    late = memory(client)
    client.close()
    cluster.close()
    closed = time.monotonic()
    return {"wall": closed - started, "steady": done - up, "cpu": cpu, "early": probe.early, "late": late}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=64)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--catalogue", help="keep the generated files here and reuse them")
    args = parser.parse_args()
    tool = os.environ.get("SONDREL_ANALYZE", os.path.join(ROOT, "build", "tools", "sondrel-analyze"))

    with tempfile.TemporaryDirectory() as tmp:
        folder = args.catalogue or os.path.join(tmp, "catalogue")
        if args.catalogue and os.path.isdir(folder):
            paths = sorted(os.path.join(d, f) for d, _, fs in os.walk(folder) for f in fs if f.endswith(".flac"))
        else:
            paths = make_catalogue(folder, args.files, args.seconds)
        n = len(paths)

        def cli_run(jobs):
            started = time.monotonic()
            proc = subprocess.Popen([tool, "--jobs", str(jobs), "--json", *paths], stdout=subprocess.DEVNULL)
            _, _, usage = os.wait4(proc.pid, 0)
            wall = time.monotonic() - started
            return {"wall": wall, "steady": wall, "cpu": usage.ru_utime + usage.ru_stime}

        runs = {"cli1": [], "cli2": [], "one": [], "two": []}
        for r in range(args.rounds):
            runs["cli1"].append(cli_run(1))  # what two cores give this machine's own analyzer
            runs["cli2"].append(cli_run(2))
            runs["one"].append(scan_timed(folder, 1, os.path.join(tmp, f"one{r}.sqlite")))
            runs["two"].append(scan_timed(folder, 2, os.path.join(tmp, f"two{r}.sqlite")))
            print(f"round {r + 1}: " + ", ".join(f"{k} {v[-1]['wall']:.2f} s" for k, v in runs.items()),
                  file=sys.stderr, flush=True)

    med = {k: {m: statistics.median(x[m] for x in v) for m in ("wall", "steady", "cpu")} for k, v in runs.items()}
    cli1, cli, one, two = med["cli1"], med["cli2"], med["one"], med["two"]
    print(f"{n} files of {args.seconds:g} s stereo FLAC, {os.cpu_count()} cores, medians of {args.rounds} rounds, "
          f"load average {os.getloadavg()[0]:.1f}")
    print(f"{'':32}{'wall s':>9}{'files/s':>9}{'steady s':>10}{'files/s':>9}{'CPU ms/file':>13}")
    for name, r, steady in (("sondrel-analyze --jobs 1", cli1, False), ("sondrel-analyze --jobs 2", cli, False),
                            ("sondrel-catalog, 1 worker", one, True), ("sondrel-catalog, 2 workers", two, True)):
        columns = f"{r['steady']:10.2f}{n / r['steady']:9.2f}" if steady else " " * 19
        print(f"{name:32}{r['wall']:9.2f}{n / r['wall']:9.2f}{columns}{1000 * r['cpu'] / n:13.1f}")
    print(f"2 workers over 1: {one['steady'] / two['steady']:.2f}x steady, {one['wall'] / two['wall']:.2f}x wall "
          f"(sondrel-analyze --jobs 2 over --jobs 1: {cli1['wall'] / cli['wall']:.2f}x)")
    rounds = ", ".join(f"{100 * (t['steady'] / c['wall'] - 1):+.1f}" for t, c in zip(runs["two"], runs["cli2"]))
    print(f"scan overhead over --jobs 2: {100 * (two['steady'] / cli['wall'] - 1):+.1f} % steady "
          f"(rounds {rounds}), {100 * (two['wall'] / cli['wall'] - 1):+.1f} % wall; "
          f"CPU per file {100 * (two['cpu'] / cli['cpu'] - 1):+.1f} %")
    for name, key in (("1 worker", "one"), ("2 workers", "two")):
        fmt = lambda m: ", ".join(f"worker {w:.0f} MB + analysis {a:.0f} MB" for w, a in m)  # noqa: E731
        last = runs[key][-1]
        print(f"memory, {name}: after {n // 4} files {fmt(last['early'])}; after {n} files {fmt(last['late'])}")


if __name__ == "__main__":
    sys.exit(main())
