#!/usr/bin/python3
"""The Python package beside the references, in one run on one machine.

  (a) integrated loudness only, 5 minutes of mono 48 kHz float32 noise
  (b) the full report (integrated, short-term, momentary and short-term maxima, loudness range,
      sample and true peak) on 10 minutes of stereo 48 kHz
  (c) peak memory of analyze_file on a 10-hour file
  (d) two threads against one, each measuring its own signal

References: libebur128 from Debian through ctypes, in the modes each workload needs, and a plain
numpy/scipy BS.1770 implementation written for this comparison. Each timing is the median of
--repeat runs, the contenders interleaved so that a busy machine slows them alike.

  PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [--repeat 7] [--parts abcd]
"""

import argparse
import ctypes
import ctypes.util
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
from scipy import signal as sps

import sondrel

RATE = 48000

# --- libebur128 through ctypes ------------------------------------------------------------------

MODE_M = 1 << 0
MODE_S = (1 << 1) | MODE_M
MODE_I = (1 << 2) | MODE_M
MODE_LRA = (1 << 3) | MODE_S
MODE_SAMPLE_PEAK = (1 << 4) | MODE_M
MODE_TRUE_PEAK = (1 << 5) | MODE_M | MODE_SAMPLE_PEAK

lib = ctypes.CDLL(ctypes.util.find_library("ebur128") or "libebur128.so.1")
lib.ebur128_init.restype = ctypes.c_void_p
lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
lib.ebur128_add_frames_float.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
for name in ("ebur128_loudness_global", "ebur128_loudness_momentary", "ebur128_loudness_shortterm",
             "ebur128_loudness_range"):
    getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
for name in ("ebur128_sample_peak", "ebur128_true_peak"):
    getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_double)]


def ebur128_integrated(x):
    channels = 1 if x.ndim == 1 else x.shape[1]
    st = ctypes.c_void_p(lib.ebur128_init(channels, RATE, MODE_I))
    data = np.ascontiguousarray(x)
    lib.ebur128_add_frames_float(st, data.ctypes.data, data.shape[0])
    out = ctypes.c_double()
    lib.ebur128_loudness_global(st, ctypes.byref(out))
    lib.ebur128_destroy(ctypes.byref(st))
    return out.value


def ebur128_full(x):
    """I, S, M, LRA, sample and true peak; the maxima of M and S read every 100 ms."""
    channels = x.shape[1]
    st = ctypes.c_void_p(lib.ebur128_init(channels, RATE, MODE_I | MODE_LRA | MODE_TRUE_PEAK))
    data = np.ascontiguousarray(x)
    hop = RATE // 10
    m, s, value = -np.inf, -np.inf, ctypes.c_double()
    for start in range(0, data.shape[0], hop):
        block = data[start : start + hop]
        lib.ebur128_add_frames_float(st, block.ctypes.data, block.shape[0])
        lib.ebur128_loudness_momentary(st, ctypes.byref(value))
        m = max(m, value.value)
        lib.ebur128_loudness_shortterm(st, ctypes.byref(value))
        s = max(s, value.value)
    result = {"M max": m, "S max": s}
    lib.ebur128_loudness_global(st, ctypes.byref(value))
    result["I"] = value.value
    lib.ebur128_loudness_range(st, ctypes.byref(value))
    result["LRA"] = value.value
    peaks = []
    for c in range(channels):
        lib.ebur128_true_peak(st, c, ctypes.byref(value))
        peaks.append(value.value)
    result["TP"] = 20 * np.log10(max(peaks))
    peaks = []
    for c in range(channels):
        lib.ebur128_sample_peak(st, c, ctypes.byref(value))
        peaks.append(value.value)
    result["SP"] = 20 * np.log10(max(peaks))
    lib.ebur128_destroy(ctypes.byref(st))
    return result


# --- plain numpy/scipy BS.1770 ------------------------------------------------------------------


