"""Exports of a catalogue store: JSON lines in path order, and a summary picture.

Every line is a pure function of what the store holds, written in byte order of the path, so the
file is byte-identical however many workers measured the catalogue and however often the scan was
interrupted and resumed. A measured file's line is the analyzer CLI's JSON record with one more
key, "catalog", holding the scan's own values (status, gains, album, specification check).
"""

import json
import os

from .._sondrel import _error_record
from . import gains, specs, store as storage


def _file_name(path):
    # A folder's name for reading (bytes that are not UTF-8 become U+FFFD); each track's record
    # carries its own name losslessly.
    return path.decode("utf-8", errors="replace")


def lines(store, spec_name=None):
    spec = specs.spec(spec_name) if spec_name else None
    albums = store.meta("album-by") == "folder"
    for path, status, record, reason, folder in store.rows():
        extra = {"status": status}
        if status == storage.DONE:
            extra["gain"] = gains.track_gains(record)
            if albums:
                album = store.album(folder)
                if album is not None:
                    album = dict(album)
                    album["folder"] = _file_name(folder)
                    extra["album"] = album
            if spec is not None:
                extra["check"] = specs.check_record(spec, record)
            line = dict(record)
        else:
            extra["reason"] = reason
            # The line sondrel-analyze --json prints for a file it could not analyse.
            line = json.loads(_error_record(path, reason or ""))
        line["catalog"] = extra
        yield json.dumps(line, ensure_ascii=False, separators=(",", ":"), allow_nan=False)


def export_jsonl(store_path, out_path, spec_name=None):
    store = storage.Store(store_path)
    spec_name = spec_name or store.meta("spec")
    count = 0
    try:
        tmp = out_path + ".partial"
        with open(tmp, "w", encoding="utf-8", newline="\n") as out:
            for text in lines(store, spec_name):
                out.write(text + "\n")
                count += 1
        os.replace(tmp, out_path)
    finally:
        store.close()
    return count


def export_summary(store_path, png_path, spec_name=None):
    """Histograms of integrated loudness and true peak, with the specification's limits drawn in."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    store = storage.Store(store_path)
    try:
        spec_name = spec_name or store.meta("spec")
        loud, peaks = [], []
        for _, status, record, _, _ in store.rows():
            if status != storage.DONE:
                continue
            r = record["readout"]
            if r["integratedValid"]:
                loud.append(r["integratedLufs"])
            if r["truePeakMaxDbtp"] > -600.0:
                peaks.append(r["truePeakMaxDbtp"])
        counts = store.counts()
    finally:
        store.close()
    spec = specs.spec(spec_name) if spec_name else None

    fig, (ax_l, ax_p) = plt.subplots(1, 2, figsize=(10, 4), dpi=100)
    ax_l.hist(loud, bins=60, color="#4c9be8")
    ax_l.set_xlabel("integrated loudness (LUFS)")
    ax_l.set_ylabel("files")
    ax_p.hist(peaks, bins=60, color="#e8a34c")
    ax_p.set_xlabel("true peak (dBTP)")
    if spec is not None:
        ax_l.axvline(spec["targetLufs"], color="black", linestyle="--", label="target")
        if spec["toleranceLu"] is not None:
            t = spec["toleranceLu"]
            ax_l.axvspan(spec["targetLufs"] - t, spec["targetLufs"] + t, color="green", alpha=0.15,
                         label=f"±{t:g} LU")
        ax_l.legend(loc="upper left")
        ax_p.axvline(spec["maxTruePeakDbtp"], color="red", linestyle="--", label="ceiling")
        ax_p.legend(loc="upper left")
    title = f"{counts.get('done', 0)} measured, {counts.get('failed', 0)} failed, " \
            f"{counts.get('quarantined', 0)} quarantined"
    if spec is not None:
        title += f" · against {spec['title']}"
    fig.suptitle(title)
    fig.tight_layout()
    fig.savefig(png_path)
    plt.close(fig)
