#!/usr/bin/env bash
# The library's source as Debian 12 ships it (its original tarball, fetched once for every build
# of it into build-downloads/ and checked against the hash Debian gives for it), unpacked afresh
# into FOLDER/source with the fixes every build of ours carries (allegro/*.patch) and then the
# port's own patches, in order. Each patch says why it is there.
# usage: allegro/unpack_source.sh FOLDER [PORT_PATCH...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
folder="$(mkdir -p "$1" && cd "$1" && pwd)"
shift
downloads="$(dirname "$here")/build-downloads"
tarball=allegro4.4_4.4.3.1.orig.tar.gz
url="http://deb.debian.org/debian/pool/main/a/allegro4.4/$tarball"
sha256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
mkdir -p "$downloads"
cd "$downloads"
if ! echo "$sha256  $tarball" | sha256sum --check --status 2>/dev/null; then
    echo "Fetching $url"
    curl --fail --silent --show-error --location --output "$tarball.part" "$url"
    echo "$sha256  $tarball.part" | sha256sum --check --status ||
        { echo "allegro/unpack_source.sh: $tarball is not the file Debian 12 ships" >&2; exit 1; }
    mv "$tarball.part" "$tarball"
fi
rm -rf "$folder/source"
mkdir "$folder/source"
tar -xzf "$tarball" -C "$folder/source" --strip-components=1
for p in "$here"/*.patch "$@"; do
    patch -d "$folder/source" -p1 --quiet < "$p"
done
