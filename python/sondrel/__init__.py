"""Loudness, peaks and spectrum of audio, measured by Velmora Sondrel's engine.

The same engine as the plug-in and ``sondrel-analyze``: integrated, short-term and momentary
loudness, loudness range, true and sample peak, clipped frames, crest, mono loss, spectral tilt
and band shares.

- :class:`Meter` measures a stream pushed block by block (numpy arrays, float32 or float64).
- :func:`analyze` measures a whole array, :func:`analyze_file` a WAV, AIFF, FLAC or Ogg Vorbis
  file, read in blocks (never the whole file in memory); its :meth:`Readout.to_dict` equals the
  record ``sondrel-analyze --json`` prints for the file.
- :func:`loudness_series` gives momentary and short-term loudness over time.

Measuring releases the interpreter lock, so threads measuring different signals run in parallel.
One :class:`Meter` must not be used from several threads at once without a lock of your own.
"""

from __future__ import annotations

import json
import math
from typing import Any, Dict, Iterable, NamedTuple, Optional, Tuple

from ._sondrel import FileError, _analyze_file, _loudness_series, _Meter

__all__ = [
    "MEASURES",
    "FileError",
    "LoudnessSeries",
    "Meter",
    "Readout",
    "analyze",
    "analyze_file",
    "loudness_series",
]

#: What a meter can measure. ``"loudness"`` (integrated and short-term loudness, sample peak,
#: clipped frames, crest, mono loss) always runs; ``"true_peak"`` adds the 4x interpolator,
#: ``"spectrum"`` the long-term spectrum (tilt, band shares), ``"report"`` the momentary and
#: short-term maxima and the loudness range.
MEASURES = ("loudness", "true_peak", "spectrum", "report")


def _selection(measures: Optional[Iterable[str]]) -> frozenset:
    if measures is None:
        return frozenset(MEASURES)
    if isinstance(measures, str):
        measures = (measures,)
    chosen = frozenset(measures)
    unknown = chosen - frozenset(MEASURES)
    if unknown:
        raise ValueError(
            "unknown measures %s; choose from %s" % (sorted(unknown), ", ".join(MEASURES))
        )
    return chosen | {"loudness"}


def _mono_is_dual(mono: str) -> bool:
    if mono not in ("single", "dual"):
        raise ValueError('mono must be "single" or "dual", got %r' % (mono,))
    return mono == "dual"


def _finite(value: Any) -> Optional[float]:
    return None if value is None or not math.isfinite(value) else float(value)


