#!/usr/bin/env bash
# The play scene's frame time: the real game on level 1 (a pair removed every half second,
# so paths, removal effects and the timer are drawn), measured over 600 frames of the play
# scene, in a window under Xvfb with the hardware (Mesa) and the software renderer, and
# offscreen (the headless figure). Frame time is the work of a frame: events, the Director's
# step, drawing and presenting, without the wait for the next frame.
#   tools/measure_frames.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
game="$PWD/$build/bin/kovalo"
[ -x "$game" ] || { echo "measure_frames: build $game first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Menu after the logo (frame 200), Play, the first play's help pages closed, level 1 from
# frame 300: 600 frames measured from 320 on, a pair every 30 frames.
{
  echo "205 tap 400 228"
  echo "245 key back"
  for f in $(seq 330 30 900); do echo "$f action hint-pair"; done
  echo "920 quit"
} > "$work/script.txt"

measure() { # NAME ARGS...
  local name=$1
  shift
  rm -rf "$work/data"
  mkdir -p "$work/data"
  # No server to reach: the measurement is the game's own work.
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<settings version="1">\n<entry key="server_links" type="string"></entry>\n</settings>\n' \
    > "$work/data/settings.xml"
  local line
  line=$(SDL_AUDIODRIVER=dummy "$@" --data "$work/data" --script "$work/script.txt" --frame-stats 320 \
           --web-service http://127.0.0.1:9/ 2>&1 | grep "frame time" || true)
  printf '%-22s %s\n' "$name" "${line#*desktop: }"
}

xvfb=(xvfb-run -a -s "-screen 0 1024x768x24")
measure "window, hardware" "${xvfb[@]}" "$game"
measure "window, software" "${xvfb[@]}" "$game" --software
measure "offscreen" "$game" --offscreen
