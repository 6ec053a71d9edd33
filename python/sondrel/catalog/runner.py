"""The analysis process beside each worker: reads paths, answers with results, one at a time."""

import os
import pickle
import sys
import threading
import time

from sondrel.catalog.task import _failure_reason, default_analyse


def _exit_with_parent():
    # A worker that dies (or is killed with the whole scan) must not leave its analysis running.
    parent = os.getppid()
    while True:
        time.sleep(0.5)
        if os.getppid() != parent:
            os._exit(1)


def serve():
    threading.Thread(target=_exit_with_parent, daemon=True).start()
    # The protocol owns the real standard output; anything the libraries print goes to stderr.
    out = os.fdopen(os.dup(1), "wb")
    os.dup2(2, 1)
    inp = sys.stdin.buffer
    blob = pickle.load(inp)
    analyse = pickle.loads(blob) if blob is not None else default_analyse
    pickle.dump("ready", out)  # the time limit counts from here, not from the interpreter's start
    out.flush()
    while True:
        try:
            path = pickle.load(inp)
        except EOFError:
            return  # the worker went away
        try:
            record, gating, version = analyse(path)
            reply = {"status": "done", "record": record, "gating": gating, "version": version}
        except Exception as e:  # a damaged file, or anything else the analyser refuses
            reply = {"status": "failed", "reason": _failure_reason(e)}
        try:
            pickle.dump(reply, out, protocol=pickle.HIGHEST_PROTOCOL)
            out.flush()
        except BrokenPipeError:
            return



if __name__ == "__main__":
    serve()
