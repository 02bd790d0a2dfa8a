#!/usr/bin/env bash
# Draws the program's icon, a rounded square in the product's colour on a
# transparent ground, and writes every file the build and packaging use:
#   16x16.png ... 256x256.png  every size of the set as PNG: the bundle icons
#                              and the icons installed into the desktop's theme
#   icon.ico                   16, 32, 48, 64, 128 and 256 px, each stored as PNG
#   16x16.rgba                 the ICO's 16 px image as raw RGBA rows, from the top
# Needs ImageMagick (convert) and icoutils (icotool). The outputs are committed;
# run this again only to change the icon. It writes the same bytes on every run.
set -euo pipefail

readonly colour='rgb(75,73,172)'
readonly sizes=(16 32 48 64 128 256)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each size is drawn on its own rather than scaled down from the largest, so
# that the small images keep crisp edges. The corner radius is 3/16 of the side.
draw() {
    local size=$1 out=$2
    local last=$((size - 1)) radius=$((size * 3 / 16))
    convert -size "${size}x${size}" xc:none \
        -fill "$colour" -draw "roundrectangle 0,0 $last,$last $radius,$radius" \
        -strip -define png:exclude-chunks=date,time \
        "PNG32:$out"
}

raw_args=()
for size in "${sizes[@]}"; do
    draw "$size" "$work/$size.png"
    raw_args+=(--raw="$work/$size.png")
done

# icotool keeps each --raw image as the PNG it is, in the order given.
icotool --create --output="$here/icon.ico" "${raw_args[@]}"

for size in "${sizes[@]}"; do
    cp "$work/$size.png" "$here/${size}x${size}.png"
done

# The window icon compiled into the program: exactly the ICO's 16 px pixels.
convert "$work/16.png" -depth 8 "rgba:$here/16x16.rgba"
