"""sondrel-catalog: measure a whole catalogue on a Dask cluster, resumably, and export it."""

import argparse
import sys

from . import export, scanner, specs

USAGE_EXAMPLE = """examples:
  sondrel-catalog scan /srv/masters --store masters.sqlite --album-by folder --spec streaming-14
  sondrel-catalog scan /mnt/shared/masters --store masters.sqlite --scheduler tcp://10.0.0.1:8786
  sondrel-catalog export --store masters.sqlite --jsonl masters.jsonl --summary masters.png
"""


def _parser():
    p = argparse.ArgumentParser(
        prog="sondrel-catalog",
        description="Measure a catalogue of audio files on a Dask cluster, resumably, into a SQLite store.",
        epilog=USAGE_EXAMPLE,
        formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    sub = p.add_subparsers(dest="command", required=True)

    s = sub.add_parser("scan", help="measure every file the store lacks")
    s.add_argument("paths", nargs="+", metavar="PATH", help="files or folders (folders are walked)")
    s.add_argument("--store", required=True, help="the SQLite store (created when missing)")
    s.add_argument("--scheduler", help="address of a running Dask scheduler, e.g. tcp://host:8786; "
                   "its workers must see the files at the same paths")
    s.add_argument("--workers", type=int, help="worker processes of the embedded cluster (default: one per core)")
    s.add_argument("--spec", choices=specs.names(), help="delivery specification checked in exports")
    s.add_argument("--album-by", choices=["folder", "none"], default="folder",
                   help="files in one folder form an album (default) or no albums")
    s.add_argument("--timeout", type=float, help="quarantine a file whose analysis runs longer (seconds)")
    s.add_argument("--max-crashes", type=int, default=scanner.DEFAULT_MAX_CRASHES,
                   help="quarantine a file that kills its worker process more often than this")
    s.add_argument("--retry", action="store_true", help="measure failed and quarantined files again")

    e = sub.add_parser("export", help="write the store's records")
    e.add_argument("--store", required=True)
    e.add_argument("--jsonl", help="JSON lines, one per file, in path order")
    e.add_argument("--summary", help="PNG of the loudness and true-peak distributions")
    e.add_argument("--spec", choices=specs.names(), help="specification to check against (default: the scan's)")
    return p


def _available(module, package):
    try:
        __import__(module)
        return True
    except ImportError:
        print(f"sondrel-catalog: this needs the Python module {module} (Debian package {package})",
              file=sys.stderr)
        return False


def main(argv=None, analyse=None):
    args = _parser().parse_args(argv)
    if args.command == "scan":
        if args.workers is not None and args.workers < 1:
            print("sondrel-catalog: --workers needs at least 1", file=sys.stderr)
            return 2
        if args.timeout is not None and not args.timeout > 0:
            print("sondrel-catalog: --timeout needs a positive number of seconds", file=sys.stderr)
            return 2
        if not _available("distributed", "python3-distributed"):
            return 2
        try:
            counts = scanner.scan(args.paths, args.store, scheduler=args.scheduler, workers=args.workers,
                               timeout=args.timeout, album_by=args.album_by, spec_name=args.spec,
                               max_crashes=args.max_crashes, retry=args.retry, analyse=analyse)
        except KeyboardInterrupt:
            print("sondrel-catalog: interrupted; what was stored stays stored, run the same scan to go on",
                  file=sys.stderr)
            return 130
        print(f"sondrel-catalog: {counts.get('done', 0)} done, {counts.get('failed', 0)} failed, "
              f"{counts.get('quarantined', 0)} quarantined", file=sys.stderr)
        return 1 if counts.get("failed") or counts.get("quarantined") else 0
    if not args.jsonl and not args.summary:
        print("sondrel-catalog: export needs --jsonl and/or --summary", file=sys.stderr)
        return 2
    if args.jsonl:
        export.export_jsonl(args.store, args.jsonl, args.spec)
    if args.summary and not _available("matplotlib", "python3-matplotlib"):
        return 2
    if args.summary:
        export.export_summary(args.store, args.summary, args.spec)
    return 0


if __name__ == "__main__":
    sys.exit(main())
