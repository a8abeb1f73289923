#!/usr/bin/env bash
# Set-up in one command, for a Debian 12 machine:
#   ./kovalo.sh [GAME OPTIONS...]   install the missing packages, configure, build the game and
#                                   its server, start the game (options go to the game)
#   ./kovalo.sh test [CTEST ARGS]   the same set-up with the tests' packages, then build
#                                   everything and run the tests
# The packages come from .ci/packages-play (building and playing) and .ci/packages-test (what
# the tests add), the lists CI installs too. When not run as root, apt-get runs through sudo.
# The build lands in ./build (KOVALO_BUILD_DIR overrides it).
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
  sed -n '2,9s/^# \{0,1\}//p' "$0"
  exit 0
fi
build=${KOVALO_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

# 1. Debian packages: only the missing ones are installed (sudo when not root).
lists=(.ci/packages-play)
[ "$mode" = test ] && lists+=(.ci/packages-test)
step "Debian packages of ${lists[*]}"
bash .ci/install-packages.sh "${lists[@]}" || fail "the Debian packages are not all installed (the reason is above)"

# 2. Configure (once; later runs only build). The tests' run configures again when an earlier
# configuration found no GoogleTest (a build made by ./kovalo.sh before the tests' packages).
if [ ! -f "$build/CMakeCache.txt" ] ||
   { [ "$mode" = test ] && [ ! -f "$build/CTestTestfile.cmake" -o ! -d "$build/tests" ]; }; then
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
