"""Catalogue scans under faults, on a LocalCluster of two workers on the loopback address, with a
stand-in analyser whose files say how to behave (measure, fail, stall, kill their process)."""

import os
import signal
import sqlite3
import subprocess
import sys
import threading
import time

import pytest
from distributed import Client

from fake_analyser import FakeAnalyser, analyses, write_catalogue
from sondrel.catalog import export, scanner

HERE = os.path.dirname(os.path.abspath(__file__))


@pytest.fixture(scope="module")
def client():
    cluster = scanner.local_cluster(workers=2, max_crashes=2)
    c = Client(cluster)
    yield c
    c.close()
    cluster.close()


def stored(store_path):
    """path -> (status, reason) as the store holds it (read through a connection of our own)."""
    if not os.path.exists(store_path):
        return {}
    db = sqlite3.connect(store_path)
    try:
        return {p: (s, r) for p, s, r in db.execute("SELECT path, status, reason FROM files")}
    except sqlite3.OperationalError:
        return {}
    finally:
        db.close()


def catalogue(tmp_path, count, **spec):
    root = tmp_path / "cat"
    write_catalogue(root, {f"album{i % 3}/track{i:02d}.flac": dict(spec, lufs=-10.0 - i) for i in range(count)})
    return str(root)


def test_worker_killed_mid_scan_every_file_stored_once(tmp_path, client):
    root = catalogue(tmp_path, 12, sleep=0.3)
    log, store = str(tmp_path / "log"), str(tmp_path / "s.sqlite")
    victim = next(iter(client.run(os.getpid).values()))

    def kill_when_started():
        while len(analyses(log)) < 2:
            time.sleep(0.02)
        os.kill(victim, signal.SIGKILL)

    killer = threading.Thread(target=kill_when_started)
    killer.start()
    counts = scanner.scan([root], store, analyse=FakeAnalyser(log), client=client)
    killer.join()

    assert counts == {"done": 12}
    measured = analyses(log)
    assert len(measured) == 12
    # Only the file on the killed worker may have been measured twice.
    assert sum(measured.values()) <= 13


def test_file_that_kills_its_worker_is_quarantined_and_the_scan_goes_on(tmp_path, client):
    root = tmp_path / "cat"
    write_catalogue(root, {"a/good1.wav": {}, "a/killer.wav": {"kill": True}, "a/good2.wav": {},
                           "a/damaged.wav": {"damaged": "not a RIFF file"}})
    store = str(tmp_path / "s.sqlite")
    counts = scanner.scan([str(root)], store, analyse=FakeAnalyser(), client=client, max_crashes=2)
    assert counts == {"done": 2, "quarantined": 1, "failed": 1}
    rows = stored(store)
    status, reason = rows[os.path.join(os.fsencode(root), b"a/killer.wav")]
    assert status == "quarantined"
    assert "killed its worker process 3 times" in reason and "SIGKILL" in reason
    assert rows[os.path.join(os.fsencode(root), b"a/damaged.wav")] == ("failed", "RuntimeError: not a RIFF file")


def test_stalled_read_is_quarantined_by_timeout(tmp_path, client):
    root = tmp_path / "cat"
    write_catalogue(root, {"ok.flac": {}})
    fifo = str(tmp_path / "stalled.flac")
    os.mkfifo(fifo)  # nobody ever writes: opening it blocks for good
    store = str(tmp_path / "s.sqlite")
    started = time.monotonic()
    counts = scanner.scan([str(root), fifo], store, timeout=1.5, analyse=FakeAnalyser(), client=client)
    assert time.monotonic() - started < 30
    assert counts == {"done": 1, "quarantined": 1}
    status, reason = stored(store)[os.fsencode(fifo)]
    assert status == "quarantined" and "1.5 s time limit" in reason


def test_command_killed_and_resumed_recomputes_nothing_stored(tmp_path, client):
    root = catalogue(tmp_path, 16, sleep=0.15)
    write_catalogue(root, {b"album0/caf\xe9.flac": {"lufs": -30.0}, "album1/bad.flac": {"damaged": "truncated"}})

    reference = str(tmp_path / "ref.sqlite")
    scanner.scan([root], reference, analyse=FakeAnalyser(), client=client)
    export.export_jsonl(reference, str(tmp_path / "ref.jsonl"))

    log, store = str(tmp_path / "log"), str(tmp_path / "s.sqlite")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    command = [sys.executable, os.path.join(HERE, "drive_scan.py"), log, "scan", root, "--store", store]
    first = subprocess.Popen(command + ["--workers", "1"], env=env, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while len(stored(store)) < 5 and time.monotonic() < deadline and first.poll() is None:
        time.sleep(0.05)
    first.send_signal(signal.SIGKILL)
    first.wait()
    kept = stored(store)
    assert 5 <= len(kept) < 18, "the first run should have been killed part way"
    first_run = analyses(log)

    second = subprocess.run(command + ["--workers", "2"], env=env, stderr=subprocess.PIPE, timeout=120)
    assert second.returncode == 1, second.stderr  # one damaged file
    total = analyses(log)
    again = {p: n - first_run.get(p, 0) for p, n in total.items() if n > first_run.get(p, 0)}
    assert not set(again) & set(kept), "a file stored before the kill was measured again"
    assert len(stored(store)) == 18

    # A third run finds everything current and measures nothing.
    third = subprocess.run(command, env=env, stderr=subprocess.PIPE, timeout=120)
    assert analyses(log) == total, third.stderr

    export.export_jsonl(store, str(tmp_path / "resumed.jsonl"))
    with open(tmp_path / "ref.jsonl", "rb") as a, open(tmp_path / "resumed.jsonl", "rb") as b:
        assert a.read() == b.read()
