#!/usr/bin/env bash
# The Debian packages end to end: built from this tree with Debian's own tools (only the two
# programs), checked by lintian and systemd-analyze, then tried in a fresh Debian 12 root the
# way a player and an operator meet them: installed with apt (first a previous version, then
# this one over it, keeping the server's database and a local change to its configuration),
# the installed game started offscreen with its own server, the desktop entry and icons looked
# up where a desktop finds them, removed (only conffiles and the server's state stay) and
# purged (nothing stays).
#
#   package_test.sh SOURCE_DIR WORK_DIR
#
# WORK_DIR keeps the package build (an incremental build on the next run), the fresh root as a
# tar file (debootstrap runs once) and the packages of the last run. Needs root, the network and
# KOVALO_PACKAGE_TEST=1 (it takes minutes; CI sets it to "required", where a skip fails).
# KOVALO_PREVIOUS_DEBS=DIR names the packages of an earlier build to upgrade from; without it
# this build's packages, given a lower version, stand in for them. KOVALO_PROGRAMS_FROM=DIR (CI)
# packages the two programs of a build made already (DIR/bin) instead of compiling them again.
# Exit status 77: skipped, with the reason.
set -euo pipefail

src=$(cd "${1:?source folder}" && pwd)
work=${2:?work folder}
mkdir -p "$work"
work=$(cd "$work" && pwd)

# KOVALO_PACKAGE_TEST=required (CI) turns a reason to skip into a failure.
skip() {
  if [ "${KOVALO_PACKAGE_TEST:-0}" = required ]; then
    echo "FAILED: the package test cannot run: $*" >&2
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
stage_start=$SECONDS
stage() {
  echo
  echo "==> [$((SECONDS - stage_start)) s] $*"
}

[ "${KOVALO_PACKAGE_TEST:-0}" = 1 ] || [ "${KOVALO_PACKAGE_TEST:-0}" = required ] ||
  skip "KOVALO_PACKAGE_TEST=1 runs this test (it builds the Debian packages and tries them in a fresh Debian root: minutes, root and the network)"
[ "$(id -u)" = 0 ] || skip "debootstrap, chroot and apt in the root need root; this runs as $(id -un)"
for tool in dpkg-buildpackage:dpkg-dev dh:debhelper debootstrap:debootstrap lintian:lintian \
  systemd-analyze:systemd chroot:coreutils; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || skip "${tool%%:*} is not installed (Debian package ${tool#*:})"
done

root=$work/root
server_pid=
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -KILL "$server_pid"
  fi
  # Nothing of the host may stay mounted in the root (it is deleted on the next run).
  for m in "$root/proc" "$root/dev/pts"; do
    mountpoint -q "$m" 2>/dev/null && umount -l "$m"
  done
  return 0
}
trap cleanup EXIT
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND (exit status $?)" >&2' ERR

# ---------------------------------------------------------------------------------------------
stage "The source tree, as committed plus what is not ignored, into $work/src"
# Copied into a fresh folder, then only the files whose content differs go over into src (with
# a new time), so that the package build there stays incremental (obj-*, its build folder, is
# kept between runs).
incoming=$work/incoming
rm -rf "$incoming" && mkdir -p "$incoming" "$work/src"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf -) 2>/dev/null | tar -C "$incoming" -xf -
else
  tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$incoming" -xf -
