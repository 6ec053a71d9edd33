"""The catalogue's SQLite store.

Only the scanning command's own process opens it for writing: workers hand their results back and
never touch it, so there is one writer and no lock contention however many machines measure.
Paths are kept as the bytes the file system gave, so a name in any encoding survives the round
trip, and BLOB order is byte order, which gives exports a stable, platform-free order.
"""

import json
import os
import sqlite3
import zlib

import numpy as np

from .gains import ABSOLUTE_GATE_LUFS, BINS_PER_LU

DONE, FAILED, QUARANTINED = "done", "failed", "quarantined"

_SCHEMA = """
CREATE TABLE IF NOT EXISTS files (
    path BLOB PRIMARY KEY,
    folder BLOB NOT NULL,
    size INTEGER NOT NULL,
    mtime_ns INTEGER NOT NULL,
    version TEXT NOT NULL,
    status TEXT NOT NULL,
    record TEXT,
    reason TEXT,
    gating BLOB,
    scan INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS files_folder ON files (folder);
CREATE TABLE IF NOT EXISTS albums (
    folder BLOB PRIMARY KEY,
    version TEXT NOT NULL,
    tracks INTEGER NOT NULL,
    record TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
"""


def pack_gating(gating):
    """A track's album data, compactly: its edge blocks, then its gating table's level bins as
    deltas and the count of blocks in each.

    A block's mean square is known from its 1/1024-LU bin to within half a bin, so the sums are not
    kept: rebuilt from the bins' centres they move album loudness by under 0.0005 LU, and a
    minute of audio takes about a kilobyte instead of fourteen.
    """
    if gating is None:
        return None
    table, edges = gating
    table = np.asarray(table, dtype=np.float64).reshape(-1, 3)
    edges = np.full(7, np.nan) if edges is None else np.asarray(edges, dtype=np.float64)
    deltas = np.diff(table[:, 0].astype(np.int64), prepend=0).astype("<u4")
    counts = table[:, 1].astype("<u4")
    return zlib.compress(edges.astype("<f8").tobytes() + deltas.tobytes() + counts.tobytes(), 6)


def unpack_gating(blob):
    """(gating table, edge blocks or None)."""
    if blob is None:
        return np.zeros((0, 3), dtype=np.float64), None
    raw = zlib.decompress(blob)
    edges = np.frombuffer(raw[:56], dtype="<f8")
    values = np.frombuffer(raw[56:], dtype="<u4")
    deltas, counts = values[: values.size // 2], values[values.size // 2 :].astype(np.float64)
    bins = np.cumsum(deltas.astype(np.int64)).astype(np.float64)
    centre = ABSOLUTE_GATE_LUFS + (bins + 0.5) / BINS_PER_LU
    table = np.column_stack([bins, counts, counts * 10.0 ** ((centre + 0.691) / 10.0)])
    return table, (None if np.isnan(edges[0]) else edges)


class Store:
    def __init__(self, path):
        self.path = path
        self.db = sqlite3.connect(path, isolation_level=None)
        # WAL with NORMAL sync: a commit costs no fsync, yet a killed process (even kill -9)
        # leaves every committed row intact; only a power cut may lose the last few.
        self.db.execute("PRAGMA journal_mode=WAL")
        self.db.execute("PRAGMA synchronous=NORMAL")
        self.db.executescript(_SCHEMA)
        self.scan_id = None

    def close(self):
        self.db.close()

    def begin_scan(self):
        """Numbers this run; every row written carries it, so a resumed run shows what it redid."""
        row = self.db.execute("SELECT value FROM meta WHERE key='scans'").fetchone()
        self.scan_id = (int(row[0]) if row else 0) + 1
        self.db.execute("INSERT OR REPLACE INTO meta VALUES ('scans', ?)", (str(self.scan_id),))
        return self.scan_id

    def set_meta(self, key, value):
        self.db.execute("INSERT OR REPLACE INTO meta VALUES (?, ?)", (key, value))

    def meta(self, key, default=None):
        row = self.db.execute("SELECT value FROM meta WHERE key=?", (key,)).fetchone()
        return row[0] if row else default

    def is_current(self, path, size, mtime_ns, version, albums=False):
        """True when the file is stored with a final status for exactly this content and analysis
        (and, for `albums`, with the album data a scan without albums does not keep)."""
        row = self.db.execute(
            "SELECT size, mtime_ns, version, status = 'done' AND gating IS NULL FROM files WHERE path=?",
            (path,),
        ).fetchone()
        return row is not None and row[:3] == (size, mtime_ns, version) and not (albums and row[3])

    def put(self, path, size, mtime_ns, version, status, record=None, reason=None, gating=None):
        """Stores one file's outcome and commits it at once: a kill loses nothing already put."""
        self.db.execute(
            "INSERT OR REPLACE INTO files VALUES (?,?,?,?,?,?,?,?,?,?)",
            (
                path,
                os.path.dirname(path),
                size,
                mtime_ns,
                version,
                status,
                None if record is None else json.dumps(record, allow_nan=False),
                reason,
                pack_gating(gating),
                self.scan_id or 0,
            ),
        )

    def put_album(self, folder, version, tracks, record):
        self.db.execute(
            "INSERT OR REPLACE INTO albums VALUES (?,?,?,?)",
            (folder, version, tracks, json.dumps(record, allow_nan=False)),
        )

    def album(self, folder):
        row = self.db.execute("SELECT record FROM albums WHERE folder=?", (folder,)).fetchone()
        return json.loads(row[0]) if row else None

    def folders(self):
        return [r[0] for r in self.db.execute("SELECT DISTINCT folder FROM files ORDER BY folder")]

    def folders_without_album(self):
        return [r[0] for r in self.db.execute(
            "SELECT DISTINCT folder FROM files WHERE folder NOT IN (SELECT folder FROM albums)")]

    def folder_rows(self, folder):
        """(path, status, record, gating) of one folder's files in path order."""
        for path, status, record, gating in self.db.execute(
            "SELECT path, status, record, gating FROM files WHERE folder=? ORDER BY path", (folder,)
        ):
            yield path, status, (json.loads(record) if record else None), gating

    def rows(self):
        """(path, status, record, reason, folder) of every file in byte order of the path."""
        for path, status, record, reason, folder in self.db.execute(
            "SELECT path, status, record, reason, folder FROM files ORDER BY path"
        ):
            yield path, status, (json.loads(record) if record else None), reason, folder

    def counts(self):
        return dict(self.db.execute("SELECT status, count(*) FROM files GROUP BY status").fetchall())

    def scans_of(self):
        """path -> the run that stored it."""
        return dict(self.db.execute("SELECT path, scan FROM files").fetchall())
