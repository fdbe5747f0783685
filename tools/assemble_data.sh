#!/bin/sh
# Assemble a data file with the library's dat tool, its objects in the order given: -n0 keeps
# that order, -s1 leaves out the grabber's own information object, pictures are grabbed at
# 16 bits per pixel, and the whole file is compressed at the end (-c2, or as chosen).
#
# usage: assemble_data.sh [-c0|-c1|-c2] OUTPUT.dat PARTS_FOLDER
#          the game's objects from the folder, in the order its objects.txt gives (make_data
#          writes it from the game's table of objects): sheet.bmp, hit.wav, miss.wav,
#          bonus.wav, level_done.wav and font.bmp
#        assemble_data.sh [-c0|-c1|-c2] OUTPUT.dat KIND=FILE...
#          objects of your own, KIND being a dat type (BMP, SAMP, FONT, DATA...)
# -c0 stores the file uncompressed, -c1 compresses each object on its own, -c2 (the default)
# the file as a whole.
#        assemble_data.sh --list PARTS_FOLDER
#          the game's objects from the folder as KIND=FILE lines, in order, for making
#          data files of one's own from them
set -eu

# The game's objects in the order it addresses them, from a folder of parts.
game_objects() {
    while IFS== read -r kind part; do
        printf '%s=%s/%s\n' "$kind" "$1" "$part"
    done < "$1/objects.txt"
}

if [ "${1:-}" = --list ] && [ $# -eq 2 ]; then
    game_objects "$2"
    exit 0
fi
compression=-c2
case "${1:-}" in
    -c0 | -c1 | -c2) compression=$1 && shift ;;
esac
[ $# -ge 2 ] || { sed -n '6,16s/^# \{0,1\}//p' "$0" >&2; exit 2; }
out=$1
shift
if [ $# -eq 1 ] && [ -d "$1" ]; then
    # One word a line, so that a folder's name may hold blanks.
    set -f
    old_ifs=$IFS
    IFS='
'
    # shellcheck disable=SC2046 # split at the line ends only, as set just above
    set -- $(game_objects "$1")
    IFS=$old_ifs
    set +f
fi
rm -f "$out"
for object in "$@"; do
    kind=${object%%=*}
    file=${object#*=}
    depth=
    [ "$kind" = BMP ] && depth="-bpp 16"
    # shellcheck disable=SC2086 # the depth option is two words or none
    dat -n0 -s1 $depth "$out" -a -t "$kind" "$file" > /dev/null
done
dat -n0 -s1 "$compression" "$out" > /dev/null
