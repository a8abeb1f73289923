#!/usr/bin/env bash
# Set-up in one command, for a Debian 12 machine:
#   ./kovalo.sh [GAME OPTIONS...]   install the missing packages, configure, build the game and
#                                   its server, start the game (options go to the game)
#   ./kovalo.sh test [CTEST ARGS]   the same set-up, then build everything and run the tests
# The packages come from .ci/packages, the one list that CI installs too. When not run as root,
# apt-get runs through sudo. The build lands in ./build (KOVALO_BUILD_DIR overrides it).
set -uo pipefail
cd "$(dirname "$0")" || exit 1

step() { printf '\n==> [%3d s] %s\n' "$SECONDS" "$*"; }
fail() {
  printf '\nkovalo.sh: %s\n' "$1" >&2
  [ $# -gt 1 ] && printf '%s\n' "${@:2}" >&2
  exit 1
}

mode=play
if [ "${1:-}" = test ]; then
  mode=test
  shift
elif [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,7s/^# \{0,1\}//p' "$0"
  exit 0
fi
build=${KOVALO_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

# 1. Debian packages: only the missing ones are installed.
[ -r .ci/packages ] || fail "the package list .ci/packages is missing (run this from a Kovalo source tree)"
mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' .ci/packages)
command -v dpkg-query >/dev/null 2>&1 || fail "dpkg-query not found: this set-up is for Debian 12 (install the packages in .ci/packages by hand elsewhere)"
missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  step "Installing ${#missing[@]} Debian packages: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null 2>&1 ||
      fail "these packages are missing and sudo is not installed; as root, run:" \
           "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -q ||
    fail "apt-get update failed (no network, or no permission?)"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
    fail "installing the packages failed; the messages of apt-get above say why"
else
  step "All ${#packages[@]} Debian packages of .ci/packages are installed"
fi

# 2. Configure (once; later runs only build).
if [ ! -f "$build/CMakeCache.txt" ]; then
  step "Configuring into $build (RelWithDebInfo, Ninja)"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ||
    fail "configuring failed; the message above names the missing piece (and its Debian package)"
fi

# 3. Build and run.
if [ "$mode" = play ]; then
  step "Building the game and its server (kovalo, kovalo-server) with $jobs jobs"
  cmake --build "$build" -j "$jobs" --target kovalo kovalo-server ||
    fail "the build failed; the compiler's message is above"
  step "Starting $build/bin/kovalo $*"
  exec "$build/bin/kovalo" "$@"
fi

step "Building everything (game, server, tests, benchmarks) with $jobs jobs"
cmake --build "$build" -j "$jobs" || fail "the build failed; the compiler's message is above"
step "Running the tests (ctest -L quick for the quick ones, -L slow for windows, servers, processes)"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || fail "some tests failed; their output is above"
step "All tests passed"