class Readout:
    """Everything measured on one signal or file.

    Attributes are ``None`` where the material cannot give a value (too short, silent) or where
    the meter was not asked to measure it (see ``measures``). :meth:`to_dict` returns the record
    in the form ``sondrel-analyze --json`` prints, key for key.
    """

    __slots__ = ("_record", "measures")

    def __init__(self, record: Dict[str, Any], measures: frozenset):
        self._record = record
        #: The measures that ran.
        self.measures = measures

    def _r(self, key: str) -> Any:
        return self._record["readout"][key]

    @property
    def file(self) -> Optional[str]:
        """The file's path as given, or None for an array."""
        return self._record["file"] or None

    @property
    def sample_rate(self) -> float:
        return self._record["sampleRate"]

    @property
    def channels(self) -> int:
        return self._record["channels"]

    @property
    def frames(self) -> int:
        """Frames measured."""
        return self._record["report"]["framesRead"]

    @property
    def integrated_lufs(self) -> Optional[float]:
        """Gated integrated loudness (LUFS); None until a 400 ms block passes the gates."""
        return self._r("integratedLufs") if self._r("integratedValid") else None

    @property
    def short_term_lufs(self) -> Optional[float]:
        """Loudness of the last 3 s (LUFS); None before the first 100 ms."""
        return self._r("shortTermLufs") if self.frames >= self.sample_rate * 0.1 else None

    @property
    def momentary_max_lufs(self) -> Optional[float]:
        """Highest 400 ms loudness (LUFS)."""
        return _finite(self._record["report"]["momentaryMaxLufs"])

    @property
    def short_term_max_lufs(self) -> Optional[float]:
        """Highest 3 s loudness (LUFS)."""
        return _finite(self._record["report"]["shortTermMaxLufs"])

    @property
    def loudness_range_lu(self) -> Optional[float]:
        """Loudness range (LU) of the short-term values."""
        return _finite(self._record["report"]["loudnessRangeLu"])

    @property
    def true_peak_max_dbtp(self) -> Optional[float]:
        """Highest true peak (dBTP, 4x oversampled); None when not measured."""
        return self._r("truePeakMaxDbtp") if "true_peak" in self.measures else None

    @property
    def sample_peak_max_dbfs(self) -> float:
        """Highest sample magnitude (dBFS); -600 for digital silence."""
        return self._r("samplePeakMaxDbfs")

    @property
    def clip_count(self) -> int:
        """Frames with a sample at or beyond full scale."""
        return self._r("clipCount")

    @property
    def non_finite_frames(self) -> int:
        """Frames holding a sample that is not audio (NaN, infinity, beyond +-1e6), measured as
        silence."""
        return self._record["report"]["nonFiniteFrames"]

    @property
    def crest_db(self) -> float:
        """Peak over RMS of the last 3 s (dB)."""
        return self._r("crestDb")

    @property
    def mono_loss_db(self) -> float:
        """Loudness lost when the last 3 s are folded to mono (dB)."""
        return self._r("monoLossDb")

    @property
    def tilt_db(self) -> Optional[float]:
        """Spectral tilt, 2-12 kHz over 100-500 Hz (dB); None without a spectrum."""
        return self._r("tiltDb") if self._r("spectrumValid") else None

    @property
    def band_shares(self) -> Optional[Tuple[float, ...]]:
        """Power shares of 20-60, 60-150, 150-400, 400-2k, 2k-6k and 6k-16k Hz."""
        return tuple(self._r("bandShares")) if self._r("spectrumValid") else None

    @property
    def plr_db(self) -> Optional[float]:
        """Peak to loudness ratio: true peak over integrated loudness (dB)."""
        if "true_peak" not in self.measures:
            return None
        return _finite(self._record["report"]["plrDb"])

    def gain_to(self, target_lufs: float, ceiling_dbtp: Optional[float] = None) -> Optional[float]:
        """The gain (dB) that brings the integrated loudness to ``target_lufs``.

        With ``ceiling_dbtp``, the gain is lowered where needed so that the true peak does not
        pass the ceiling. None when the material has no gated loudness (silence, under 400 ms).
        """
        if not math.isfinite(target_lufs):
            raise ValueError("target_lufs must be a finite number")
        loudness = self.integrated_lufs
        if loudness is None:
            return None
        gain = target_lufs - loudness
        if ceiling_dbtp is not None:
            if not math.isfinite(ceiling_dbtp):
                raise ValueError("ceiling_dbtp must be a finite number")
            peak = self.true_peak_max_dbtp
            if peak is None:
                raise ValueError("a ceiling needs the true peak; measure with 'true_peak'")
            gain = min(gain, ceiling_dbtp - peak)
        return gain

    def to_dict(self) -> Dict[str, Any]:
        """The record as ``sondrel-analyze --json`` prints it (a fresh copy). Values that depend
        on a measure that did not run are None, and so is the chain suggestion unless all ran."""
        record = json.loads(json.dumps(self._record))
        readout, report = record["readout"], record["report"]
        if "true_peak" not in self.measures:
            readout["truePeakMaxDbtp"] = readout["truePeakShortDbtp"] = report["plrDb"] = None
        if "spectrum" not in self.measures:
            for key in ("tiltDb", "bandShares", "subShare", "subLevel", "tiltDeltaDb", "subTrimDb"):
                readout[key] = None
        if self.measures != frozenset(MEASURES):
            record["chain"] = None
        return record

    def __repr__(self) -> str:
        def show(v: Optional[float], unit: str) -> str:
            return "--" if v is None else "%.1f %s" % (v, unit)

        return "<sondrel.Readout %s: integrated %s, true peak %s, range %s>" % (
            self.file or "array",
            show(self.integrated_lufs, "LUFS"),
            show(self.true_peak_max_dbtp, "dBTP"),
            show(self.loudness_range_lu, "LU"),
        )


def _profile_is_reel(profile: str) -> bool:
    if profile not in ("studio", "reel"):
        raise ValueError("profile must be 'studio' or 'reel'")
    return profile == "reel"


