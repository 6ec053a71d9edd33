#!/usr/bin/env bash
# Fetches JUCE 8 as Debian's source package (trixie) and unpacks it with Debian's patches applied.
# Uses a private apt configuration so the machine's own apt setup is never touched. The revision
# the project was built and tested with is preferred; when the archive no longer offers it, the
# newest JUCE 8 revision it does offer is used instead, and the console says so.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/.deps/juce"
pinned="8.0.6+ds-2"
marker="$dest/.velmora-version"

# Any JUCE 8 tree already unpacked by this script will do.
if [ -f "$marker" ] && [[ "$(cat "$marker")" == 8.* ]]; then
  exit 0
fi

# The archive address is the one this machine already uses.
uri=""
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
fi
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
  uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list)
fi
[ -n "$uri" ] || { echo "fetch-juce: no Debian archive address found in the apt sources" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/sources.list.d" "$tmp/lists/partial" "$tmp/cache/archives/partial"
cat > "$tmp/sources.list.d/trixie-src.sources" <<SRC
Types: deb-src
URIs: $uri
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC

opts=(-o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$tmp/sources.list.d"
      -o "Dir::State::Lists=$tmp/lists" -o "Dir::Cache=$tmp/cache" -o "APT::Sandbox::User=root")
apt-get "${opts[@]}" -qq update

# Every JUCE 8 revision the archive offers, newest first.
offered=$(apt-cache "${opts[@]}" showsrc juce 2>/dev/null | awk '/^Version: 8\./ { print $2 }' | sort -u -V -r)
if grep -qxF "$pinned" <<<"$offered"; then
  version="$pinned"
else
  version=$(head -n 1 <<<"$offered")
  if [ -z "$version" ]; then
    echo "fetch-juce: Debian's trixie archive offers no JUCE 8 source package (wanted $pinned)." >&2
    echo "fetch-juce: unpack a JUCE 8 tree into $dest by hand, with $dest/.velmora-version naming its version." >&2
    exit 1
  fi
  echo "fetch-juce: JUCE $pinned is no longer in the archive; using JUCE $version instead"
fi

(cd "$tmp" && apt-get "${opts[@]}" -qq source --download-only "juce=$version")

rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
dsc=$(ls "$tmp"/juce_*.dsc)
# --no-copy: the original tarball stays in the temporary folder instead of beside the tree.
dpkg-source --no-copy -x "$dsc" "$dest" >/dev/null 2>&1 || dpkg-source --no-copy -x "$dsc" "$dest"
echo "$version" > "$marker"
echo "JUCE $version unpacked into $dest"
