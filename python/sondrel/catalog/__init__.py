"""Catalogue scans: measure many files on a Dask cluster into a resumable SQLite store.

The command is ``sondrel-catalog`` (``python3 -m sondrel.catalog``); ``scan`` and ``export_jsonl``
are the same operations for scripts.
"""

import importlib

# Each worker's analysis process imports this package only for its task module: the command line,
# the exporter and the scanner (with Dask) are imported when first used, so that a worker starts
# measuring files sooner.
_exports = {
    "main": "cli",
    "scan": "scanner",
    "export_jsonl": "export",
    "export_summary": "export",
    "spec": "specs",
    "check_record": "specs",
    "check_values": "specs",
}

__all__ = list(_exports)


def __getattr__(name):
    module = _exports.get(name)
    if module is None:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    value = getattr(importlib.import_module(f".{module}", __name__), name)
    globals()[name] = value
    return value


def __dir__():
    return sorted(list(globals()) + __all__)