class Meter:
    """A streaming meter: push blocks of samples, read the measurements at any time.

    ``rate`` is the sample rate in Hz, ``channels`` 1 or 2. ``measures`` chooses what runs
    (see :data:`MEASURES`); loudness alone skips the true-peak interpolator, the spectrum and
    the report's windows. Results are bit for bit the same whatever block sizes are pushed.

    Not safe to share between threads without a lock: a call made while another thread is
    measuring with the same meter raises RuntimeError.
    """

    def __init__(
        self,
        rate: float,
        channels: int = 2,
        measures: Optional[Iterable[str]] = None,
        profile: str = "studio",
        mono: str = "single",
    ):
        self.measures = _selection(measures)
        self._meter = _Meter(
            float(rate),
            int(channels),
            "true_peak" in self.measures,
            "spectrum" in self.measures,
            "report" in self.measures,
            _profile_is_reel(profile),
            _mono_is_dual(mono),
        )

    def push(self, block: Any) -> None:
        """Measures a block: a numpy array of shape (frames,) for mono or (frames, channels),
        float32 or float64, in any memory order. Contiguous channels are read in place."""
        self._meter.push(block)

    def finish(self) -> None:
        """Marks the end of the material: the true-peak interpolator's last values are flushed,
        so a peak in the last samples counts. Pushing more afterwards continues the session."""
        self._meter.finish()

    def readout(self) -> Readout:
        """Everything measured so far (call :meth:`finish` first at the end of the material)."""
        return Readout(_records(self._meter.record()), self.measures)

    def reset(self) -> None:
        """Forgets everything measured."""
        self._meter.reset()

    @property
    def frames(self) -> int:
        """Frames measured since the start or the last reset."""
        return self._meter.frames


def _records(text: str) -> Dict[str, Any]:
    return json.loads(text)


def _channels_of(samples: Any) -> int:
    shape = getattr(samples, "shape", None)
    if shape is None:
        raise ValueError("expected a numpy array of float32 or float64 samples")
    return 1 if len(shape) == 1 else (shape[1] if len(shape) == 2 else 0)


def analyze(
    samples: Any,
    rate: float,
    measures: Optional[Iterable[str]] = None,
    profile: str = "studio",
    mono: str = "single",
) -> Readout:
    """Measures a whole signal: shape (frames,) for mono or (frames, channels).

    A mono signal's loudness counts its one channel once, as BS.1770 weights it; ``mono="dual"``
    counts it twice, as the plug-in reads a mono track (3.01 LU louder)."""
    channels = _channels_of(samples)
    if channels not in (1, 2):
        raise ValueError(
            "samples must have shape (frames,) or (frames, channels) with 1 or 2 channels, got %s"
            % (getattr(samples, "shape", None),)
        )
    meter = Meter(rate, channels, measures, profile, mono)
    meter.push(samples)
    meter.finish()
    return meter.readout()


def analyze_file(
    path: Any,
    measures: Optional[Iterable[str]] = None,
    profile: str = "studio",
    mono: str = "single",
) -> Readout:
    """Measures a WAV, AIFF, FLAC or Ogg Vorbis file, read through the same code and in the same
    blocks as ``sondrel-analyze``; ``to_dict()`` equals its JSON record for the file.

    Raises :class:`FileError` (an OSError) with ``sondrel-analyze``'s reason when the file is
    missing, unreadable, damaged or cut short.
    """
    chosen = _selection(measures)
    import os

    # The name's bytes as the file system holds them: a Latin-1 name opens as it is.
    record = _analyze_file(
        os.fsencode(path),
        "true_peak" in chosen,
        "spectrum" in chosen,
        "report" in chosen,
        _profile_is_reel(profile),
        _mono_is_dual(mono),
    )
    return Readout(_records(record), chosen)


class LoudnessSeries(NamedTuple):
    """Momentary (400 ms) and short-term (3 s) loudness over time, as numpy float64 arrays.

    ``times`` holds the end of each window in seconds; values are NaN before a window is full.
    """

    times: Any
    momentary: Any
    short_term: Any


def loudness_series(samples: Any, rate: float, hop: float = 0.1) -> LoudnessSeries:
    """Momentary and short-term loudness of the windows ending every ``hop`` seconds."""
    times, momentary, short_term = _loudness_series(samples, float(rate), float(hop))
    return LoudnessSeries(times, momentary, short_term)
