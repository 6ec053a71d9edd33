# analyze_file against sondrel-analyze --json, key by key, for each format, mono and stereo, and
# the same reasons for files that cannot be measured.
import json
import os

import numpy as np
import pytest

import sondrel
from sondrel._sondrel import _write_audio
from conftest import noise, same_record, sine


def material(channels, rate):
    x = noise(7.5, channels=channels, rate=rate, seed=channels, level=0.2)
    x[:, 0] += sine(220.0, -12.0, 7.5, rate).astype(np.float32)
    x[rate : rate + 50] = 1.2  # clipped frames
    return x


@pytest.fixture(scope="module")
def audio_files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("audio")
    files = []
    for fmt, bits in [("wav", 16), ("wav", 24), ("wav", 32), ("aiff", 24), ("flac", 24), ("ogg", 16)]:
        for channels, rate in [(1, 44100), (2, 48000)]:
            path = folder / ("%s%d-%dch.%s" % (fmt, bits, channels, "aif" if fmt == "aiff" else fmt))
            _write_audio(str(path), material(channels, rate), rate, fmt, bits)
            files.append(path)
    return files


def test_analyze_file_equals_the_cli_record(audio_files, analyze_cli):
    status, out, err = analyze_cli("--json", "--jobs", "1", *audio_files)
    assert status == 0, err
    records = [json.loads(line) for line in out.splitlines()]
    assert len(records) == len(audio_files)
    for path, cli in zip(audio_files, records):
        mine = sondrel.analyze_file(str(path)).to_dict()
        assert list(mine) == list(cli), path.name  # the same keys in the same order
        for key in cli:
            assert same_record(mine[key], cli[key]), "%s: %s" % (path.name, key)
        assert cli["report"]["framesRead"] > 0 and cli["readout"]["clipCount"] > 0


def test_reel_profile_and_path_types(audio_files, analyze_cli):
    path = audio_files[-1]
    status, out, err = analyze_cli("--json", "--profile", "reel", path)
    assert status == 0, err
    assert same_record(sondrel.analyze_file(path, profile="reel").to_dict(), json.loads(out))
    assert sondrel.analyze_file(os.fsencode(str(path))).to_dict()["file"] == str(path)


def test_a_name_that_is_not_utf8_opens_by_its_bytes(audio_files, analyze_cli, tmp_path):
    latin1 = os.path.join(os.fsencode(str(tmp_path)), b"caf\xe9 \x80.wav")
    with open(latin1, "wb") as out:
        out.write(audio_files[0].read_bytes())
    status, out, err = analyze_cli("--json", latin1)
    assert status == 0, err
    cli = json.loads(out)
    mine = sondrel.analyze_file(latin1).to_dict()
    assert same_record(mine, cli)
    assert bytes.fromhex(mine["fileBytes"]) == latin1


def test_a_file_reads_as_its_samples(audio_files):
    # The 32-bit float WAV holds the samples exactly: the file reads as the array does.
    path = next(p for p in audio_files if p.name == "wav32-2ch.wav")
    from_file = sondrel.analyze_file(path).to_dict()
    from_array = sondrel.analyze(material(2, 48000), 48000).to_dict()
    for part in ("readout", "report", "chain"):
        assert same_record(from_file[part], from_array[part]), part


def damaged_files(folder, source):
    data = source.read_bytes()
    cut = folder / "cut.wav"
    cut.write_bytes(data[: len(data) * 2 // 3])
    text = folder / "notes.wav"
    text.write_text("not audio at all\n")
    header_only = folder / "header.wav"
    header_only.write_bytes(data[:44])
    return [cut, text, header_only, folder / "missing.wav", folder]


def test_damaged_files_raise_file_error_with_the_cli_reason(audio_files, analyze_cli, tmp_path):
    source = next(p for p in audio_files if p.name == "wav24-2ch.wav")
    for path in damaged_files(tmp_path, source):
        status, _, err = analyze_cli("--json", path)
        assert status == 1, path
        prefix = "sondrel-analyze: %s: " % path
        reason = next(line for line in err.splitlines() if line.startswith(prefix))[len(prefix) :]
        with pytest.raises(sondrel.FileError) as caught:
            sondrel.analyze_file(path)
        assert str(caught.value) == reason
        assert isinstance(caught.value, OSError)
