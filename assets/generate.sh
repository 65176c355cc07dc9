#!/bin/sh
# Draws the program's pictures with ImageMagick. The PNGs are committed; run this
# again only to change them:  sh assets/generate.sh
set -eu
cd "$(dirname "$0")"

# The program icon: a page cut in two, the lower piece pulled aside.
convert -size 256x256 xc:none \
  -stroke '#1d3f73' -strokewidth 8 \
  -fill '#ffffff' -draw 'path "M 52,20 L 160,20 L 204,64 L 204,112 L 52,112 Z"' \
  -fill '#dce8f8' -draw 'path "M 160,20 L 160,64 L 204,64 Z"' \
  -fill '#ffffff' -draw 'path "M 60,140 L 212,140 L 212,236 L 60,236 Z"' \
  -stroke '#5b86c5' -strokewidth 7 \
  -draw 'line 76,48 140,48' -draw 'line 76,72 180,72' -draw 'line 76,94 180,94' \
  -draw 'line 84,164 188,164' -draw 'line 84,188 188,188' -draw 'line 84,212 150,212' \
  -stroke '#d9452b' -strokewidth 6 -fill none \
  -draw 'line 20,126 44,126' -draw 'line 60,126 84,126' -draw 'line 100,126 124,126' \
  -draw 'line 140,126 164,126' -draw 'line 180,126 204,126' -draw 'line 220,126 240,126' \
  dezevira-256.png
convert dezevira-256.png -resize 48x48 dezevira.png
# The desktop's other usual sizes, from the largest drawing (512 is scaled up).
for size in 16 24 32 64 128 512; do
  convert dezevira-256.png -resize "${size}x${size}" -strip "icons/dezevira-$size.png"
done
# The Windows program's icon: the same drawings, 16 to 256 pixels, in one .ico
# (the 256 one kept as PNG inside it, as Windows takes it).
convert icons/dezevira-16.png icons/dezevira-24.png icons/dezevira-32.png dezevira.png \
  icons/dezevira-64.png icons/dezevira-128.png dezevira-256.png -depth 8 dezevira.ico

# The icon of the two secondary windows: 32 x 32, 16 colours, unlike the program
# icon: a green disc holding a white "i"-like pair of strokes.
convert -size 32x32 xc:none \
  -fill '#2e8b57' -stroke '#1b5234' -strokewidth 2 -draw 'circle 16,16 16,2' \
  -fill '#ffffff' -stroke none -draw 'circle 16,9 16,6.5' \
  -draw 'rectangle 13,13 19,26' \
  -colors 16 PNG8:dialog.png

# The About picture: 92 x 73, 256 colours, a cat sticking its tongue out.
convert -size 92x73 'gradient:#bfe3ff-#ffffff' \
  -fill '#f2a33a' -stroke '#7a4a12' -strokewidth 2 \
  -draw 'polygon 22,30 26,4 42,20' -draw 'polygon 70,30 66,4 50,20' \
  -draw 'ellipse 46,42 28,25 0,360' \
  -fill '#f7c9a0' -stroke none -draw 'polygon 27,24 29,10 37,20' -draw 'polygon 65,24 63,10 55,20' \
  -fill '#ffffff' -stroke '#3a2a10' -strokewidth 1 \
  -draw 'ellipse 36,36 6,7 0,360' -draw 'ellipse 56,36 6,7 0,360' \
  -fill '#1c1c1c' -stroke none -draw 'ellipse 37,37 3,4 0,360' -draw 'ellipse 55,37 3,4 0,360' \
  -fill '#e0607e' -draw 'polygon 43,45 49,45 46,49' \
  -stroke '#3a2a10' -strokewidth 1 -fill none \
  -draw 'line 46,49 46,52' -draw 'bezier 38,52 42,56 46,52' -draw 'bezier 46,52 50,56 54,52' \
  -draw 'line 14,44 30,46' -draw 'line 14,50 30,49' -draw 'line 62,46 78,44' -draw 'line 62,49 78,50' \
  -fill '#e8566f' -stroke '#9c2a3f' -draw 'path "M 42,53 Q 42,64 47,64 Q 52,64 51,53 Z"' \
  -colors 256 PNG8:about.png

# The Windows program's copies of the secondary windows' icon and of the About
# picture, in the forms its resources take (an .ico, a bitmap).
convert dialog.png -define icon:auto-resize=32 dialog.ico
convert about.png -type truecolor BMP3:about.bmp
