# How arrays reach the engine: any chunking gives the same readout bit for bit, every memory
# layout and both float types read alike, anything else is refused with ValueError; the measures
# chosen give the same values for what they include.
import threading

import numpy as np
import pytest

import sondrel
from conftest import noise, same_record


def material():
    # Loud noise with clipped frames and a quiet stretch, on unequal channels.
    x = noise(12.0, level=0.3, seed=3)
    x[: 48000 * 3] *= 0.05
    x[:, 1] *= 0.6
    return x


def pushed(samples, sizes, channels=2, measures=None, rate=48000):
    meter = sondrel.Meter(rate, channels, measures)
    start = 0
    for size in sizes:
        meter.push(samples[start : start + size])
        start += size
    meter.push(samples[start:])
    return meter.readout().to_dict()


def test_any_chunking_gives_the_same_readout_bit_for_bit():
    x = material()
    whole = pushed(x, [])
    rng = np.random.default_rng(11)
    for trial in range(4):
        sizes = rng.integers(0, 20000 if trial % 2 else 700, size=400)
        assert pushed(x, sizes) == whole, "chunk sizes %s..." % sizes[:8]
    assert pushed(x, [1] * 5000) == whole
    assert pushed(x[:, 0].copy(), [4801, 3, 90000], channels=1) == pushed(x[:, 0].copy(), [], 1)


def test_memory_orders_and_float_types_read_alike():
    x = material()
    reference = sondrel.analyze(x, 48000).to_dict()
    layouts = {
        "fortran": np.asfortranarray(x),
        "strided": np.repeat(x, 2, axis=0)[::2],
        "columns of a wider array": np.concatenate([x, x], axis=1)[:, 1:3],
        "read-only": np.lib.stride_tricks.as_strided(x, writeable=False),
    }
    for name, layout in layouts.items():
        assert sondrel.analyze(layout, 48000).to_dict() == reference, name
    reversed_twice = x[::-1][::-1]
    assert sondrel.analyze(reversed_twice, 48000).to_dict() == reference

    # float64 of the same values: the engine measures in double either way.
    assert sondrel.analyze(x.astype(np.float64), 48000).to_dict() == reference
    assert sondrel.analyze(np.asfortranarray(x.astype(np.float64)), 48000).to_dict() == reference

    mono = x[:, 0]
    assert (
        sondrel.analyze(mono, 48000).to_dict()
        == sondrel.analyze(mono[:, None], 48000).to_dict()
        == sondrel.analyze(np.ascontiguousarray(x[:, :1]), 48000).to_dict()
    )


@pytest.mark.parametrize(
    "block, message",
    [
        (np.zeros((100, 2), np.int16), "float32 or float64"),
        (np.zeros((100, 2), np.complex64), "float32 or float64"),
        (np.zeros((100, 2), ">f4"), "byte order"),
        (np.zeros((100, 2), np.float16), "float32 or float64"),
        (np.zeros((100, 3), np.float32), "1 or 2 channels"),
        (np.zeros((2, 100), np.float32), "1 or 2 channels"),
        (np.zeros((100, 2, 1), np.float32), "dimensions"),
        (np.zeros((), np.float32), "dimensions"),
        (np.zeros((100, 0), np.float32), "1 or 2 channels"),
        ([0.0, 0.1], "numpy array"),
        ("samples", "numpy array"),
        (None, "numpy array"),
    ],
)
def test_bad_blocks_raise_value_error(block, message):
    meter = sondrel.Meter(48000, 2)
    with pytest.raises(ValueError, match=message):
        meter.push(block)
    with pytest.raises(ValueError):
        sondrel.analyze(block, 48000)
    assert meter.frames == 0


def test_meter_settings_are_checked():
    with pytest.raises(ValueError, match="measures 1 channel"):
        sondrel.Meter(48000, 1).push(np.zeros((10, 2), np.float32))
    for rate in (0, -48000, float("nan"), 1e9):
        with pytest.raises(ValueError, match="sample rate"):
            sondrel.Meter(rate)
    with pytest.raises(ValueError, match="channels"):
        sondrel.Meter(48000, 3)
    with pytest.raises(ValueError, match="unknown measures"):
        sondrel.Meter(48000, 2, measures=["loudness", "lra"])
    with pytest.raises(ValueError, match="profile"):
        sondrel.Meter(48000, 2, profile="broadcast")


def test_empty_blocks_and_reset():
    x = material()
    meter = sondrel.Meter(48000, 2)
    meter.push(np.zeros((0, 2), np.float32))
    meter.push(x)
    first = meter.readout().to_dict()
    meter.reset()
    assert meter.frames == 0 and meter.readout().integrated_lufs is None
    meter.push(x)
    assert meter.readout().to_dict() == first


@pytest.mark.parametrize(
    "measures",
    [["loudness"], ["loudness", "true_peak"], ["spectrum"], ["report"], ["true_peak", "report"]],
)
def test_measures_give_the_same_values_for_what_they_include(measures):
    x = material()
    full = sondrel.analyze(x, 48000)
    part = sondrel.analyze(x, 48000, measures=measures)
    assert part.integrated_lufs == full.integrated_lufs
    assert part.short_term_lufs == full.short_term_lufs
    assert part.sample_peak_max_dbfs == full.sample_peak_max_dbfs
    assert part.clip_count == full.clip_count > 0
    assert part.crest_db == full.crest_db and part.mono_loss_db == full.mono_loss_db
    checks = {
        "true_peak": ("true_peak_max_dbtp", "plr_db"),
        "spectrum": ("tilt_db", "band_shares"),
        "report": ("momentary_max_lufs", "short_term_max_lufs", "loudness_range_lu"),
    }
    for measure, names in checks.items():
        for name in names:
            expected = getattr(full, name) if measure in measures else None
            assert getattr(part, name) == expected, name
    record = part.to_dict()
    assert record["chain"] is None
    if "true_peak" not in measures:
        assert record["readout"]["truePeakMaxDbtp"] is None


def test_threads_measure_in_parallel_with_the_same_results():
    signals = [noise(20.0, seed=s) for s in range(4)]
    expected = [sondrel.analyze(s, 48000).to_dict() for s in signals]
    results = [None] * 4

    def work(i):
        results[i] = sondrel.analyze(signals[i], 48000).to_dict()

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(same_record(a, b) for a, b in zip(results, expected))
