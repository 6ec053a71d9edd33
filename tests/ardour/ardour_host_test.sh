#!/usr/bin/env bash
# The plug-in in a real LV2 and VST3 host: Debian's Ardour, headless, on its Dummy backend.
#   ardour_host_test.sh <VST3 bundle> <LV2 bundle> <work folder>
# For each format: the plug-in inserted on a track of recorded noise, the session exported with and
# without it (the exports must be identical, bit for bit), and a session saved with Mode and Profile
# set through the host and reopened: the VST3's values read back through the host's own controls,
# the LV2's from the state the reopened plug-in hands the host (how the host presents each
# control, switch or list, is printed beside its value). Ardour 7.3 shows a two-step VST3
# parameter as a switch whatever its list flag says, so the flag is not asserted here: the module's
# own edit controller is read for it in tests/plugin/Vst3ParameterTests.cpp.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vst3_bundle=$1 lv2_bundle=$2 work=$3

rm -rf "$work"
mkdir -p "$work/home/.vst3" "$work/lv2"
# A private home (Ardour's configuration and plug-in caches) and plug-in folders holding only ours.
export HOME="$work/home" LV2_PATH="$work/lv2" VST_PATH="$work/none" LXVST_PATH="$work/none"
ln -s "$vst3_bundle" "$HOME/.vst3/"
ln -s "$lv2_bundle" "$work/lv2/"
session="$work/session"
name=velmora

# Ardour's Lua interpreter prints much about itself; our scripts' lines start with "velmora:".
host() { ardour7-lua "$@" > "$work/host.log" 2>&1 || { cat "$work/host.log"; return 1; }; grep "^velmora:" "$work/host.log" || true; }

# Ardour 7.3 sometimes corrupts its heap at the end of an export and dies, or hangs, also with no
# plug-in in the session (free() aborting in PortExportChannel's destructor, or a bad free in
# ExportGraphBuilder::reset from the export thread); an export is tried up to five times, each
# given two minutes, and every failed attempt is reported in the log.
export_snapshot() {
  local snapshot=$1 out="$work/$1.wav"
  for attempt in 1 2 3 4 5; do
    rm -f "$out"
    if timeout -k 10 120 ardour7-export -b float -o "$out" "$session" "$snapshot" > "$work/export.log" 2>&1 \
      && [ -s "$out" ]; then
      return 0
    fi
    echo "export of $snapshot, attempt $attempt: ardour7-export failed ($(tail -n 1 "$work/export.log"))"
  done
  cat "$work/export.log"
  return 1
}

# Ardour finds VST3 plug-ins through its scan cache; a headless session does not scan by itself.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/$(basename "$vst3_bundle")"

host "$here/record.lua" "$session" "$name"
export_snapshot "$name"

# The samples of two exports: equal bit for bit, and not silence. The headers differ (a float WAV
# carries a PEAK chunk with the time of writing).
same_samples() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import struct, sys
def samples(path):
    data = open(path, "rb").read()
    at = data.find(b"data")
    size = struct.unpack("<I", data[at + 4:at + 8])[0]
    return data[at + 8:at + 8 + size]
a, b = samples(sys.argv[1]), samples(sys.argv[2])
sys.exit(0 if a == b and len(a) > 0 and any(a) else 1)
PY
}

# Mode and Profile as the LV2 plug-in itself holds them: decoded from the newest state Ardour saved
# for it (JUCE's base-64 text of the parameter tree's binary XML), e.g. "mode=1 profile=1".
lv2_plugin_values() {
  local state
  state=$(ls -td "$session"/plugins/*/state* | head -n 1)/state.ttl
  /usr/bin/python3 - "$state" <<'PY'
import re, struct, sys
text = re.search(r':StateString> "(\d+)\.([^"]*)"', open(sys.argv[1]).read())
size, chars = int(text.group(1)), text.group(2)
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = 0
for i, c in enumerate(chars):
    bits |= table.index(c) << (6 * i)
data = bits.to_bytes(size + 8, "little")[:size]
magic, length = struct.unpack("<II", data[:8])
xml = data[8:8 + length].decode("utf-8", "replace")
values = dict(re.findall(r'<PARAM id="(\w+)" value="([^"]*)"', xml))
print(" ".join("%s=%g" % (key, float(values.get(key, "nan"))) for key in ("mode", "profile")))
PY
}

status=0
for format in LV2 VST3; do
  snapshot="with-$format"
  host "$here/insert.lua" "$session" "$name" "$format" "$snapshot"
  export_snapshot "$snapshot"
  if same_samples "$work/$name.wav" "$work/$snapshot.wav"; then
    echo "$format: export with the plug-in is identical to the export without it"
  else
    echo "$format: FAIL: the export with the plug-in differs from the export without it"
    status=1
  fi

  readback=$(host "$here/readback.lua" "$session" "$snapshot" "$format")
  echo "$format after reopening: ${readback//$'\n'/; }"
  if [ "$format" = LV2 ]; then
    held=$(lv2_plugin_values)
    echo "$format: the reopened plug-in holds $held"
    if [ "$held" != "mode=1 profile=1" ]; then
      echo "$format: FAIL: the plug-in did not restore Mode and Profile from the session"
      status=1
    fi
  fi
  for key in mode profile; do
    line=$(grep "^velmora: $key " <<<"$readback" || true)
    # Ardour 7.3 keeps an LV2 plug-in's own patch:Set values (which JUCE's wrapper sends for the
    # restored parameters) in a cache for its plug-in window, but never applies them to the
    # control (its LV2 run loop leaves that as a to-do), so there the control is printed only.
    if [ "$format" = VST3 ] && [[ "$line" != *" value=1 "* ]]; then
      echo "$format: FAIL: the host reads $key as ${line:-nothing} after reopening, not as set (1)"
      status=1
    fi
    # Ardour 7.3 reads an LV2 parameter's kind from its range alone: the choices must arrive as
    # whole numbers (with their names as scale points), not as a slider from 0 to 1.
    if [ "$format" = LV2 ] && [[ "$line" != *"integer=true"* ]]; then
      echo "$format: FAIL: the host offers $key as a continuous value, not as a choice"
      status=1
    fi
  done
done
exit $status
