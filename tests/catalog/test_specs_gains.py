"""Delivery specifications at their pass and fail edges, and the gains written for players."""

import math

import numpy as np
import pytest

from sondrel.catalog import gains, specs

# (spec, integrated LUFS or None, true peak dBTP, passes)
EDGES = [
    ("ebu-r128", -23.0, -1.0, True),
    ("ebu-r128", -23.5, -1.0, True),
    ("ebu-r128", -22.5, -5.0, True),
    ("ebu-r128", -23.51, -5.0, False),
    ("ebu-r128", -22.49, -5.0, False),
    ("ebu-r128", -23.0, -0.99, False),
    ("ebu-r128", None, -20.0, False),
    ("atsc-a85", -26.0, -2.0, True),
    ("atsc-a85", -22.0, -2.0, True),
    ("atsc-a85", -26.01, -3.0, False),
    ("atsc-a85", -21.99, -3.0, False),
    ("atsc-a85", -24.0, -1.99, False),
    ("arib-tr-b32", -25.0, -1.0, True),
    ("arib-tr-b32", -23.0, -1.0, True),
    ("arib-tr-b32", -25.01, -3.0, False),
    ("arib-tr-b32", -22.99, -3.0, False),
    ("arib-tr-b32", -24.0, -0.99, False),
    ("op-59", -25.0, -2.0, True),
    ("op-59", -23.0, -2.0, True),
    ("op-59", -25.01, -3.0, False),
    ("op-59", -22.99, -3.0, False),
    ("op-59", -24.0, -1.99, False),
    ("apple-podcasts", -17.0, -1.0, True),
    ("apple-podcasts", -15.0, -1.0, True),
    ("apple-podcasts", -17.01, -3.0, False),
    ("apple-podcasts", -14.99, -3.0, False),
    ("apple-podcasts", -16.0, -0.99, False),
    # Normalising services: any loudness passes, only the ceiling can fail.
    ("streaming-14", -6.0, -1.0, True),
    ("streaming-14", -30.0, -12.0, True),
    ("streaming-14", -14.0, -0.99, False),
    ("streaming-14", None, -40.0, True),
    ("streaming-16", -9.0, -1.0, True),
    ("streaming-16", -16.0, -0.99, False),
]


@pytest.mark.parametrize("name,lufs,peak,passes", EDGES)
def test_delivery_specification_edges(name, lufs, peak, passes):
    result = specs.check_values(specs.spec(name), lufs, peak)
    assert result["passed"] is passes
    assert (result["reason"] == "") is passes


def test_every_specification_has_its_edges_tested():
    assert {e[0] for e in EDGES} == set(specs.names())


@pytest.mark.parametrize("name,target", [("streaming-14", -14.0), ("streaming-16", -16.0)])
def test_streaming_check_reports_the_platform_gain(name, target):
    loud = specs.check_values(specs.spec(name), -8.25, -1.5)
    assert loud["platformGainDb"] == pytest.approx(target + 8.25)
    quiet = specs.check_values(specs.spec(name), -21.0, -9.0)
    assert quiet["platformGainDb"] == pytest.approx(target + 21.0)


# (integrated LUFS, ReplayGain 2.0 dB, Opus R128 Q7.8)
GAINS = [
    (-18.0, 0.0, -1280),
    (-23.0, 5.0, 0),
    (-9.5, -8.5, -3456),
    (-23.0 - 1.0 / 512.0, 5.0 + 1.0 / 512.0, 1),  # half a step rounds away from zero
    (-23.0 + 1.0 / 512.0, 5.0 - 1.0 / 512.0, -1),
    (-200.0, 182.0, 32767),  # the tag's 16 bits hold at most +128 dB
    (120.0, -138.0, -32768),
]


@pytest.mark.parametrize("lufs,replay_gain,r128", GAINS)
def test_player_gains(lufs, replay_gain, r128):
    g = gains.gains(lufs, -6.0)
    assert g["replayGainDb"] == pytest.approx(replay_gain, abs=1e-12)
    assert g["r128GainQ78"] == r128
    assert g["replayGainPeak"] == pytest.approx(10 ** (-6.0 / 20.0))


def test_silence_has_no_gain():
    g = gains.gains(None, -600.0)
    assert g == {"replayGainDb": None, "replayGainPeak": 0.0, "r128GainQ78": None}


def two_pass(mean_squares):
    level = -0.691 + 10 * np.log10(mean_squares + 1e-30)
    passed = mean_squares[level > -70.0]
    gate = gains.lufs_of(passed.mean()) - 10.0
    return gains.lufs_of(passed[-0.691 + 10 * np.log10(passed) > gate].mean())


def test_album_gate_from_bin_tables_equals_gating_every_block():
    rng = np.random.default_rng(7)
    # A loud, a quiet and a near-silent track: the quiet one falls partly under the album's gate.
    tracks = [10 ** ((rng.normal(mean, 5.0, size=900) + 0.691) / 10) for mean in (-10.0, -28.0, -75.0)]
    album = gains.gated_loudness([gains.bin_table(t) for t in tracks])
    assert album == pytest.approx(two_pass(np.concatenate(tracks)), abs=1e-3)
    # Each track alone gates differently from the album.
    assert not math.isclose(gains.gated_loudness([gains.bin_table(tracks[1])]), album, abs_tol=1.0)
    assert gains.gated_loudness([gains.bin_table(tracks[2][:0])]) is None
