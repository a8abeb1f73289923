#!/usr/bin/env bash
# Runs N kovalo-server instances on this machine over one PostgreSQL and one Redis, for trying
# several instances out (docs/server.md, "Several instances"). Everything lives in one folder;
# Ctrl-C (or SIGTERM) stops it all. Everything listens on 127.0.0.1 only.
#
#   tools/run-instances.sh [-n N] [-p FIRST_PORT] [-d DIR] [--pin] [--server PATH] [-- SERVER OPTIONS...]
#
#   -n N           instances (default 2)
#   -p FIRST_PORT  WebSocket port of the first instance; the others follow (default 24001);
#                  PostgreSQL takes FIRST_PORT-2 and Redis FIRST_PORT-1
#   -d DIR         folder for the database cluster and the logs (default: a new temporary one)
#   --pin          pins instance k to core k (taskset), PostgreSQL and Redis to the next cores
#   --server PATH  the kovalo-server program (default build/bin/kovalo-server)
# Options after -- go to every instance (e.g. --sheets server/data/sheets.json).
set -euo pipefail

count=2
first=24001
dir=""
pin=0
server="$(cd "$(dirname "$0")/.." && pwd)/build/bin/kovalo-server"
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    -n) count="$2"; shift 2 ;;
    -p) first="$2"; shift 2 ;;
    -d) dir="$2"; shift 2 ;;
    --pin) pin=1; shift ;;
    --server) server="$2"; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "run-instances: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$server" ] || { echo "run-instances: no server program at $server (build it first)" >&2; exit 1; }
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$pgbin" ] || { echo "run-instances: PostgreSQL is not installed (package postgresql)" >&2; exit 1; }
command -v redis-server >/dev/null || { echo "run-instances: Redis is not installed (package redis-server)" >&2; exit 1; }

[ -n "$dir" ] || dir=$(mktemp -d /tmp/kovalo-instances-XXXXXX)
mkdir -p "$dir"
pgport=$((first - 2))
redisport=$((first - 1))
cores=$(nproc)
core() { echo $(( $1 % cores )); }
pinned() { # pinned CORE COMMAND...: the command, on that core with --pin
  local c="$1"; shift
  if [ "$pin" = 1 ]; then taskset -c "$c" "$@"; else "$@"; fi
}
background() { # background CORE LOG COMMAND...: started in the background, its pid kept
  local c="$1" log="$2"; shift 2
  if [ "$pin" = 1 ]; then taskset -c "$c" "$@" >"$log" 2>&1 & else "$@" >"$log" 2>&1 & fi
  pids+=($!)
}

# PostgreSQL refuses to run as root: its programs then run as "nobody".
as_pg=()
if [ "$(id -u)" = 0 ]; then
  as_pg=(runuser -u nobody --)
  chown nobody "$dir"
fi
if [ ! -d "$dir/pg" ]; then
  mkdir -p "$dir/pg"
  [ "$(id -u)" = 0 ] && chown nobody "$dir/pg"
  "${as_pg[@]}" "$pgbin/initdb" -D "$dir/pg" -A trust -U kovalo -E UTF8 --locale=C >"$dir/initdb.log"
fi
pids=()
stop() {
  trap - INT TERM EXIT
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  "${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/pg" -m fast -w stop >/dev/null 2>&1 || true
  echo "stopped; logs and data in $dir"
}
trap stop INT TERM EXIT

pinned "$(core "$count")" "${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/pg" -l "$dir/postgres.log" -w \
  -o "-p $pgport -k $dir/pg -c listen_addresses=127.0.0.1 -c max_connections=$((count * 4 + 20))" start >/dev/null
background "$(core $((count + 1)))" "$dir/redis.log" redis-server --port "$redisport" --bind 127.0.0.1 --save '' \
  --appendonly no --dir "$dir"

database="postgresql://kovalo@127.0.0.1:$pgport/postgres"
for ((k = 0; k < count; k++)); do
  port=$((first + k))
  rm -f "$dir/ports$k"
  background "$(core "$k")" "$dir/server$k.log" "$server" --bind 127.0.0.1 --port "$port" --http-port -1 \
    --database "$database" --redis "127.0.0.1:$redisport" --public-address "127.0.0.1:$port" \
    --port-file "$dir/ports$k" "${extra[@]}"
done
for ((k = 0; k < count; k++)); do
  for _ in $(seq 100); do [ -s "$dir/ports$k" ] && break; sleep 0.1; done
  [ -s "$dir/ports$k" ] || { echo "run-instances: instance $k did not start (see $dir/server$k.log)" >&2; exit 1; }
done
echo "PostgreSQL  $database"
echo "Redis       127.0.0.1:$redisport"
list=""
for ((k = 0; k < count; k++)); do
  where=""
  [ "$pin" = 1 ] && where=", core $(core "$k")"
  echo "instance $k  ws://127.0.0.1:$((first + k))  (log $dir/server$k.log$where)"
  list="$list${list:+,}127.0.0.1:$((first + k))"
done
echo "battle load across them: build/bin/battle_load --servers $list"
echo "Ctrl-C stops everything."
wait "${pids[0]}"