fi
(cd "$incoming" && find . -type f -o -type l) | sort >"$work/files-source"
# What debhelper made last time goes (only its build folder stays), and so does what the
# source no longer has.
(cd "$work/src" && rm -rf debian/.debhelper debian/tmp debian/kovalo debian/kovalo-data debian/kovalo-server \
  debian/files debian/*.substvars debian/*.debhelper.log debian/debhelper-build-stamp)
(cd "$work/src" && find . -path './obj-*' -prune -o \( -type f -o -type l \) -print) | sort |
  comm -13 "$work/files-source" - | (cd "$work/src" && xargs -r -d '\n' rm -f)
while IFS= read -r f; do
  if ! cmp -s "$incoming/$f" "$work/src/$f"; then
    mkdir -p "$(dirname "$work/src/$f")" && rm -f "$work/src/$f" && cp -P "$incoming/$f" "$work/src/$f" && touch -h "$work/src/$f"
  fi
done <"$work/files-source"
rm -rf "$incoming"
[ -f "$work/src/debian/control" ] || fail "no debian/control in the copied tree"

programs_from=
if [ -n "${KOVALO_PROGRAMS_FROM:-}" ]; then
  programs_from=$(cd "$KOVALO_PROGRAMS_FROM" && pwd) || fail "KOVALO_PROGRAMS_FROM=$KOVALO_PROGRAMS_FROM is no folder"
  for p in kovalo kovalo-server; do
    [ -x "$programs_from/bin/$p" ] || fail "KOVALO_PROGRAMS_FROM: no program $programs_from/bin/$p (build it first)"
  done
  stage "dpkg-buildpackage -b with the programs of $programs_from/bin (nothing compiled)"
else
  stage "dpkg-buildpackage -b (kovalo and kovalo-server only)"
fi
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
launcher=
command -v ccache >/dev/null 2>&1 && launcher=ccache
rm -f "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes
(cd "$work/src" &&
  DEB_BUILD_OPTIONS="parallel=$jobs nocheck noddebs" KOVALO_COMPILER_LAUNCHER=$launcher KOVALO_PROGRAMS_FROM=$programs_from \
    dpkg-buildpackage -b -us -uc -nc >"$work/build.log" 2>&1) ||
  { tail -n 80 "$work/build.log"; fail "dpkg-buildpackage failed (all of it in $work/build.log)"; }
# debhelper runs ninja with -v: every step is its command line.
compiled=$(grep -cE -- ' -c [^ ]+\.(c|cc|cpp)$' "$work/build.log" || true)
echo "$compiled files compiled"
version=$(dpkg-parsechangelog -l "$work/src/debian/changelog" -S Version)
for p in kovalo kovalo-server; do
  [ -f "$work/${p}_${version}_$(dpkg --print-architecture).deb" ] || fail "no package $p $version"
done
[ -f "$work/kovalo-data_${version}_all.deb" ] || fail "no package kovalo-data $version"
debs=("$work/kovalo_${version}_"*.deb "$work/kovalo-data_${version}_all.deb" "$work/kovalo-server_${version}_"*.deb)
# Tests and benchmarks stay out of the package build.
if grep -qE -- ' -o bin/(test_|bench_)' "$work/build.log"; then
  fail "the package build built tests or benchmarks"
fi
if [ -n "$programs_from" ] && [ "$compiled" != 0 ]; then
  fail "the package build compiled although KOVALO_PROGRAMS_FROM gave it the programs"
fi

stage "lintian (no error, no warning)"
lintian --fail-on error,warning "${debs[@]}" ||
  fail "lintian found errors or warnings (above)"
echo "lintian: no error and no warning on ${#debs[@]} packages"

stage "systemd-analyze security --offline=true on the unit"
unpacked=$work/unpacked
rm -rf "$unpacked" && mkdir -p "$unpacked"
dpkg-deb -x "$work/kovalo-server_${version}_"*.deb "$unpacked"
unit=$unpacked/lib/systemd/system/kovalo-server.service
[ -f "$unit" ] || fail "kovalo-server carries no lib/systemd/system/kovalo-server.service"
rating=$(systemd-analyze security --offline=true "$unit" 2>&1 | grep 'Overall exposure level' || true)
echo "$rating"
case "$rating" in
  *" OK"* | *" SAFE"*) ;;
  *) systemd-analyze security --offline=true "$unit" || true
     fail "the unit's exposure is not rated OK or better" ;;
esac

stage "The previous version to upgrade from"
prev=$work/previous
rm -rf "$prev" && mkdir -p "$prev"
if [ -n "${KOVALO_PREVIOUS_DEBS:-}" ]; then
  cp "$KOVALO_PREVIOUS_DEBS"/kovalo*.deb "$prev"/
else
  prev_version="$version~previous"
  for deb in "${debs[@]}"; do
    rm -rf "$prev/x" && dpkg-deb -R "$deb" "$prev/x"
    sed -i -e "s/^Version: .*/Version: $prev_version/" -e "s/(= $version)/(= $prev_version)/g" "$prev/x/DEBIAN/control"
    dpkg-deb --root-owner-group -Zgzip -b "$prev/x" "$prev/" >/dev/null
  done
  rm -rf "$prev/x"
fi
prev_version=$(dpkg-deb -f "$(ls "$prev"/kovalo-server_*.deb)" Version)
dpkg --compare-versions "$prev_version" lt "$version" || fail "the previous packages ($prev_version) are not older than $version"
echo "upgrading from $prev_version to $version"

# ---------------------------------------------------------------------------------------------
stage "A fresh Debian 12 root (debootstrap --variant=minbase bookworm, kept as a tar file)"
cleanup
if [ -e "$root" ]; then
  rm -rf --one-file-system "$root"
fi
base=$work/bookworm-minbase.tar
if [ ! -f "$base" ]; then
  rm -rf --one-file-system "$work/debootstrap"
  debootstrap --variant=minbase bookworm "$work/debootstrap" http://deb.debian.org/debian >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log"; fail "debootstrap failed (all of it in $work/debootstrap.log)"; }
  tar -C "$work/debootstrap" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf --one-file-system "$work/debootstrap"
fi
mkdir -p "$root" && tar -C "$root" -xf "$base"
# The host's package sources (and its name servers), "localhost", and no service started by an
# install.
cp /etc/resolv.conf "$root/etc/resolv.conf"
if [ -d /etc/apt/sources.list.d ] && ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
  cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" && : >"$root/etc/apt/sources.list"
fi
printf '127.0.0.1 localhost\n::1 localhost\n' >"$root/etc/hosts"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" && chmod +x "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc"
mkdir -p "$root/dev/pts" && mount -t devpts devpts "$root/dev/pts" # apt's terminal log
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
  HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
apt_in_root() { in_root apt-get -q -y --no-install-recommends -o Dpkg::Options::=--force-confdef \
  -o Dpkg::Options::=--force-confold "$@" </dev/null; }
apt_in_root update >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; fail "apt-get update in the root failed"; }

