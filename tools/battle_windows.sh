#!/bin/bash
# Two real kovalo windows battling each other through one local kovalo-server, under a virtual
# display (Xvfb). Each window is driven by a script as a player would drive it: past the logo,
# "Battle" on the main menu, a name typed into the name field, the search until the server pairs
# the two, then the tiles of the board's hint pair tapped every 50 frames (the second window half
# a second after the first) until the board is cleared, and the result. Minh plays in
# Vietnamese, Lan in English. Screenshots of both sides go to docs/screenshots/.
#
#   tools/battle_windows.sh [BUILD_DIR]     (default: build; needs kovalo and kovalo-server)
#
# It fails when the battle did not end with a cleared board on the server, or when a
# screenshot is missing. It takes about 40 s of real time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out="$root/docs/screenshots"
work=$(mktemp -d /tmp/kovalo-battle-windows-XXXXXX)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

command -v xvfb-run >/dev/null || { echo "battle_windows: xvfb-run is not installed (package xvfb)" >&2; exit 1; }

# The server on ports the kernel chooses; a long matchmaking wait, so the two meet each other
# rather than the computer; one rule of sliding tiles for every battle.
"$build/bin/kovalo-server" --bind 127.0.0.1 --port 0 --http-port 0 --port-file "$work/ports" \
    --database "$work/kovalo.db" --sheets "$root/server/data/sheets.json" \
    --battle-seconds 120 --battle-rule 6 --bot-wait-ms 600000 --log-level info 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/ports" ] && break; sleep 0.05; done
[ -s "$work/ports" ] || { echo "battle_windows: the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
read -r ws_port http_port <"$work/ports"

# One data folder per player: the server list, the language, the country already known (no
# lookup), no first-play help pages.
player() { # name language country offset
    local dir="$work/$1"
    mkdir -p "$dir/data" "$dir/state"
    cat >"$dir/data/settings.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<settings version="1">
  <entry key="server_links" type="string">127.0.0.1:$ws_port</entry>
  <entry key="RMS_LANGUAGE" type="int">$2</entry>
  <entry key="RMS_COUNTRY_CODE" type="string">$3</entry>
  <entry key="RMS_FIRST_PLAY" type="bool">false</entry>
  <entry key="RMS_SOUND" type="bool">false</entry>
  <entry key="RMS_MUSIC" type="bool">false</entry>
</settings>
EOF
    local o=$4 shots="$out/two_windows_$(echo "$1" | tr 'A-Z' 'a-z')"
    {
        echo "# $1: the logo, then Battle on the main menu"
        echo "$((420 + o)) tap 272 146"
        echo "# the name field, the name, OK"
        echo "$((450 + o)) tap 400 200"
        echo "$((460 + o)) text $1"
        echo "$((470 + o)) tap 285 128"
        echo "$((520 + o)) screenshot ${shots}_search.png"
        echo "# the battle: the hint pair's tiles every 50 frames"
        for f in $(seq $((1000 + o)) 50 2400); do echo "$f action hint-pair"; done
        echo "$((1300 + o)) screenshot ${shots}_battle.png"
        echo "2600 screenshot ${shots}_result.png"
        echo "2640 quit"
    } >"$dir/script"
}
player Minh 1 VN 0
player Lan 0 US 25

# Both windows on one virtual display, started together.
{
    echo '#!/bin/bash'
    for p in Minh Lan; do
        printf 'XDG_STATE_HOME=%q %q --data %q --no-local-server --real-time --web-service %q --script %q >%q 2>&1 &\n' \
            "$work/$p/state" "$build/bin/kovalo" "$work/$p/data" "http://127.0.0.1:$http_port/" \
            "$work/$p/script" "$work/$p/out.log"
    done
    echo 'wait'
} >"$work/run.sh"
chmod +x "$work/run.sh"
rm -f "$out"/two_windows_*.png
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$work/run.sh" || true

status=0
for f in minh_search minh_battle minh_result lan_search lan_battle lan_result; do
    [ -s "$out/two_windows_$f.png" ] || { echo "battle_windows: no screenshot $f" >&2; status=1; }
done
if ! grep -q "ended (board cleared)" "$work/server.log"; then
    echo "battle_windows: the battle did not end with a cleared board" >&2
    status=1
fi
grep -E "paired|battle started|ended" "$work/server.log" || true
if [ $status -ne 0 ]; then
    for p in Minh Lan; do echo "--- $p"; tail -20 "$work/$p/out.log"; done >&2
fi
exit $status
