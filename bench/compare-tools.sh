#!/usr/bin/env bash
# Times zeilomat-cli against the standard tool for the same job on the generated corpus, one
# hyperfine run per job (with `cat` as the floor), prints the ratios and the CLI's peak memory.
#
#   bench/compare-tools.sh [--build DIR] [--work DIR] [--lines N] [--runs N] [--keep]
#
# Targets: the CLI at most 1/2 of the best tool's time (1/4 of GNU `sort -f` in German), peak
# memory at most 4 times the input. Misses are reported; the exit status is 0 unless --strict.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
work=""
lines=1000000
runs=10
sort_runs=3
keep=0
strict=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --strict) strict=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--work DIR] [--lines N] [--runs N] [--keep] [--strict]" >&2; exit 2 ;;
  esac
done

need() { command -v "$1" >/dev/null || { echo "compare-tools: $1 is missing (apt-get install $2)" >&2; exit 2; }; }
need hyperfine hyperfine
need perl perl
[[ -x /usr/bin/time ]] || { echo "compare-tools: /usr/bin/time is missing (apt-get install time)" >&2; exit 2; }

cmake --build "$build" --target zeilomat-cli zeilomat-corpus >/dev/null
cli=$(realpath "$build/bin/zeilomat-cli")
corpus_tool=$(realpath "$build/bin/zeilomat-corpus")

if [[ -z $work ]]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/zeilomat-compare.XXXXXX")
  [[ $keep -eq 1 ]] || trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
cd "$work"
"$corpus_tool" --lines "$lines" corpus.txt
input_bytes=$(stat -c %s corpus.txt)
echo "corpus: $lines lines, $input_bytes bytes in $work"

# GNU sort needs a German locale; make it when we may.
have_locale() { locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '_.-' | grep -qx "$1"; }
make_locale() {  # name in `locale -a` spelling, charmap, locale name
  have_locale "$1" && return 0
  [[ $(id -u) -eq 0 ]] || return 1
  localedef -i de_DE -f "$2" "$3" 2>/dev/null || have_locale "$1"
}
sort_locales=()
make_locale dedeutf8 UTF-8 de_DE.UTF-8 && sort_locales+=(de_DE.UTF-8)
make_locale dedeiso88591 ISO-8859-1 de_DE.ISO-8859-1 && sort_locales+=(de_DE.ISO-8859-1)

# The tools see bytes: a UTF-8 locale would make grep call the cp1252 text binary.
export LC_ALL=C

results=()  # "job|zeilomat ms|best tool|tool ms|ratio|target|same output"

