"""Catalogue scans: measure many files on a Dask cluster into a resumable SQLite store.

The command is ``sondrel-catalog`` (``python3 -m sondrel.catalog``); ``scan`` and ``export_jsonl``
are the same operations for scripts.
"""

from .cli import main
from .export import export_jsonl, export_summary
from .scanner import scan
from .specs import check_record, check_values, spec

__all__ = ["main", "scan", "export_jsonl", "export_summary", "spec", "check_record", "check_values"]
