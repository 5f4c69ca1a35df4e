#!/bin/sh
# The web build's packages (emscripten, node-acorn, brotli), and the sources of zlib and
# libpng in the versions the native build links, unpacked into DIR for em++.
# apt-get fetches them with a source list of its own; the system's lists stay as they are.
# Usage: scripts/web_deps.sh DIR
set -e
dir=$1
[ -n "$dir" ] || { echo "usage: $0 DIR" >&2; exit 2; }
"$(dirname "$0")/deps.sh" emscripten node-acorn brotli
[ -f "$dir/zlib/deflate.c" ] && [ -f "$dir/libpng/png.c" ] && exit 0
mkdir -p "$dir/apt/lists/partial" "$dir/apt/parts" "$dir/fetch"
dir=$(cd "$dir" && pwd)
cat >"$dir/apt/parts/sources.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$dir/apt/parts -o Dir::State::Lists=$dir/apt/lists"
apt-get $apt -qq update 2>/dev/null
zlib=$(dpkg-query -W -f='${source:Version}' zlib1g)
cd "$dir/fetch"
apt-get $apt -qq source --download-only "zlib=$zlib" libpng1.6
rm -rf ../zlib ../libpng
mkdir ../zlib ../libpng
tar xjf zlib_*.orig.tar.bz2 -C ../zlib --strip-components=1
tar xzf libpng1.6_*.orig.tar.gz -C ../libpng --strip-components=1
