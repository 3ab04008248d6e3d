#!/usr/bin/env bash
# Draws the program's icon (MAINICON) and writes its three images:
#   resources/icons/qem2txt-16.png  16 x 16, 16 colours
#   resources/icons/qem2txt-32.png  32 x 32, 256 colours
#   resources/icons/qem2txt-48.png  48 x 48, true colour with alpha
#   resources/icons/qem2txt-{64,128,256}.png  true colour with alpha, for the
#     desktop's icon theme (drawn at 768 x 768, four times the artwork)
# resources/icons/qem2txt.svg is the same drawing by hand, the scalable icon.
# A yellow QEM page with a blue "Q" lies behind a white text page; a red
# arrow points from the one to the other. The artwork is drawn at 192 x 192
# (4 x 48) and scaled down, so every size comes from the same drawing.
# Needs ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")/.."
out=resources/icons
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 192x192 xc:none \
  -stroke '#7a5a00' -strokewidth 6 -fill '#ffe27a' -draw 'rectangle 12,10 108,132' \
  -stroke '#1f3fbf' -strokewidth 14 -fill none -draw 'circle 60,62 60,34' \
  -draw 'line 70,78 94,108' \
  -stroke '#404040' -strokewidth 6 -fill '#ffffff' -draw 'rectangle 84,60 180,182' \
  -stroke '#404040' -strokewidth 10 -draw 'line 102,94 162,94' \
  -draw 'line 102,122 162,122' -draw 'line 102,150 140,150' \
  -stroke '#8a0000' -strokewidth 4 -fill '#e02020' \
  -draw 'polygon 10,150 46,150 46,134 76,162 46,190 46,174 10,174' \
  "$work/art.png"

# Binary transparency for the palette images, as an icon's AND mask has it.
convert "$work/art.png" -filter Box -resize 48x48 -strip "PNG32:$out/qem2txt-48.png"
convert "$work/art.png" -filter Box -resize 32x32 -channel A -threshold 50% +channel \
  -dither None -colors 255 -strip "PNG8:$out/qem2txt-32.png"
convert "$work/art.png" -filter Box -resize 16x16 -channel A -threshold 50% +channel \
  -dither None -colors 15 -strip "PNG8:$out/qem2txt-16.png"

# The large sizes: the same primitives four times as large, so that 256 px is
# drawn, not enlarged.
art='affine 4 0 0 4 0 0
stroke "#7a5a00" stroke-width 6 fill "#ffe27a" rectangle 12,10 108,132
stroke "#1f3fbf" stroke-width 14 fill none circle 60,62 60,34
line 70,78 94,108
stroke "#404040" stroke-width 6 fill "#ffffff" rectangle 84,60 180,182
stroke-width 10 line 102,94 162,94
line 102,122 162,122
line 102,150 140,150
stroke "#8a0000" stroke-width 4 fill "#e02020"
polygon 10,150 46,150 46,134 76,162 46,190 46,174 10,174'
convert -size 768x768 xc:none -draw "$art" "$work/large.png"
for size in 64 128 256; do
  convert "$work/large.png" -filter Box -resize ${size}x$size -strip "PNG32:$out/qem2txt-$size.png"
done
echo "Wrote $out/qem2txt-{16,32,48,64,128,256}.png"
