#!/usr/bin/env bash
# Installs the packages of the given lists (.ci/packages-play, .ci/packages-test) that are not
# installed yet, through sudo when not run as root. Used by ./kovalo.sh and by CI.
#
#   .ci/install-packages.sh LIST...
#
# PostgreSQL and Redis are there for the tests, which start servers of their own: when this
# installs them, Debian's packages create no PostgreSQL cluster, start no service during the
# install and leave no service enabled at boot. Exit status 1 with the reason when the install
# fails or cannot run.
set -uo pipefail

say() { printf '%s\n' "$*"; }
fail() {
  printf 'install-packages: %s\n' "$1" >&2
  [ $# -gt 1 ] && printf '%s\n' "${@:2}" >&2
  exit 1
}

[ $# -gt 0 ] || fail "no package list given"
packages=()
for list in "$@"; do
  [ -r "$list" ] || fail "the package list $list is missing (run this from a Kovalo source tree)"
  mapfile -t -O "${#packages[@]}" packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$list")
done
command -v dpkg-query >/dev/null 2>&1 ||
  fail "dpkg-query not found: this set-up is for Debian 12 (install the packages of $* by hand elsewhere)"
missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  say "All ${#packages[@]} Debian packages of $* are installed"
  exit 0
fi

as_root=()
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null 2>&1 ||
    fail "these packages are missing and sudo is not installed; as root, run:" \
      "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
  as_root=(sudo)
fi
say "Installing ${#missing[@]} Debian packages: ${missing[*]}"
# sudo asks for the password once, here, and a refusal is named as such (not as the first
# step that would have failed).
if [ ${#as_root[@]} -gt 0 ]; then
  sudo -v || fail "sudo gave no root rights (a wrong password, no terminal to ask on, or $(id -un) may not use sudo); as root, run:" \
    "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
fi

# The servers among them, which the tests start themselves.
services=()
for p in "${missing[@]}"; do
  case "$p" in
    postgresql) services+=(postgresql.service) ;;
    redis-server) services+=(redis-server.service) ;;
  esac
done
policy=
if [ ${#services[@]} -gt 0 ]; then
  # No "main" cluster (it would start at every boot); the file is kept as it is by the
  # install (--force-confold below).
  if [ ! -e /etc/postgresql-common/createcluster.conf ]; then
    "${as_root[@]}" mkdir -p /etc/postgresql-common &&
      printf '# Written by the Kovalo set-up: the tests start PostgreSQL servers of their own.\ncreate_main_cluster = false\n' |
      "${as_root[@]}" tee /etc/postgresql-common/createcluster.conf >/dev/null ||
      fail "cannot write /etc/postgresql-common/createcluster.conf"
  fi
  # No service starts during the install.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\n# Written by the Kovalo set-up for the time of one install.\nexit 101\n' |
      "${as_root[@]}" tee /usr/sbin/policy-rc.d >/dev/null && "${as_root[@]}" chmod 755 /usr/sbin/policy-rc.d &&
      policy=/usr/sbin/policy-rc.d
  fi
fi
cleanup() { [ -n "$policy" ] && "${as_root[@]}" rm -f "$policy"; }
trap cleanup EXIT

"${as_root[@]}" apt-get update -q || fail "apt-get update failed (no network, or no permission?)"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}" ||
  fail "installing the packages failed; the messages of apt-get above say why"

for s in "${services[@]}"; do
  # systemctl removes the boot links whether or not systemd runs (a chroot, a container);
  # deb-systemd-helper, which made them, only works from a maintainer script.
  if command -v systemctl >/dev/null 2>&1; then
    "${as_root[@]}" systemctl disable "$s" >/dev/null 2>&1 || true
    [ -d /run/systemd/system ] && "${as_root[@]}" systemctl stop "$s" >/dev/null 2>&1
    state=$(systemctl is-enabled "$s" 2>/dev/null)
  else
    "${as_root[@]}" env DPKG_MAINTSCRIPT_PACKAGE=kovalo-setup deb-systemd-helper disable "$s" >/dev/null 2>&1 || true
    state=disabled
  fi
  if [ "$state" = enabled ]; then
    fail "$s is still enabled (systemctl disable $s turns it off)"
  fi
  say "$s: not enabled (the tests start their own servers)"
done
exit 0
