#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# The UTF-8 sort against GNU `sort -f` in de_DE.UTF-8, on the corpus converted to UTF-8: the
# engine's sort (engine_bench, in the process, code page and UTF-8 side by side) and zeilomat-cli
# SortLines as a whole process, each beside `sort -f` on the same file.
#
#   bench/compare-utf8.sh [--build DIR] [--work DIR] [--lines N] [--runs N] [--keep]
#
# Targets: the engine's UTF-8 sort at most 2.5 times its code page sort and at most 1/4 of
# `sort -f`; zeilomat-cli's at most 1/4 of `sort -f`. Misses are reported; the exit status is 0
# unless --strict. Without a de_DE.UTF-8 locale one is made in the work folder (LOCPATH), which
# leaves the system's locales as they are.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
work=""
lines=1000000
runs=5
keep=0
strict=0
usage() {
  echo "usage: $0 [--build DIR] [--work DIR] [--lines N] [--runs N] [--keep] [--strict]" >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --strict) strict=1; shift ;;
    *) usage ;;
  esac
done

for tool in hyperfine iconv localedef; do
  command -v "$tool" >/dev/null || { echo "compare-utf8: $tool is missing" >&2; exit 2; }
done
cmake --build "$build" --target zeilomat-cli zeilomat-corpus engine_bench >/dev/null
cli=$(realpath "$build/bin/zeilomat-cli")
corpus_tool=$(realpath "$build/bin/zeilomat-corpus")
engine_bench=$(realpath "$build/bin/engine_bench")

made_work=0
if [[ -z $work ]]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/zeilomat-utf8.XXXXXX")
  made_work=1
fi
cleanup() {
  [[ $keep -eq 1 ]] && return
  if [[ $made_work -eq 1 ]]; then rm -rf "$work"; else rm -f "$work"/corpus.txt "$work"/corpus-utf8.txt; fi
}
trap cleanup EXIT
mkdir -p "$work"
cd "$work"

"$corpus_tool" --lines "$lines" corpus.txt
iconv -f CP1252 -t UTF-8 corpus.txt >corpus-utf8.txt
echo "corpus: $lines lines, $(stat -c %s corpus-utf8.txt) bytes in UTF-8, in $work"

# The tools under test run in German; the script itself stays in C (awk's decimal point).
german="env LC_ALL=de_DE.UTF-8"
if ! locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '_.-' | grep -qx dedeutf8; then
  mkdir -p locales
  localedef --no-archive -i de_DE -f UTF-8 locales/de_DE.UTF-8 2>/dev/null ||
    { echo "compare-utf8: no de_DE.UTF-8 locale and localedef could not make one" >&2; exit 2; }
  german="env LOCPATH=$work/locales LC_ALL=de_DE.UTF-8"
fi
export LC_ALL=C

div() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
le() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a <= b)}'; }
misses=0
verdict() {  # NAME RATIO LIMIT
  if le "$2" "$3"; then
    printf '  %-34s %7s (target <= %s) met\n' "$1" "$2" "$3"
  else
    printf '  %-34s %7s (target <= %s) MISSED\n' "$1" "$2" "$3"
    misses=$((misses + 1))
  fi
}

# Medians in seconds. The check that sort -f really sorts in German: it puts "Äpfel" before "Birne".
[[ $(printf 'Birne\n\xc3\x84pfel\n' | $german sort -f | head -1) == $'\xc3\x84pfel' ]] ||
  { echo "compare-utf8: sort -f does not collate in de_DE.UTF-8" >&2; exit 2; }
hyperfine --runs "$runs" --warmup 1 --export-json times.json \
  -n sort-f "$german sort -f corpus-utf8.txt >/dev/null" \
  -n cli-utf8 "$german '$cli' 16 --encoding utf-8 corpus-utf8.txt >/dev/null" \
  -n cli-cp1252 "$german '$cli' 16 --encoding cp1252 corpus.txt >/dev/null" >/dev/null
median() { jq -r --arg n "$1" '.results[] | select(.command == $n) | .median' times.json; }
sort_f=$(median sort-f)
cli_utf8=$(median cli-utf8)
cli_cp=$(median cli-cp1252)

# The engine's sort in the process, on the same corpus: real time in milliseconds.
"$engine_bench" --corpus_lines="$lines" --benchmark_filter='^Transform/16_SortLines/(de_DE|utf8_de_DE)/' \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_format=json >engine.json
engine_ms() {
  jq -r --arg n "Transform/16_SortLines/$1/real_time_median" '.benchmarks[] | select(.name == $n) | .real_time' engine.json
}
engine_cp=$(engine_ms de_DE)
engine_utf8=$(engine_ms utf8_de_DE)

printf '\n%-36s %10s\n' "median" "seconds"
printf '  %-34s %10.3f\n' "sort -f (de_DE.UTF-8)" "$sort_f" "zeilomat-cli 16, UTF-8" "$cli_utf8" \
  "zeilomat-cli 16, code page" "$cli_cp" "engine sort, UTF-8" "$(div "$engine_utf8" 1000)" \
  "engine sort, code page" "$(div "$engine_cp" 1000)"
echo
verdict "engine UTF-8 / engine code page" "$(div "$engine_utf8" "$engine_cp")" 2.5
verdict "engine UTF-8 / sort -f" "$(div "$engine_utf8" "$(awk -v s="$sort_f" 'BEGIN {print s * 1000}')")" 0.25
verdict "zeilomat-cli UTF-8 / sort -f" "$(div "$cli_utf8" "$sort_f")" 0.25
[[ $misses -eq 0 || $strict -eq 0 ]]
