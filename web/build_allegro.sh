#!/usr/bin/env bash
# The library's browser port, built with emscripten as a static library, from the source Debian
# ships with our fixes (allegro/unpack_source.sh), the port's drivers (web/port, copied into the
# tree) and the patch that lets the library's configuration choose them.
# usage: web/build_allegro.sh FOLDER   (installs into FOLDER/install; does nothing when that is
#        done already with the same port)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
folder="$(mkdir -p "$1" && cd "$1" && pwd)"
install="$folder/install"
patches=("$here"/allegro-*.patch)
stamp="$(cd "$here/.." && find allegro web/port web/allegro-*.patch web/build_allegro.sh \
    -type f | sort | xargs cat | sha256sum)"
[ "$(cat "$install/.built" 2>/dev/null)" = "$stamp" ] && exit 0

bash "$here/../allegro/unpack_source.sh" "$folder" "${patches[@]}"
cp -r "$here"/port/. "$folder/source/"
cd "$folder/source"
# The library's own list of its portable C sources: the core and the C renderers; and its file
# helpers for POSIX systems, which emscripten's file system is.
sources="$(sed -n '/^set(ALLEGRO_SRC_FILES$/,/)/p; /^set(ALLEGRO_SRC_C_FILES$/,/)/p' \
    cmake/FileList.cmake | grep -o 'src/[a-z0-9_/]*\.c') src/unix/ufile.c"
rm -rf "$folder/objects" "$install"
mkdir -p "$folder/objects" "$install/lib" "$install/include"
for f in $sources src/web/*.c; do
    echo "$f $folder/objects/$(echo "${f%.c}" | tr / _).o"
done > "$folder/objects.txt"
# The library's own code as it is, its warnings not ours to mend.
xargs -P"$(nproc)" -L1 sh -c 'emcc -O2 -Iinclude -DALLEGRO_SRC -DALLEGRO_LIB_BUILD -w \
    -c "$0" -o "$1"' < "$folder/objects.txt" > "$folder/build.log" 2>&1 ||
    { cat "$folder/build.log" >&2; exit 1; }
cut -d' ' -f2 "$folder/objects.txt" | xargs emar rcs "$install/lib/liballeg.a"
cp -r include/. "$install/include/"
cp src/web/web.js "$install/lib/"
echo "$stamp" > "$install/.built"
