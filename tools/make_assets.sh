#!/bin/sh
# Regenerates every picture, font and sound under Resources/ and the previews in docs/art/.
# Needs Debian's python3-pil, fonts-noto-color-emoji, fonts-dejavu-core, fonts-liberation2
# and sox; the build and the game never do. The output is committed, and a second run gives
# the same bytes.
set -eu
cd "$(dirname "$0")"
PY=/usr/bin/python3            # Debian's interpreter, the one that has Pillow
export PYTHONDONTWRITEBYTECODE=1
for script in make_tiles.py make_fonts.py make_ui.py make_arrows.py make_sounds.py make_previews.py; do
  echo "== $script"
  "$PY" "$script"
done
