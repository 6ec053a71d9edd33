#!/usr/bin/env bash
# Fetches JUCE 8.0.6 as Debian's source package (trixie) and unpacks it with Debian's patches
# applied. Uses a private apt configuration so the machine's own apt setup is never touched.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/.deps/juce"
version="8.0.6+ds-2"

if [ -f "$dest/.velmora-version" ] && [ "$(cat "$dest/.velmora-version")" = "$version" ]; then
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
(cd "$tmp" && apt-get "${opts[@]}" -qq source --download-only "juce=$version")

rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
dpkg-source -x "$tmp/juce_${version}.dsc" "$dest" >/dev/null 2>&1 || dpkg-source -x "$tmp/juce_${version}.dsc" "$dest"
echo "$version" > "$dest/.velmora-version"
echo "JUCE $version unpacked into $dest"
