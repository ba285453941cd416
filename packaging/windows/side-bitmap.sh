#!/bin/bash
# Draws the picture beside the installer's welcome and finish pages from the launcher's own
# background colour, rings and logo, so the installer looks like the program it installs.
#   side-bitmap.sh OUT.bmp
set -euo pipefail
images="$(cd "$(dirname "$0")/../../launcher/resources/images" && pwd)"
# 164 x 314 is the size of that picture; BMP3 with 24-bit colour is the format it takes.
convert -size 164x314 'xc:rgb(17,23,19)' \
    \( "$images/background.png" -resize x314 -gravity southeast -crop 164x314+0+0 +repage \) \
    -gravity southeast -composite \
    \( "$images/logo.png" -resize 112x112 \) -gravity north -geometry +0+40 -composite \
    -type TrueColor "BMP3:$1"