stage "The packages' dependencies from Debian, then a list of every file of the root"
deps=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Depends; dpkg-deb -f "$deb" Pre-Depends; done |
  tr ',' '\n' | sed -e 's/^ *//' -e 's/ *$//' | grep -v '^$' | grep -Ev "^(kovalo|kovalo-data|kovalo-server)( |$)" |
  sort -u | paste -sd, -)
apt_in_root satisfy "$deps" >>"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; fail "the dependencies do not install: $deps"; }
# What the system itself changes at every apt or program run stays out of the comparison; the
# system user that purging leaves (Debian's practice) shows only as a changed /etc/passwd.
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./run -o -path ./var/cache -o -path ./var/lib/apt \
    -o -path ./var/lib/dpkg -o -path ./var/log -o -path ./root -o -path ./dev \) -prune -o -print |
    grep -Ev '^\./etc/(passwd|group|shadow|gshadow)-$' | sort)
}
snapshot >"$work/files-before"
echo "$(wc -l <"$work/files-before") files before the packages"

check_no_enabled_service() {
  if find "$root/etc/systemd/system" -name 'kovalo-server.service' 2>/dev/null | grep -q .; then
    fail "kovalo-server.service is enabled after the install"
  fi
}

# ---------------------------------------------------------------------------------------------
stage "apt-get install of the previous packages ($prev_version)"
mkdir -p "$root/tmp/debs/previous" "$root/tmp/debs/new"
cp "$prev"/*.deb "$root/tmp/debs/previous/"
cp "${debs[@]}" "$root/tmp/debs/new/"
# The packages of a folder below /tmp/debs, as the root names them.
debs_in_root() { (cd "$root" && for d in tmp/debs/"$1"/kovalo_*.deb tmp/debs/"$1"/kovalo-data_*.deb tmp/debs/"$1"/kovalo-server_*.deb; do echo "/$d"; done); }
apt_in_root install $(debs_in_root previous) \
  >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; fail "installing the previous packages failed"; }
in_root getent passwd kovalo-server >/dev/null || fail "no system user kovalo-server"
[ "$(in_root stat -c %U /var/lib/kovalo-server)" = kovalo-server ] || fail "/var/lib/kovalo-server is not the server's"
[ -f "$root/etc/kovalo-server/kovalo-server.conf" ] || fail "no /etc/kovalo-server/kovalo-server.conf"
check_no_enabled_service
echo "# a local change the upgrade must keep" >>"$root/etc/kovalo-server/kovalo-server.conf"

# The server as its unit starts it, as its own user, on ports the kernel chooses (the default
# ones may be taken on this machine); it answers on its web service and ends cleanly.
run_system_server() {
  rm -f "$root/tmp/server.ports"
  # chroot, env and chroot again exec one another: the pid is the server's.
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    chroot --userspec=kovalo-server:kovalo-server / /usr/bin/kovalo-server --config /etc/kovalo-server/kovalo-server.conf \
    --database /var/lib/kovalo-server/kovalo.db --port 0 --http-port 0 --port-file /tmp/server.ports \
    >"$work/server.log" 2>&1 &
  local pid=$! i http
  server_pid=$pid
  for i in $(seq 100); do
    [ -s "$root/tmp/server.ports" ] && break
    kill -0 $pid 2>/dev/null || { cat "$work/server.log"; fail "the installed server ended at once"; }
    sleep 0.1
  done
  [ -s "$root/tmp/server.ports" ] || fail "the installed server wrote no ports"
  http=$(cut -d' ' -f2 "$root/tmp/server.ports")
  exec 3<>"/dev/tcp/127.0.0.1/$http"
  printf 'GET /api/leaderboard?board=campaign&period=week HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  local answer
  answer=$(timeout 10 cat <&3 || true)
  exec 3<&-
  [[ "$answer" == "HTTP/1."?" 200"* ]] || { echo "$answer" | head -n 5; fail "the installed server's web service did not answer 200"; }
  kill -TERM $pid
  wait $pid || { cat "$work/server.log"; fail "the installed server did not end cleanly"; }
  server_pid=
}
run_system_server
[ -f "$root/var/lib/kovalo-server/kovalo.db" ] || fail "the server made no database in /var/lib/kovalo-server"
db_before=$(sha256sum <"$root/var/lib/kovalo-server/kovalo.db")

stage "apt-get install of this build's packages ($version) over them"
apt_in_root install $(debs_in_root new) \
  >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; fail "the upgrade failed"; }
for p in kovalo kovalo-data kovalo-server; do
  [ "$(in_root dpkg-query -W -f='${Version}' "$p")" = "$version" ] || fail "$p is not at $version after the upgrade"
done
[ "$(sha256sum <"$root/var/lib/kovalo-server/kovalo.db")" = "$db_before" ] || fail "the upgrade changed the server's database"
grep -q '^# a local change the upgrade must keep$' "$root/etc/kovalo-server/kovalo-server.conf" ||
  fail "the upgrade lost the local change of the configuration"
check_no_enabled_service
run_system_server
echo "database and configuration kept; the server starts on them"

stage "The installed game offscreen for 30 frames, with its own server"
# A port that nothing answers on: the game starts its server there (or on a free one).
port=
for i in $(seq 50); do
  p=$((20000 + RANDOM % 12000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p && break; fi
done
[ -n "$port" ] || fail "no free port found"
player=$root/tmp/player
mkdir -p "$player/.local/share/kovalo"
cat >"$player/.local/share/kovalo/settings.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<settings version="1">
  <entry key="server_links" type="string">127.0.0.1:$port</entry>
</settings>
EOF
in_root HOME=/tmp/player kovalo --offscreen --frames 30 --screenshot /tmp/player/menu.png >"$work/game.log" 2>&1 ||
  { cat "$work/game.log"; fail "the installed game failed"; }
cat "$work/game.log"
[ "$(head -c 8 "$player/menu.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG screenshot from the installed game"
grep -q 'local server: kovalo-server (pid' "$work/game.log" || fail "the installed game started no server of its own"
[ -f "$player/.local/share/kovalo/server.db" ] || fail "the game's server kept no database in the player's data folder"
if grep -q '\[error\]' "$work/game.log"; then fail "the installed game logged an error"; fi

stage "The desktop entry and the icons where the desktop looks"
entry=$root/usr/share/applications/example.kovalo.Kovalo.desktop
[ -f "$entry" ] || fail "no desktop entry in /usr/share/applications"
exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n 1)
in_root sh -c "command -v ${exec_line%% *}" >/dev/null || fail "the entry's Exec ($exec_line) is not on PATH"
icon=$(sed -n 's/^Icon=//p' "$entry" | head -n 1)
for size in 16 24 32 48 64 128 256 512; do
  png=$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png
  [ -f "$png" ] || fail "no $size px icon $icon in hicolor"
  width=$((16#$(od -An -tx1 -j16 -N4 "$png" | tr -d ' \n')))
  [ "$width" = "$size" ] || fail "the ${size}x$size icon is $width pixels wide"
done
[ -f "$root/usr/share/metainfo/example.kovalo.Kovalo.metainfo.xml" ] || fail "no AppStream metadata"
[ -f "$root/usr/share/man/man6/kovalo.6.gz" ] && [ -f "$root/usr/share/man/man8/kovalo-server.8.gz" ] || fail "man pages missing"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
fi
echo "Exec=$exec_line on PATH, Icon=$icon in 8 sizes, AppStream metadata and man pages in place"

# ---------------------------------------------------------------------------------------------
stage "apt-get remove: only conffiles (and the server's state until purge) stay"
# Besides the conffiles, the server's state and systemd's record of the unit's enable state
# (debhelper keeps the administrator's choice until purge) stay.
apt_in_root remove kovalo kovalo-data kovalo-server >>"$work/apt.log" 2>&1 || fail "apt-get remove failed"
snapshot >"$work/files-removed"
left=$(comm -13 "$work/files-before" "$work/files-removed")
echo "left after remove:"
echo "$left"
conffiles=$(in_root dpkg-query -W -f='${Conffiles}\n' kovalo-server | awk 'NF {print "." $1}')
unexpected=$(echo "$left" | grep -v '^$' | grep -Fxv -e ./etc/kovalo-server $(printf -- '-e %s ' $conffiles) |
  grep -Ev '^\./var/lib/kovalo-server(/|$)' |
  grep -Fxv ./var/lib/systemd/deb-systemd-helper-enabled/kovalo-server.service.dsh-also || true)
[ -z "$unexpected" ] || fail "apt-get remove left more than conffiles and the server's state: $unexpected"
[ -f "$root/var/lib/kovalo-server/kovalo.db" ] || fail "apt-get remove deleted the server's database"
gone=$(comm -23 "$work/files-before" "$work/files-removed")
[ -z "$gone" ] || fail "removing the packages took files that were there before them: $gone"

stage "apt-get purge: nothing stays"
# Only kovalo-server has conffiles, so only it is still known after the removal.
# (dpkg-query fails on the names it no longer knows.)
kept=$( (in_root dpkg-query -W -f='${Package} ${db:Status-Status}\n' kovalo kovalo-data kovalo-server 2>/dev/null || true) |
  awk '$2 == "config-files" {print $1}' | paste -sd' ')
[ "$kept" = kovalo-server ] || fail "after the removal dpkg keeps the configuration of '$kept', not of kovalo-server alone"
apt_in_root purge kovalo-server >>"$work/apt.log" 2>&1 || fail "apt-get purge failed"
snapshot >"$work/files-purged"
if ! diff "$work/files-before" "$work/files-purged"; then
  fail "the root after purging differs from the root before the packages (above)"
fi
if (in_root dpkg-query -W -f='${Package} ${db:Status-Status}\n' kovalo kovalo-data kovalo-server 2>/dev/null || true) |
  grep -Ev ' not-installed$' | grep -q .; then
  fail "dpkg still holds the packages after the purge"
fi
echo "the root is as before the packages"

# The packages of this run, for an upgrade test from them later (KOVALO_PREVIOUS_DEBS).
mkdir -p "$work/last" && rm -f "$work/last"/*.deb && cp "${debs[@]}" "$work/last/"
cleanup
rm -rf --one-file-system "$root"
stage "Packages built, checked, installed, upgraded, removed and purged"
