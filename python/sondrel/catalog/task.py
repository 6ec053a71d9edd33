"""What runs on a Dask worker: one file's analysis, shielded from what the file can do to a process.

Each worker keeps one analysis process beside it and hands it one path at a time. A file that
crashes the decoder kills only that process, and a read that never returns (a FIFO, a stalled
network mount) is ended by killing it when the time is up; either way the worker itself lives on,
reports what happened, and starts a fresh analysis process for the next file. The C++ analysis
cannot be interrupted from Python, so a separate process is the only way to stop it.
"""

import hashlib
import json
import os
import pickle
import select
import signal
import subprocess
import sys
import threading
import time

# Worker-process state: the analysis process and the analyser it was started with.
_lock = threading.Lock()
_runner = None


def default_analyse(path):
    """(record, (gating table, edge blocks), analysis version) of one file (a bytes path)."""
    from sondrel import _sondrel

    record, table, edges = _sondrel._analyze_file_gating(path, False)
    return json.loads(record), (table, edges), analysis_version()


def analysis_version():
    """The package's version and a digest of its compiled engine: a record stored by any other
    build is measured again, since any change to the engine may change a figure."""
    global _version
    if _version is None:
        from sondrel import _sondrel

        with open(_sondrel.__file__, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()[:16]
        _version = f"sondrel {getattr(_sondrel, '__version__', 'dev')} engine {digest}"
    return _version


_version = None


class FileFailure(Exception):
    """The file could not be analysed; the message is the analyser's reason."""


def _signal_name(code):
    try:
        return signal.Signals(-code).name
    except (ValueError, TypeError):
        return str(code)


class _Runner:
    def __init__(self, analyse_blob):
        self.analyse_blob = analyse_blob
        env = dict(os.environ)
        env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
        self.proc = subprocess.Popen(
            [sys.executable, "-m", "sondrel.catalog.runner"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            env=env,
        )
        pickle.dump(analyse_blob, self.proc.stdin)
        self.proc.stdin.flush()
        try:
            ready = pickle.load(self.proc.stdout)
        except (EOFError, pickle.UnpicklingError, OSError):
            ready = None
        if ready != "ready":
            self.kill()
            raise RuntimeError("the analysis process did not start (is the sondrel package importable?)")

    def alive(self):
        return self.proc.poll() is None

    def kill(self):
        if self.alive():
            self.proc.kill()
        self.proc.wait()
        for f in (self.proc.stdin, self.proc.stdout):
            try:
                f.close()
            except OSError:
                pass

    def run(self, path, timeout):
        try:
            pickle.dump(path, self.proc.stdin)
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            pass  # it died already: the read below reports how
        fd = self.proc.stdout.fileno()
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            self.kill()
            return {"status": "timeout", "reason": f"still running after the {timeout:g} s time limit"}
        try:
            return pickle.load(self.proc.stdout)
        except (EOFError, pickle.UnpicklingError, OSError):
            self.proc.wait()
            return {
                "status": "crashed",
                "reason": f"the analysis process died ({_signal_name(self.proc.returncode)})",
            }


def measure(path, timeout, analyse_blob):
    """Dask task: analyse one file (a bytes path) in this worker's analysis process."""
    global _runner
    with _lock:
        if _runner is None or not _runner.alive() or _runner.analyse_blob != analyse_blob:
            if _runner is not None:
                _runner.kill()
            _runner = _Runner(analyse_blob)
        started = time.monotonic()
        result = _runner.run(path, timeout)
        if result["status"] in ("timeout", "crashed"):
            _runner.kill()
            _runner = None
        result["seconds"] = time.monotonic() - started
        return result


def _failure_reason(error):
    if type(error).__name__ in ("FileError", "FileFailure"):
        return str(error)
    return f"{type(error).__name__}: {error}"

