"""Catalogue scans with the real analysis: records against sondrel-analyze's, albums against the
concatenated tracks, exports identical for one and two workers."""

import json
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest
from distributed import Client

import sondrel
from sondrel import _sondrel
from sondrel.catalog import export, scanner, store as storage

ROOT = Path(__file__).resolve().parents[2]
RATE = 48000


@pytest.fixture(scope="module")
def client():
    cluster = scanner.local_cluster(workers=2)
    c = Client(cluster)
    yield c
    c.close()
    cluster.close()


def cli(*paths):
    tool = os.environ.get("SONDREL_ANALYZE", str(ROOT / "build" / "tools" / "sondrel-analyze"))
    done = subprocess.run([tool, "--json", *paths], capture_output=True, timeout=120)
    return [json.loads(line) for line in done.stdout.splitlines()], done.stderr.decode("utf-8", "replace")


def tone(seconds, peak_dbfs, freq=997.0, channels=2, seed=0):
    n = np.arange(int(seconds * RATE))
    rng = np.random.default_rng(seed)
    signal = 10 ** (peak_dbfs / 20) * np.sin(2 * np.pi * freq * n / RATE) + 0.01 * rng.standard_normal(n.size)
    return np.stack([signal] * channels, axis=1) if channels > 1 else signal


def write(path, samples, fmt):
    path = os.fsencode(path)
    staging = os.path.join(os.path.dirname(path), b"staging." + fmt.encode())
    _sondrel._write_audio(os.fsdecode(staging), np.asarray(samples, dtype=np.float64).reshape(len(samples), -1),
                          float(RATE), fmt)
    os.rename(staging, path)  # the writer takes text names; a Latin-1 name is given by rename
    return path


@pytest.fixture(scope="module")
def mixed(tmp_path_factory):
    root = tmp_path_factory.mktemp("mixed")
    (root / "a").mkdir()
    (root / "b").mkdir()
    paths = [
        write(root / "a" / "one.wav", tone(3.0, -12.0), "wav"),
        write(root / "a" / "two.flac", tone(2.5, -20.0, 440.0, seed=1), "flac"),
        write(root / "a" / "three.aiff", tone(1.0, -6.0, 60.0, seed=2), "aiff"),
        write(root / "b" / "mono.ogg", tone(2.0, -9.0, channels=1, seed=3), "ogg"),
        write(os.path.join(os.fsencode(root), b"b", b"caf\xe9.wav"), tone(1.5, -3.0, seed=4), "wav"),
    ]
    damaged = os.path.join(os.fsencode(root), b"b", b"damaged.wav")
    with open(damaged, "wb") as f:
        f.write(b"RIFF\x10\x00\x00\x00WAVEjunk" + bytes(64))
    return root, paths, damaged


def test_records_equal_the_cli_and_damaged_files_carry_its_reason(tmp_path, client, mixed):
    root, paths, damaged = mixed
    store_path = str(tmp_path / "s.sqlite")
    counts = scanner.scan([str(root)], store_path, client=client)
    assert counts == {"done": 5, "failed": 1}

    # One line per input, the damaged file's included, in byte order of the path.
    expected, errors = cli(*sorted(paths + [damaged]))
    lines = [json.loads(line) for line in export.lines(storage.Store(store_path))]
    assert [line["file"] for line in lines] == [e["file"] for e in expected]
    failed = [line for line in lines if line["catalog"]["status"] == "failed"]
    for line, record in zip(lines, expected):
        line.pop("catalog")
        assert json.dumps(line, sort_keys=True) == json.dumps(record, sort_keys=True)

    assert len(failed) == 1
    reason = failed[0]["error"]
    assert reason and f"{failed[0]['file']}: {reason}" in errors


def test_export_is_identical_for_one_and_two_workers(tmp_path, client, mixed):
    root = str(mixed[0])
    two = str(tmp_path / "two.sqlite")
    scanner.scan([root], two, client=client)
    one = str(tmp_path / "one.sqlite")
    scanner.scan([root], one, workers=1)
    export.export_jsonl(two, str(tmp_path / "two.jsonl"))
    export.export_jsonl(one, str(tmp_path / "one.jsonl"))
    assert (tmp_path / "two.jsonl").read_bytes() == (tmp_path / "one.jsonl").read_bytes()


def test_album_gates_over_all_tracks_as_one_programme(tmp_path, client):
    # A loud, a soft and a near-silent track: the soft one falls partly under the album's
    # relative gate, so the album differs from any average of the tracks' own values.
    tracks = [tone(6.0, -8.0, 997.0, seed=5), tone(5.2, -26.0, 300.0, seed=6), tone(3.3, -65.0, 2000.0, seed=7)]
    album_dir = tmp_path / "album"
    album_dir.mkdir()
    for i, samples in enumerate(tracks):
        write(album_dir / f"{i + 1:02d}.flac", samples, "flac")

    store_path = str(tmp_path / "s.sqlite")
    assert scanner.scan([str(album_dir)], store_path, client=client, album_by="folder") == {"done": 3}
    lines = [json.loads(line) for line in export.lines(storage.Store(store_path))]
    album = lines[0]["catalog"]["album"]
    assert all(line["catalog"]["album"] == album for line in lines)

    whole = sondrel.analyze(np.concatenate(tracks), RATE)
    assert album["integratedLufs"] == pytest.approx(whole.integrated_lufs, abs=0.01)
    assert album["truePeakMaxDbtp"] == max(line["readout"]["truePeakMaxDbtp"] for line in lines)
    assert album["replayGainDb"] == pytest.approx(-18.0 - album["integratedLufs"])
    assert album["r128GainQ78"] == round((-23.0 - album["integratedLufs"]) * 256)
    track = lines[1]
    assert track["catalog"]["gain"]["replayGainDb"] == pytest.approx(-18.0 - track["readout"]["integratedLufs"])


@pytest.mark.parametrize("name", ["ebu-r128", "apple-podcasts", "streaming-14"])
def test_cli_checks_a_delivery_specification_as_the_scan_does(tmp_path, name):
    from sondrel.catalog import specs

    # About -23 LUFS with peaks well under every ceiling, and a loud one over the ceilings.
    quiet = write(tmp_path / "quiet.wav", tone(4.0, -21.0), "wav")
    loud = write(tmp_path / "loud.wav", tone(4.0, -0.5, seed=9), "wav")
    tool = os.environ.get("SONDREL_ANALYZE", str(ROOT / "build" / "tools" / "sondrel-analyze"))
    done = subprocess.run([tool, "--json", "--spec", name, quiet, loud], capture_output=True, timeout=120)
    records = [json.loads(line) for line in done.stdout.splitlines()]
    assert len(records) == 2
    for record in records:
        check = record.pop("check")
        assert check == specs.check_record(specs.spec(name), record)
    assert records[1]["readout"]["truePeakMaxDbtp"] > -1.0
    assert done.returncode == 3  # the loud file fails every ceiling
    assert b"check failed: " in done.stderr
