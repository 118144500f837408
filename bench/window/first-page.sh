#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Times "start with FILE until the first page is painted" for the window and for other editors on
# a real X server (Xvfb with openbox), interleaved round by round, with each one's peak memory.
#
#   bench/window/first-page.sh [--build DIR] [--lines N] [--rounds N] [--display :N] [EDITOR...]
#
# EDITOR is a command taking the file as its last argument (default: zeilomat, and kwrite when it
# is installed). A program counts as done once its window is mapped and it has used no CPU for a
# second: the time is that of its last CPU tick before the quiet second, so background work after
# the first page (highlighting, indexing) counts too. Peak memory is the process's VmHWM then.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../../build"
lines=1000000
rounds=3
display=:94
editors=()
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    *) editors+=("$1"); shift ;;
  esac
done
if ((${#editors[@]} == 0)); then
  editors=("$build/bin/zeilomat")
  command -v kwrite >/dev/null && editors+=(kwrite)
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=$display
if ! xdpyinfo >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 1600x1000x24 >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
fi
unset QT_QPA_PLATFORM

file="$work/corpus-$lines.txt"
"$build/bin/zeilomat-corpus" --lines "$lines" "$file"
printf 'corpus: %s lines, %s bytes\n' "$lines" "$(stat -c %s "$file")"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }
now() { date +%s.%N; }

# Prints "seconds peak_MiB" for one start of the command with the file.
measure() {
  local start pid last_tick last_change tick t mapped=0
  start=$(now)
  "$@" "$file" >"$work/app.log" 2>&1 &
  pid=$!
  last_tick=$(ticks "$pid")
  last_change=$start
  while :; do
    sleep 0.02
    t=$(now)
    tick=$(ticks "$pid")
    if [[ $tick == -1 ]]; then echo "exited early" >&2; return 1; fi
    if ((mapped == 0)) && xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then mapped=1; fi
    if [[ $tick != "$last_tick" ]]; then
      last_tick=$tick
      last_change=$t
    elif ((mapped)) && awk -v a="$t" -v b="$last_change" 'BEGIN { exit !(a - b >= 1) }'; then
      break
    fi
    if awk -v a="$t" -v b="$start" 'BEGIN { exit !(a - b >= 300) }'; then echo "no quiet after 300 s" >&2; break; fi
  done
  local hwm
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v a="$last_change" -v b="$start" -v m="$hwm" 'BEGIN { printf "%.3f %.0f\n", a - b, m / 1024 }'
}

for round in $(seq "$rounds"); do
  for editor in "${editors[@]}"; do
    # shellcheck disable=SC2086
    result=$(measure $editor) || result="failed"
    printf 'round %s  %-40s %s\n' "$round" "$(basename "${editor%% *}")" "$result"
  done
done
