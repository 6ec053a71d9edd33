# The package is imported from the build tree (PYTHONPATH=build/python, as scripts/test.sh sets
# it); sondrel-analyze, for the comparisons, from SONDREL_ANALYZE or the default build folder.
import json
import math
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def analyze_cli():
    tool = Path(os.environ.get("SONDREL_ANALYZE", ROOT / "build" / "tools" / "sondrel-analyze"))
    if not tool.is_file():
        pytest.fail("sondrel-analyze is not built at %s (set SONDREL_ANALYZE)" % tool)

    def run(*args):
        args = [a if isinstance(a, bytes) else str(a) for a in args]
        done = subprocess.run([str(tool), *args], capture_output=True, text=True, timeout=120)
        return done.returncode, done.stdout, done.stderr

    return run


def sine(freq, peak_dbfs, seconds, rate=48000.0, phase=0.0):
    n = np.arange(int(round(seconds * rate)))
    return (10 ** (peak_dbfs / 20.0)) * np.sin(2 * np.pi * freq * n / rate + phase)


def stereo(signal, dtype=np.float32):
    return np.stack([signal, signal], axis=1).astype(dtype)


def noise(seconds, channels=2, rate=48000, seed=1, level=0.1):
    rng = np.random.default_rng(seed)
    return (level * rng.standard_normal((int(seconds * rate), channels))).astype(np.float32)


def same_record(a, b):
    """Records compared key by key; null (NaN) equals null."""
    return json.dumps(a, sort_keys=True) == json.dumps(b, sort_keys=True)