def k_filter(rate):
    """The two K-weighting sections for any rate (bilinear transform of the analogue prototypes)."""
    k = np.tan(np.pi * 1681.974450955533 / rate)
    vh, vb, q = 10 ** (3.999843853973347 / 20), 1.2587209302325617, 0.7071752369554196
    a0 = 1 + k / q + k * k
    shelf_b = np.array([vh + vb * k / q + k * k, 2 * (k * k - vh), vh - vb * k / q + k * k]) / a0
    shelf_a = np.array([1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    k = np.tan(np.pi * 38.13547087602444 / rate)
    q = 0.5003270373238773
    a0 = 1 + k / q + k * k
    hp_b = np.array([1.0, -2.0, 1.0]) / a0
    hp_a = np.array([1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    return np.polymul(shelf_b, hp_b), np.polymul(shelf_a, hp_a)


def window_powers(x, seconds, hop_seconds):
    """Mean square of each window (summed over channels), from cumulative sums of K-weighted power."""
    b, a = k_filter(RATE)
    y = sps.lfilter(b, a, x, axis=0)
    power = (y.astype(np.float64) ** 2).reshape(len(y), -1).sum(axis=1)
    c = np.concatenate([[0.0], np.cumsum(power)])
    n, hop = int(seconds * RATE), int(hop_seconds * RATE)
    starts = np.arange(0, len(power) - n + 1, hop)
    return (c[starts + n] - c[starts]) / n


def lufs(ms):
    return -0.691 + 10 * np.log10(ms)


def gated_integrated(blocks):
    blocks = blocks[lufs(blocks) > -70]
    return lufs(blocks[lufs(blocks) > lufs(blocks.mean()) - 10].mean())


def numpy_integrated(x):
    return gated_integrated(window_powers(x, 0.4, 0.1))


def numpy_full(x):
    b, a = k_filter(RATE)
    y = sps.lfilter(b, a, x, axis=0)
    power = (y ** 2).sum(axis=1)
    c = np.concatenate([[0.0], np.cumsum(power)])
    hop = RATE // 10
    ends = np.arange(hop, len(power) + 1, hop)
    m = (c[ends[ends >= 4 * hop]] - c[ends[ends >= 4 * hop] - 4 * hop]) / (4 * hop)
    s = (c[ends[ends >= 30 * hop]] - c[ends[ends >= 30 * hop] - 30 * hop]) / (30 * hop)
    result = {"I": gated_integrated(m), "M max": lufs(m.max()), "S max": lufs(s.max())}
    st = s[lufs(s) > -70]
    st = np.sort(lufs(st[lufs(st) > lufs(st.mean()) - 20]))
    result["LRA"] = np.percentile(st, 95) - np.percentile(st, 10)
    result["SP"] = 20 * np.log10(np.abs(x).max())
    result["TP"] = 20 * np.log10(np.abs(sps.resample_poly(x, 4, 1, axis=0)).max())
    return result


# --- the contenders -----------------------------------------------------------------------------


# On a machine shared with other work, a process may get a small share of a core: wall-clock
# times then measure the queue more than the code. Each contender's CPU time (all its threads)
# is what the ratios use; the wall-clock median is shown beside it.
WALL = {}


def median_times(contenders, repeat):
    times = {name: [] for name in contenders}
    walls = {name: [] for name in contenders}
    values = {}
    for _ in range(repeat):
        for name, fn in contenders.items():
            wall, cpu = time.perf_counter(), time.process_time()
            values[name] = fn()
            times[name].append(time.process_time() - cpu)
            walls[name].append(time.perf_counter() - wall)
    for name in contenders:
        WALL[name] = statistics.median(walls[name])
    return {name: statistics.median(t) for name, t in times.items()}, values


def table(title, times, values, ours, goals):
    print("\n" + title)
    print("  %-38s %10s %10s" % ("", "CPU s", "wall s"))
    for name, t in times.items():
        ratio = "" if name == ours else "   sondrel %.1fx faster" % (t / times[ours])
        print("  %-38s %10.4f %10.4f   %s%s" % (name, t, WALL[name], values[name], ratio))
    for reference, goal in goals.items():
        achieved = times[reference] / times[ours]
        print("  goal %.0fx over %s: %.1fx (%s)" % (goal, reference, achieved, "met" if achieved >= goal else "NOT met"))


def peak_memory_of_analyze_file(hours):
    """Writes a 16-bit mono 48 kHz WAV of `hours` hours and measures analyze_file in a fresh
    interpreter: its peak resident memory, and that of the same interpreter before the call."""
    frames = int(hours * 3600 * RATE)
    with tempfile.TemporaryDirectory(dir=os.environ.get("TMPDIR", "/tmp")) as folder:
        path = os.path.join(folder, "long.wav")
        chunk = (np.random.default_rng(5).standard_normal(RATE * 60) * 3000).astype("<i2")
        with open(path, "wb") as f:
            data_bytes = frames * 2
            f.write(b"RIFF" + (36 + data_bytes).to_bytes(4, "little") + b"WAVEfmt ")
            f.write((16).to_bytes(4, "little") + (1).to_bytes(2, "little") + (1).to_bytes(2, "little"))
            f.write(RATE.to_bytes(4, "little") + (RATE * 2).to_bytes(4, "little"))
            f.write((2).to_bytes(2, "little") + (16).to_bytes(2, "little"))
            f.write(b"data" + data_bytes.to_bytes(4, "little"))
            written = 0
            while written < frames:
                n = min(len(chunk), frames - written)
                f.write(chunk[:n].tobytes())
                written += n
        # The kernel's high-water mark of this process's own memory (ru_maxrss would carry the
        # parent's from before the fork).
        probe = (
            "import sys, time, sondrel\n"
            "def hwm():\n"
            "    for line in open('/proc/self/status'):\n"
            "        if line.startswith('VmHWM:'): return int(line.split()[1])\n"
            "before = hwm()\n"
            "t = time.perf_counter(); r = sondrel.analyze_file(sys.argv[1])\n"
            "t = time.perf_counter() - t\n"
            "print(before, hwm(), t, r.integrated_lufs, r.frames)\n"
        )
        out = subprocess.run([sys.executable, "-c", probe, path], capture_output=True, text=True,
                             check=True).stdout.split()
        before, after = int(out[0]) / 1024, int(out[1]) / 1024
        size = os.path.getsize(path) / 2**30
    print("\n(c) analyze_file on a %.0f-hour 16-bit mono 48 kHz WAV (%.1f GiB)" % (hours, size))
    print("  peak resident memory %.1f MB (interpreter with numpy and sondrel before the call %.1f MB,"
          " the call added %.1f MB); %.1f s, %.0fx real time, integrated %.2f LUFS"
          % (after, before, after - before, float(out[2]), hours * 3600 / float(out[2]), float(out[3])))
    print("  goal under 50 MB: %s" % ("met" if after < 50 else "NOT met"))


def thread_scaling(repeat):
    signals = [np.random.default_rng(s).standard_normal((RATE * 120, 2)).astype(np.float32) * 0.1
               for s in range(2)]

    def one():
        for x in signals:
            sondrel.analyze(x, RATE)

    def two():
        threads = [threading.Thread(target=sondrel.analyze, args=(x, RATE)) for x in signals]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    times, _ = median_times({"one thread, two signals in turn": one, "two threads, one signal each": two},
                            repeat)
    print("\n(d) two 2-minute stereo signals, full report, %d cores" % os.cpu_count())
    print("  %-38s %10s %10s %12s" % ("", "CPU s", "wall s", "cores busy"))
    for name, t in times.items():
        print("  %-38s %10.3f %10.3f %12.2f" % (name, t, WALL[name], t / WALL[name]))
    speedup = WALL["one thread, two signals in turn"] / WALL["two threads, one signal each"]
    print("  two threads: %.2fx one thread in wall-clock time (goal 1.8x: %s)"
          % (speedup, "met" if speedup >= 1.8 else "NOT met"))
    print("  (the goal needs two idle cores: 'cores busy' shows how much CPU the run was given)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--hours", type=float, default=10.0)
    parser.add_argument("--parts", default="abcd", help="which workloads to run, e.g. c for memory only")
    args = parser.parse_args()
    print("load average before the run: %.1f %.1f %.1f" % os.getloadavg())

    if "a" in args.parts:
        run_a(args)
    if "b" in args.parts:
        run_b(args)
    if "c" in args.parts:
        peak_memory_of_analyze_file(args.hours)
    if "d" in args.parts:
        thread_scaling(max(3, args.repeat // 2))
    print("\nload average after the run: %.1f %.1f %.1f" % os.getloadavg())


def run_a(args):
    mono = (np.random.default_rng(1).standard_normal(RATE * 300) * 0.1).astype(np.float32)
    times, values = median_times(
        {
            "sondrel (measures=loudness)": lambda: round(
                sondrel.analyze(mono, RATE, measures=["loudness"]).integrated_lufs, 3),
            "libebur128 (ctypes, mode I)": lambda: round(ebur128_integrated(mono), 3),
            "numpy/scipy BS.1770": lambda: round(numpy_integrated(mono), 3),
        },
        args.repeat,
    )
    table("(a) integrated loudness, 5 min mono 48 kHz float32 noise (median of %d)" % args.repeat,
          times, values, "sondrel (measures=loudness)",
          {"libebur128 (ctypes, mode I)": 4, "numpy/scipy BS.1770": 40})


def run_b(args):
    stereo = (np.random.default_rng(2).standard_normal((RATE * 600, 2)) * 0.1).astype(np.float32)
    stereo[: RATE * 60] *= 0.1  # a quiet minute, so that the range is not nothing

    def ours():
        r = sondrel.analyze(stereo, RATE)
        return {"I": round(r.integrated_lufs, 2), "M max": round(r.momentary_max_lufs, 2),
                "S max": round(r.short_term_max_lufs, 2), "LRA": round(r.loudness_range_lu, 2),
                "TP": round(r.true_peak_max_dbtp, 2), "SP": round(r.sample_peak_max_dbfs, 2)}

    def rounded(d):
        return {k: round(float(v), 2) for k, v in d.items()}

    times, values = median_times(
        {
            "sondrel (all measures)": ours,
            "libebur128 (ctypes, I S M LRA SP TP)": lambda: rounded(ebur128_full(stereo)),
            "numpy/scipy BS.1770": lambda: rounded(numpy_full(stereo)),
        },
        max(3, args.repeat // 2),
    )
    table("(b) full report, 10 min stereo 48 kHz (median of %d)" % max(3, args.repeat // 2), times, values,
          "sondrel (all measures)", {"libebur128 (ctypes, I S M LRA SP TP)": 3})


if __name__ == "__main__":
    main()
