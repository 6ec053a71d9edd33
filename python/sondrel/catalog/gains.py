"""Album loudness from the tracks' gating blocks, and the gains players read from tags.

An album plays as one programme, so its loudness gates over all its 400 ms blocks together: the
relative gate follows from the whole album, not from each track. Each track hands over its blocks above
the absolute gate (the blocks below can never count) as the engine files them: a count and a sum
of mean squares per 1/1024-LU level bin, a table whose size is bounded by the range of levels,
not by the track's length.
"""

import math

import numpy as np

ABSOLUTE_GATE_LUFS = -70.0
RELATIVE_GATE_LU = 10.0
BINS_PER_LU = 1024
REPLAYGAIN_REFERENCE_LUFS = -18.0  # ReplayGain 2.0
OPUS_R128_REFERENCE_LUFS = -23.0  # R128_TRACK_GAIN / R128_ALBUM_GAIN in Ogg Opus tags


def lufs_of(mean_square):
    return -0.691 + 10.0 * math.log10(mean_square + 1e-30)


def bin_table(mean_squares):
    """Gating data of individual 400 ms blocks in the engine's compact form: rows of (level bin,
    count, sum of mean squares), one per 1/1024-LU bin in use above the absolute gate."""
    ms = np.asarray(mean_squares, dtype=np.float64)
    levels = -0.691 + 10.0 * np.log10(ms + 1e-30)
    ms, levels = ms[levels > ABSOLUTE_GATE_LUFS], levels[levels > ABSOLUTE_GATE_LUFS]
    bins = np.floor((levels - ABSOLUTE_GATE_LUFS) * BINS_PER_LU)
    used, where = np.unique(bins, return_inverse=True)
    return np.column_stack([used, np.bincount(where), np.bincount(where, weights=ms)]).reshape(-1, 3)


def gated_loudness(tables):
    """Two-stage gated loudness of one or more gating tables taken as one programme; None when no
    block passes both gates.

    The relative gate follows exactly from the totals. Bins wholly above it count in full; the
    one bin it falls in counts in proportion to the part above the gate, as the engine counts its
    older blocks, so the result is within that 1/1024-LU bin of gating block by block.
    """
    table = np.concatenate([np.asarray(t, dtype=np.float64).reshape(-1, 3) for t in tables] or
                           [np.zeros((0, 3))])
    bins, counts, sums = table[:, 0], table[:, 1], table[:, 2]
    if counts.sum() <= 0:
        return None
    gate = lufs_of(sums.sum() / counts.sum()) - RELATIVE_GATE_LU
    upper = ABSOLUTE_GATE_LUFS + (bins + 1.0) / BINS_PER_LU
    share = np.clip((upper - gate) * BINS_PER_LU, 0.0, 1.0)
    passed = (share * counts).sum()
    if passed <= 0:
        return None
    return lufs_of((share * sums).sum() / passed)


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


def straddling_blocks(before, after):
    """The three 400 ms blocks that span the join when `after` plays right after `before`, from
    their edge blocks (count, first three, last three 100 ms mean squares)."""
    if before is None or after is None or before[0] < 3 or after[0] < 3:
        return np.zeros(0)
    window = np.concatenate([np.asarray(before[4:7]), np.asarray(after[1:4])])
    return np.array([window[k : k + 4].mean() for k in (0, 1, 2)])


def album_values(tracks):
    """Album values from (record, gating table, edge blocks) of its tracks in playing order. The
    blocks that would span each join between consecutive tracks are included, so the album gates
    like the tracks played back to back as one programme."""
    tables = [table for _, table, _ in tracks]
    for (_, _, before), (_, _, after) in zip(tracks, tracks[1:]):
        tables.append(bin_table(straddling_blocks(before, after)))
    lufs = gated_loudness(tables)
    peak = max((rec["readout"]["truePeakMaxDbtp"] for rec, _, _ in tracks), default=-600.0)
    values = {"tracks": len(tracks), "integratedLufs": lufs, "truePeakMaxDbtp": peak}
    values.update(gains(lufs, peak))
    return values
