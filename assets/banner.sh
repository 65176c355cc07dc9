#!/bin/sh
# Draws the example banner for a branded program file with ImageMagick: 241 x 57
# pixels, the size of the main window's banner area, saved as a baseline JPEG.
# The JPEG is committed; run this again only to change it:  sh assets/banner.sh
# Used by scripts/branded-screenshot.sh:
#   dezevira-cli brand ... --banner assets/banner.jpg
set -eu
cd "$(dirname "$0")"

font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
small=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# A dusk-blue band with a sun setting behind three hills, a name and a motto.
convert -size 241x57 'gradient:#1b3a6b-#f08a4b' \
  -fill '#ffd86b' -stroke none -draw 'circle 42,40 42,22' \
  -fill '#2f5d3a' -draw 'path "M 0,57 L 0,44 Q 22,30 48,42 Q 70,30 96,46 L 96,57 Z"' \
  -fill '#24492d' -draw 'path "M 0,57 L 0,50 Q 30,40 64,52 L 80,57 Z"' \
  -stroke '#ffffff' -strokewidth 2 -fill none \
  -draw 'line 104,12 104,46' \
  -stroke none -fill '#ffffff' -font "$font" -pointsize 17 \
  -annotate +112+28 'Hilltop Files' \
  -fill '#fff2d6' -font "$small" -pointsize 9 \
  -annotate +113+45 'split big files, join them' \
  -strip -interlace none -sampling-factor 4:2:0 -quality 90 JPEG:banner.jpg
