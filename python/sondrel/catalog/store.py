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


def pack_gating(table):
    """A track's gating table (level bin, count, sum per row), compressed."""
    if table is None:
        return None
    return zlib.compress(np.asarray(table, dtype="<f8").reshape(-1, 3).tobytes(), 1)


def unpack_gating(blob):
    if blob is None:
        return np.zeros((0, 3), dtype=np.float64)
    return np.frombuffer(zlib.decompress(blob), dtype="<f8").reshape(-1, 3)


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

    def is_current(self, path, size, mtime_ns, version):
        """True when the file is stored with a final status for exactly this content and analysis."""
        row = self.db.execute(
            "SELECT size, mtime_ns, version FROM files WHERE path=?", (path,)
        ).fetchone()
        return row is not None and row == (size, mtime_ns, version)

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
