#!/bin/sh
# Assemble a data file with the library's dat tool, its objects in the order given: -n0 keeps
# that order, -s1 leaves out the grabber's own information object, pictures are grabbed at
# 16 bits per pixel, and the whole file is compressed at the end (-c2, or as chosen).
#
# usage: assemble_data.sh [-c0|-c1|-c2] OUTPUT.dat PARTS_FOLDER
#          the game's six objects from the folder: sheet.bmp, hit.wav, miss.wav, bonus.wav,
#          level_done.wav and font.bmp
#        assemble_data.sh [-c0|-c1|-c2] OUTPUT.dat KIND=FILE...
#          objects of your own, KIND being a dat type (BMP, SAMP, FONT, DATA...)
# -c0 stores the file uncompressed, -c1 compresses each object on its own, -c2 (the default)
# the file as a whole.
set -eu
compression=-c2
case "${1:-}" in
    -c0 | -c1 | -c2) compression=$1 && shift ;;
esac
[ $# -ge 2 ] || { sed -n '6,12s/^# \{0,1\}//p' "$0" >&2; exit 2; }
out=$1
shift
if [ $# -eq 1 ] && [ -d "$1" ]; then
    parts=$1
    set -- BMP="$parts/sheet.bmp" SAMP="$parts/hit.wav" SAMP="$parts/miss.wav" \
        SAMP="$parts/bonus.wav" SAMP="$parts/level_done.wav" FONT="$parts/font.bmp"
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
