"""The progress line on standard error: files done of total, files per second, time left."""

import sys
import time


class Progress:
    def __init__(self, stream=None, total=None):
        self.stream = stream
        self.total = total
        self.done = 0
        self.skips = 0
        self.started = time.monotonic()
        self.drawn = 0.0

    @classmethod
    def for_stderr(cls, count_total):
        """A line on a terminal; nothing at all when standard error is a file or a pipe."""
        if not sys.stderr.isatty():
            return cls()
        return cls(sys.stderr, count_total())

    def skipped(self):
        self.skips += 1
        self._draw()

    def finished(self):
        self.done += 1
        self._draw()

    def line(self, now=None):
        elapsed = max(1e-9, (now or time.monotonic()) - self.started)
        rate = self.done / elapsed
        handled = self.done + self.skips
        text = f"{handled} of {self.total} files" if self.total is not None else f"{handled} files"
        if self.skips:
            text += f" ({self.skips} already stored)"
        text += f" · {rate:.1f} files/s"
        if self.total is not None and rate > 0:
            left = max(0, self.total - handled) / rate
            text += f" · {_duration(left)} left"
        return text

    def _draw(self, force=False):
        if self.stream is None:
            return
        now = time.monotonic()
        if not force and now - self.drawn < 0.2:
            return
        self.drawn = now
        self.stream.write("\r\x1b[K" + self.line(now))
        self.stream.flush()

    def close(self):
        if self.stream is not None:
            self._draw(force=True)
            self.stream.write("\n")
            self.stream.flush()
            self.stream = None


def _duration(seconds):
    seconds = int(round(seconds))
    if seconds < 60:
        return f"{seconds} s"
    if seconds < 3600:
        return f"{seconds // 60} min {seconds % 60:02d} s"
    return f"{seconds // 3600} h {seconds // 60 % 60:02d} min"