# job NAME TARGET ZEILOMAT-ARGS -- "tool name=tool command" ...
job() {
  local name=$1 target=$2 zargs=$3
  shift 3
  # Each run starts without its output file: truncating the file of the previous run can wait for
  # its writeback, which would time the disk instead of the tool.
  local cmds=(-n zeilomat "$cli $zargs corpus.txt > out.zeilomat" -n cat "cat corpus.txt > out.cat")
  local prepare=(--prepare "rm -f out.zeilomat" --prepare "rm -f out.cat")
  local tools=()
  for job in "$@"; do
    local tname=${job%%=*} tcmd=${job#*=}
    tools+=("$tname")
    cmds+=(-n "$tname" "$tcmd")
    prepare+=(--prepare "rm -f out.tool")
  done
  local n=$runs
  [[ $name == sort* ]] && n=$sort_runs
  echo
  echo "== $name"
  hyperfine --style basic --warmup 1 --runs "$n" "${prepare[@]}" --export-csv "$name.csv" "${cmds[@]}" |
    grep -E '^(Benchmark|  Time)' || true

  local zms best_name="" best_ms="" ms same="-"
  zms=$(awk -F, '$1=="zeilomat" {printf "%.1f", $2*1000}' "$name.csv")
  for t in "${tools[@]}"; do
    ms=$(awk -F, -v n="$t" '$1==n {printf "%.1f", $2*1000}' "$name.csv")
    if [[ -z $best_ms ]] || awk -v a="$ms" -v b="$best_ms" 'BEGIN {exit !(a < b)}'; then
      best_ms=$ms
      best_name=$t
    fi
  done
  # The last tool run left its output in out.tool; identical bytes show that both did the same job.
  if [[ $name != sort* ]]; then
    same=no
    cmp -s out.zeilomat out.tool && same=yes
  fi
  local ratio
  ratio=$(awk -v z="$zms" -v t="$best_ms" 'BEGIN {printf "%.3f", z / t}')
  results+=("$name|$zms|$best_name|$best_ms|$ratio|$target|$same")
}

job insert-start 0.5 "4 -1 XY" "sed=sed 's/^/XY/' corpus.txt > out.tool" "awk=awk '{print \"XY\" \$0}' corpus.txt > out.tool"
job replace-all 0.5 "11 -1 ab -2 X" "sed=sed 's/ab/X/g' corpus.txt > out.tool"
job replace-all-i 0.5 "11 -i -1 ab -2 X" "perl=perl -pe 's/ab/X/gi' corpus.txt > out.tool"
job upper 0.5 "13" "tr=tr a-z A-Z < corpus.txt > out.tool"
job number 0.5 "12 -1 '. '" "nl=nl -ba -nrz -w2 -s'. ' corpus.txt > out.tool"
job delete-containing 0.5 "17 -1 tag" "grep=grep -v -F tag corpus.txt > out.tool"
job delete-before 0.5 "8 -1 :" "cut=cut -d: -f2- corpus.txt > out.tool"
if [[ ${#sort_locales[@]} -gt 0 ]]; then
  sort_tools=()
  for l in "${sort_locales[@]}"; do sort_tools+=("sort-f-$l=LC_ALL=$l sort -f corpus.txt > out.tool"); done
  # zeilomat-cli takes its collation from the environment, like sort.
  cli_plain=$cli
  cli="LC_ALL=${sort_locales[0]} $cli_plain"
  job sort 0.25 "16" "${sort_tools[@]}"
  cli=$cli_plain
else
  echo "no German locale and not root: the sort comparison is skipped" >&2
fi

# Peak memory of the CLI per job, against the input size.
echo
echo "== peak memory of zeilomat-cli (input $input_bytes bytes)"
worst=0
for run in "4 -1 XY" "11 -1 ab -2 X" "11 -i -1 ab -2 X" "13" "12 -1 . " "17 -1 tag" "8 -1 :" "16"; do
  read -r -a argv <<<"$run"
  [[ $run == "12 -1 . " ]] && argv=(12 -1 ". ")
  kb=$(LC_ALL=${sort_locales[0]:-C} /usr/bin/time -v "$cli" "${argv[@]}" corpus.txt 2>&1 >out.zeilomat |
    awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
  r=$(awk -v k="$kb" -v b="$input_bytes" 'BEGIN {printf "%.2f", k * 1024 / b}')
  printf '  %-18s %8s KB  %5s x input\n' "$run" "$kb" "$r"
  awk -v r="$r" -v w="$worst" 'BEGIN {exit !(r > w)}' && worst=$r
done

echo
echo "== summary (times are hyperfine means)"
printf '%-18s %10s  %-24s %10s  %7s  %6s  %-4s  %s\n' job zeilomat "best tool" "tool" ratio target ok "same output"
missed=0
for r in "${results[@]}"; do
  IFS='|' read -r name zms tname tms ratio target same <<<"$r"
  ok=yes
  awk -v r="$ratio" -v t="$target" 'BEGIN {exit !(r > t)}' && { ok=MISS; missed=1; }
  printf '%-18s %8s ms  %-24s %8s ms  %7s  %6s  %-4s  %s\n' "$name" "$zms" "$tname" "$tms" "$ratio" "$target" "$ok" "$same"
done
mem_ok=yes
awk -v r="$worst" 'BEGIN {exit !(r > 4)}' && { mem_ok=MISS; missed=1; }
echo "peak memory: at most ${worst} x input (target 4): $mem_ok"
[[ $strict -eq 1 && $missed -eq 1 ]] && exit 1
exit 0
