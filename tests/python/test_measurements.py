# Known answers through the package: the engine's own cases (steady tones, gated lead-in and tail,
# two-level sequences for the loudness range, a quarter-rate true peak), and gain_to.
import math

import numpy as np
import pytest

import sondrel
from conftest import sine, stereo


@pytest.mark.parametrize(
    "peak_dbfs, rate", [(-23.0, 48000.0), (-33.0, 48000.0), (-23.0, 44100.0), (-18.0, 96000.0)]
)
def test_steady_stereo_sine_reads_its_peak_level(peak_dbfs, rate):
    r = sondrel.analyze(stereo(sine(1000.0, peak_dbfs, 20.0, rate)), rate)
    assert r.integrated_lufs == pytest.approx(peak_dbfs, abs=0.1)
    assert r.short_term_lufs == pytest.approx(peak_dbfs, abs=0.1)
    assert r.momentary_max_lufs == pytest.approx(peak_dbfs, abs=0.1)
    assert r.sample_peak_max_dbfs == pytest.approx(peak_dbfs, abs=0.01)
    assert r.crest_db == pytest.approx(3.01, abs=0.02)
    assert r.loudness_range_lu == pytest.approx(0.0, abs=0.05)
    assert r.mono_loss_db == pytest.approx(0.0, abs=1e-9)
    assert r.clip_count == 0


def test_quiet_lead_in_and_tail_are_gated_out():
    signal = np.concatenate(
        [sine(1000.0, -36.0, 10.0), sine(1000.0, -23.0, 60.0), sine(1000.0, -36.0, 10.0)]
    )
    r = sondrel.analyze(stereo(signal), 48000)
    assert r.integrated_lufs == pytest.approx(-23.0, abs=0.1)
    assert r.short_term_lufs == pytest.approx(-36.0, abs=0.1)


@pytest.mark.parametrize(
    "first, second, expected",
    [(-20.0, -30.0, 10.0), (-20.0, -15.0, 5.0), (-40.0, -20.0, 20.0), (-20.0, -20.0, 0.0)],
)
def test_loudness_range_of_two_level_sequences(first, second, expected):
    signal = np.concatenate([sine(1000.0, first, 20.0), sine(1000.0, second, 20.0)])
    r = sondrel.analyze(stereo(signal), 48000)
    assert r.loudness_range_lu == pytest.approx(expected, abs=0.05)
    assert r.short_term_max_lufs == pytest.approx(max(first, second), abs=0.05)  # K at 1 kHz


@pytest.mark.parametrize("phase_degrees", [0.0, 45.0])
def test_quarter_rate_sine_reads_minus_six_dbtp(phase_degrees):
    signal = 0.5 * np.sin(2 * np.pi * np.arange(48000) / 4 + math.radians(phase_degrees))
    r = sondrel.analyze(stereo(signal), 48000)
    assert -6.4 <= r.true_peak_max_dbtp <= -5.8
    assert r.true_peak_max_dbtp >= r.sample_peak_max_dbfs


def test_mono_counts_once_by_default_and_twice_as_dual():
    signal = sine(1000.0, -23.0, 5.0).astype(np.float32)
    dual = sondrel.analyze(signal, 48000, mono="dual").to_dict()
    assert dual == {**sondrel.analyze(stereo(signal), 48000).to_dict(), "channels": 1, "mono": "dual"}

    single = sondrel.analyze(signal, 48000)
    assert single.to_dict()["mono"] == "single"
    halved = 10 * math.log10(2.0)  # one channel's weight instead of two
    assert single.integrated_lufs == pytest.approx(dual["readout"]["integratedLufs"] - halved, abs=1e-9)
    assert single.momentary_max_lufs == pytest.approx(dual["report"]["momentaryMaxLufs"] - halved, abs=1e-6)
    assert single.true_peak_max_dbtp == dual["readout"]["truePeakMaxDbtp"]
    assert single.sample_peak_max_dbfs == dual["readout"]["samplePeakMaxDbfs"]


def test_clipped_frames_and_non_finite_samples():
    signal = stereo(sine(1000.0, -6.0, 2.0))
    signal[1000:1010, 0] = 1.5
    signal[2000, 1] = np.nan
    signal[2001, 0] = np.inf
    r = sondrel.analyze(signal, 48000)
    assert r.clip_count == 10
    assert math.isfinite(r.integrated_lufs) and math.isfinite(r.true_peak_max_dbtp)


def test_silence_and_short_signals_have_no_loudness():
    r = sondrel.analyze(np.zeros((48000, 2), np.float32), 48000)
    assert r.integrated_lufs is None and r.loudness_range_lu is None and r.gain_to(-23.0) is None
    r = sondrel.analyze(stereo(sine(1000.0, -20.0, 0.3)), 48000)
    assert r.integrated_lufs is None and r.momentary_max_lufs is None


def test_gain_to_reaches_the_target_without_passing_the_ceiling():
    r = sondrel.analyze(stereo(sine(1000.0, -23.0, 10.0)), 48000)
    peak = r.true_peak_max_dbtp
    assert r.gain_to(-14.0) == pytest.approx(-14.0 - r.integrated_lufs, abs=1e-12)
    assert r.gain_to(-14.0, ceiling_dbtp=-1.0) == pytest.approx(9.0, abs=0.1)  # peak stays under
    assert r.gain_to(-14.0, ceiling_dbtp=-20.0) == pytest.approx(-20.0 - peak, abs=1e-12)
    with pytest.raises(ValueError):
        r.gain_to(float("nan"))
    loud_only = sondrel.analyze(stereo(sine(1000.0, -23.0, 10.0)), 48000, measures=["loudness"])
    with pytest.raises(ValueError, match="true peak"):
        loud_only.gain_to(-14.0, ceiling_dbtp=-1.0)


def test_loudness_series_of_a_step():
    signal = np.concatenate([sine(1000.0, -30.0, 5.0), sine(1000.0, -20.0, 5.0)])
    series = sondrel.loudness_series(stereo(signal), 48000, hop=0.1)
    assert len(series.times) == 100
    assert np.allclose(np.diff(series.times), 0.1)
    assert np.isnan(series.momentary[:3]).all() and not np.isnan(series.momentary[3:]).any()
    assert np.isnan(series.short_term[:29]).all() and not np.isnan(series.short_term[29:]).any()
    at = lambda t: int(round(t / 0.1)) - 1  # the window ending at t seconds
    assert series.momentary[at(4.9)] == pytest.approx(-30.0, abs=0.1)
    assert series.momentary[at(9.9)] == pytest.approx(-20.0, abs=0.1)
    assert series.short_term[at(4.9)] == pytest.approx(-30.0, abs=0.1)
    assert series.short_term[at(9.9)] == pytest.approx(-20.0, abs=0.1)
    # Its windows are the report's: their highest values are the report's maxima.
    r = sondrel.analyze(stereo(signal), 48000)
    assert np.nanmax(series.short_term) == pytest.approx(r.short_term_max_lufs, abs=0.01)
    with pytest.raises(ValueError):
        sondrel.loudness_series(stereo(signal), 48000, hop=0.0)
