#!/usr/bin/env bash
# The plug-in in a real LV2 and VST3 host: Debian's Ardour, headless, on its Dummy backend.
#   ardour_host_test.sh <VST3 bundle> <LV2 bundle> <work folder>
# For each format: the plug-in inserted on a track of recorded noise, the session exported with and
# without it (the exports must be identical, bit for bit), and a session saved with Mode and Profile
# set through the host, reopened, and read back through the host's own controls (how the host
# presents each control, switch or list, is printed beside its value).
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

# Ardour 7.3 sometimes corrupts its heap at the end of an export and dies (also with no plug-in in
# the session); an export is tried up to five times, and a crash is reported in the log.
export_snapshot() {
  local snapshot=$1 out="$work/$1.wav"
  for attempt in 1 2 3 4 5; do
    rm -f "$out"
    if ardour7-export -b float -o "$out" "$session" "$snapshot" > "$work/export.log" 2>&1 && [ -s "$out" ]; then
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
  for key in mode profile; do
    line=$(grep "^velmora: $key " <<<"$readback" || true)
    if [[ "$line" != *" value=1 "* ]]; then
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
