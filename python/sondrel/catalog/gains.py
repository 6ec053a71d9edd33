"""Album loudness from the tracks' gating blocks, and the gains players read from tags.

An album plays as one programme, so its loudness gates over all its 400 ms blocks together: the
relative gate follows from the whole album, not from each track. Each track hands over the mean
squares of its blocks above the absolute gate (the blocks below can never count), which is all the
two-stage gate needs.
"""

import math

import numpy as np

ABSOLUTE_GATE_LUFS = -70.0
RELATIVE_GATE_LU = 10.0
REPLAYGAIN_REFERENCE_LUFS = -18.0  # ReplayGain 2.0
OPUS_R128_REFERENCE_LUFS = -23.0  # R128_TRACK_GAIN / R128_ALBUM_GAIN in Ogg Opus tags


def lufs_of(mean_square):
    return -0.691 + 10.0 * math.log10(mean_square + 1e-30)


def gating_blocks(mean_squares):
    """The blocks worth keeping for an album: those strictly above the absolute gate."""
    ms = np.asarray(mean_squares, dtype=np.float64)
    return ms[-0.691 + 10.0 * np.log10(ms + 1e-30) > ABSOLUTE_GATE_LUFS]


def gated_loudness(mean_squares):
    """Two-stage gated loudness of 400 ms block mean squares, as the engine gates; None if none pass."""
    ms = gating_blocks(mean_squares)
    if ms.size == 0:
        return None
    gate = lufs_of(float(np.mean(ms))) - RELATIVE_GATE_LU
    passed = ms[-0.691 + 10.0 * np.log10(ms + 1e-30) > gate]
    if passed.size == 0:
        return None
    return lufs_of(float(np.mean(passed)))


def _round_half_away(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def r128_gain_q78(lufs):
    """Opus R128 gain: dB to -23 LUFS in Q7.8 fixed point, limited to what the tag's 16 bits hold."""
    return max(-32768, min(32767, _round_half_away((OPUS_R128_REFERENCE_LUFS - lufs) * 256.0)))


def gains(lufs, true_peak_dbtp):
    """Tag values for one track or album; gains are None where there is no gated loudness."""
    peak = 10.0 ** (true_peak_dbtp / 20.0) if true_peak_dbtp > -600.0 else 0.0
    if lufs is None:
        return {"replayGainDb": None, "replayGainPeak": peak, "r128GainQ78": None}
    return {
        "replayGainDb": REPLAYGAIN_REFERENCE_LUFS - lufs,
        "replayGainPeak": peak,
        "r128GainQ78": r128_gain_q78(lufs),
    }


def track_gains(record):
    r = record["readout"]
    lufs = r["integratedLufs"] if r["integratedValid"] else None
    return gains(lufs, r["truePeakMaxDbtp"])


def album_values(tracks):
    """Album values from (record, gating blocks) of its analysed tracks."""
    blocks = [np.asarray(g, dtype=np.float64) for _, g in tracks]
    lufs = gated_loudness(np.concatenate(blocks) if blocks else np.zeros(0))
    peak = max((rec["readout"]["truePeakMaxDbtp"] for rec, _ in tracks), default=-600.0)
    values = {"tracks": len(tracks), "integratedLufs": lufs, "truePeakMaxDbtp": peak}
    values.update(gains(lufs, peak))
    return values
