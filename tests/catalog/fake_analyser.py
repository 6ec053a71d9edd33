"""A stand-in analyser for the scan's fault tests: each "audio" file is a line of JSON saying what
the analysis should do (measure a level, fail, sleep, kill its process). It logs every analysis
it completes, so a test can count how often each file was measured."""

import json
import os
import signal
import time

import numpy as np

from sondrel.catalog.gains import bin_table


class FakeAnalyser:
    version = "fake-1"

    def __init__(self, log=None):
        self.log = log

    def __call__(self, path):
        with open(path, "rb") as f:
            spec = json.loads(f.read() or b"{}")
        if spec.get("kill"):
            os.kill(os.getpid(), signal.SIGKILL)
        time.sleep(spec.get("sleep", 0.0))
        if spec.get("damaged"):
            raise RuntimeError(spec["damaged"])
        lufs = spec.get("lufs", -20.0)
        record = {
            "file": path.decode("utf-8", "replace"),
            "readout": {"integratedLufs": lufs, "integratedValid": True, "truePeakMaxDbtp": -3.0},
        }
        blocks = bin_table(np.full(spec.get("blocks", 20), 10.0 ** ((lufs + 0.691) / 10.0)))
        if self.log:
            fd = os.open(self.log, os.O_WRONLY | os.O_APPEND | os.O_CREAT)
            os.write(fd, path + b"\n")
            os.close(fd)
        return record, blocks, self.version


def write_catalogue(root, files):
    """files: {relative name (bytes or str): spec dict}"""
    for name, spec in files.items():
        path = os.path.join(os.fsencode(root), os.fsencode(name))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            json.dump(spec, f)


def analyses(log):
    """path -> how many times it was measured."""
    counts = {}
    if os.path.exists(log):
        with open(log, "rb") as f:
            for line in f.read().splitlines():
                counts[line] = counts.get(line, 0) + 1
    return counts
