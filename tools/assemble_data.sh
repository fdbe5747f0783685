#!/bin/sh
# Make elementy.dat: generate its parts, then let the library's dat tool assemble them in the
# order the game addresses them (-n0 keeps that order, -s1 leaves out the grabber's own object,
# -c2 compresses the whole file).
# usage: assemble_data.sh MAKE_DATA CONSOLE_FONT.psf.gz PARTS_FOLDER OUTPUT.dat
set -eu
make_data=$1 font=$2 parts=$3 out=$4
gzip -dc "$font" > "$parts/console_font.psf"
"$make_data" "$parts" "$parts/console_font.psf"
rm -f "$out"
dat -n0 -s1 -bpp 16 "$out" -a -t BMP "$parts/sheet.bmp" > /dev/null
dat -n0 -s1 "$out" -a -t SAMP "$parts/hit.wav" "$parts/miss.wav" "$parts/bonus.wav" \
    "$parts/level_done.wav" > /dev/null
dat -n0 -s1 "$out" -a -t FONT "$parts/font.bmp" > /dev/null
dat -n0 -s1 -c2 "$out" > /dev/null
