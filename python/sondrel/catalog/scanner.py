"""A catalogue scan on a Dask cluster: bounded waves of tasks, every result committed as it arrives.

The command's process lists the files, submits at most a fixed number of tasks at a time, and
writes each result to the store the moment it comes back. Memory therefore stays flat however large
the catalogue, and an interrupted scan (Ctrl-C, kill -9, a lost worker) loses only the files that
were in flight: the next run skips everything stored with the same size, modification time and
analysis version.
"""

import os
import stat
import sys
import time

import cloudpickle

from . import gains, specs, store as storage, task
from .progress import Progress

AUDIO_SUFFIXES = (b".wav", b".wave", b".bwf", b".aif", b".aiff", b".aifc", b".flac", b".ogg", b".oga")
DEFAULT_MAX_CRASHES = 2


def analysis_version(analyse=None):
    """Version of the measurement that stored records came from; a change re-measures everything."""
    if analyse is not None:
        return getattr(analyse, "version", "custom")
    return task.analysis_version()


def _entry(path, st):
    return path, st.st_size, st.st_mtime_ns


def list_files(roots):
    """(path, size, mtime_ns) in a stable order. Paths named directly are taken whatever they are
    (a FIFO named on purpose is still measured); inside folders, regular audio files only, so a
    stray FIFO or device in a tree cannot stall the scan."""
    for root in roots:
        root = os.fsencode(root)
        try:
            st = os.stat(root)
        except OSError as e:
            print(f"sondrel-catalog: {os.fsdecode(root)}: {e.strerror}", file=sys.stderr)
            continue
        if not stat.S_ISDIR(st.st_mode):
            yield _entry(root, st)
            continue
        for folder, dirs, files in os.walk(root):
            dirs.sort()
            for name in sorted(files):
                if not name.lower().endswith(AUDIO_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                try:
                    st = os.stat(path)
                except OSError:
                    continue
                if stat.S_ISREG(st.st_mode):
                    yield _entry(path, st)


def count_files(roots):
    return sum(1 for _ in list_files(roots))


def local_cluster(workers=None, max_crashes=DEFAULT_MAX_CRASHES):
    """The embedded cluster: one single-threaded worker process per core, on the loopback address."""
    import dask
    from distributed import LocalCluster

    dask.config.set(
        {
            "distributed.scheduler.allowed-failures": max_crashes,
            # One task per worker at a time: a worker that dies then takes only the file it was
            # measuring with it, and only that file counts the death against its retries.
            "distributed.scheduler.worker-saturation": 1.0,
            # The statistical profiler samples every worker thread a hundred times a second.
            "distributed.worker.profile.enabled": False,
            # Housekeeping timers of the scheduler and of every worker (event-loop watchdog every
            # 20 ms, memory every 100 ms, system load every 500 ms) took about 8 % of one core on
            # a 2-worker cluster: CPU the analysis lost. A cluster that only measures files needs
            # none of them that often; memory limits are still enforced, a second later at most.
            "distributed.admin.tick.interval": "1s",
            "distributed.admin.system-monitor.interval": "5s",
            "distributed.worker.memory.monitor-interval": "1s",
        }
    )
    return LocalCluster(
        n_workers=workers or os.cpu_count() or 1,
        threads_per_worker=1,
        processes=True,
        host="127.0.0.1",
        dashboard_address=None,
        silence_logs=40,
    )


class _Cluster:
    """The embedded cluster, or a client of an existing scheduler."""

    def __init__(self, scheduler, workers, max_crashes):
        from distributed import Client

        self.cluster = None if scheduler else local_cluster(workers, max_crashes)
        self.client = Client(scheduler or self.cluster)

    def close(self):
        self.client.close()
        if self.cluster is not None:
            self.cluster.close()


def scan(
    roots,
    store_path,
    scheduler=None,
    workers=None,
    timeout=None,
    album_by="folder",
    spec_name=None,
    max_crashes=DEFAULT_MAX_CRASHES,
    retry=False,
    analyse=None,
    progress=None,
    client=None,
):
    """Measures every file under `roots` that the store lacks; returns the store's status counts."""
    from distributed import as_completed

    if spec_name is not None:
        specs.spec(spec_name)  # an unknown name stops the scan before any work
    version = analysis_version(analyse)
    analyse_blob = None if analyse is None else cloudpickle.dumps(analyse)
    store = storage.Store(store_path)
    store.begin_scan()
    store.set_meta("album-by", album_by)
    if spec_name:
        store.set_meta("spec", spec_name)
    owned = None
    if client is None:
        owned = _Cluster(scheduler, workers, max_crashes)
        client = owned.client
    if progress is None:
        progress = Progress.for_stderr(lambda: count_files(roots))

    try:
        # The wave follows the cluster: workers of a shared scheduler may come and go mid-scan.
        wave = {"size": 0, "checked": -1e9}

        def in_flight():
            now = time.monotonic()
            if now - wave["checked"] > 5.0:
                wave["size"] = 2 * (sum(client.nthreads().values()) or 1) + 2
                wave["checked"] = now
            return wave["size"]

        pending = {}
        crashes = {}
        touched = set()
        queue = as_completed()
        candidates = list_files(roots)

        def submit(path, size, mtime_ns):
            future = client.submit(task.measure, path, timeout, analyse_blob, pure=False)
            pending[future] = (path, size, mtime_ns)
            queue.add(future)

        def fill():
            while len(pending) < in_flight():
                item = next(candidates, None)
                if item is None:
                    return
                path, size, mtime_ns = item
                if not retry and store.is_current(path, size, mtime_ns, version, album_by == "folder"):
                    progress.skipped()
                    continue
                submit(*item)

        fill()
        for future in queue:
            path, size, mtime_ns = pending.pop(future)
            try:
                result = future.result()
            except Exception as e:  # the worker itself was lost too often (KilledWorker) or broke
                result = {"status": "lost", "reason": f"{type(e).__name__}: {e}"}
            future.release()
            status = result["status"]
            if status == "done":
                store.put(path, size, mtime_ns, result.get("version") or version, storage.DONE,
                          record=result["record"],
                          gating=_album_data(result.get("gating")) if album_by == "folder" else None)
            elif status == "failed":
                store.put(path, size, mtime_ns, version, storage.FAILED, reason=result["reason"])
            elif status == "timeout":
                store.put(path, size, mtime_ns, version, storage.QUARANTINED, reason=result["reason"])
            elif status == "crashed" and crashes.get(path, 0) < max_crashes:
                crashes[path] = crashes.get(path, 0) + 1
                submit(path, size, mtime_ns)  # maybe the machine, not the file: try again
                continue
            else:
                if status == "crashed":
                    reason = f"killed its worker process {crashes.get(path, 0) + 1} times; last: {result['reason']}"
                else:  # the scheduler gave up after losing the workers that were measuring it
                    reason = f"its worker was lost each time it was measured ({result['reason']})"
                store.put(path, size, mtime_ns, version, storage.QUARANTINED, reason=reason)
            touched.add(os.path.dirname(path))
            progress.finished()
            fill()
        progress.close()
        if album_by == "folder":
            # Folders measured now, and any whose album an interrupted run never reduced.
            reduce_albums(store, version, touched | set(store.folders_without_album()))
        return store.counts()
    finally:
        progress.close()
        if owned is not None:
            owned.close()
        store.close()


def _album_data(gating):
    """(gating table, edge blocks) from what an analyser returned: both, or a table alone."""
    if gating is None:
        return None
    if isinstance(gating, tuple):
        return gating
    return gating, None


def reduce_albums(store, version, folders=None):
    """Album values of every folder (or only `folders`) from its tracks' stored gating blocks."""
    for folder in sorted(store.folders() if folders is None else folders):
        tracks = []
        for _, status, record, gating in store.folder_rows(folder):
            if status == storage.DONE:
                tracks.append((record, *storage.unpack_gating(gating)))
        if tracks:
            store.put_album(folder, version, len(tracks), gains.album_values(tracks))
