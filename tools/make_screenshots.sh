#!/usr/bin/env bash
# The README's screenshots of the desktop game, taken from the real program in a window under
# Xvfb: the main menu, level 1 with a path being drawn, and the level-complete screen.
#   tools/make_screenshots.sh [BUILD_DIR]     (default: build) -> docs/screenshots/game_*.png
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
game="$PWD/$build/bin/kovalo"
out="$PWD/docs/screenshots"
[ -x "$game" ] || { echo "make_screenshots: build $game first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$out"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<settings version="1">\n<entry key="server_links" type="string"></entry>\n</settings>\n' \
  > "$work/data/settings.xml"
{
  echo "200 screenshot $out/game_menu.png"
  echo "205 tap 400 228"
  echo "245 key back"
  f=320
  for i in $(seq 1 14); do echo "$f action hint-pair"; f=$((f + 30)); done
  echo "$((f - 24)) screenshot $out/game_play.png"   # the last pair's path is still drawn
  for i in $(seq 1 26); do echo "$f action hint-pair"; f=$((f + 6)); done
  echo "$((f + 80)) screenshot $out/game_complete.png"
  echo "$((f + 85)) quit"
} > "$work/script.txt"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$game" --data "$work/data" --script "$work/script.txt" \
  --web-service http://127.0.0.1:9/ 2>&1 | grep screenshot
