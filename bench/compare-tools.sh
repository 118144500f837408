#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Times zeilomat-cli against the fastest tools for each job on the generated corpus (the standard
# ones, and ripgrep and sd where they are installed), with the input given three ways (file
# argument, redirected file, pipe from cat) and every tool and `cat`, the floor, reading it the same
# way. Then the CLI's peak memory on the corpus and on texts of every shape, and how its time grows
# with ten times the lines.
#
#   bench/compare-tools.sh [--build DIR] [--work DIR] [--lines N] [--big-lines N] [--runs N]
#                          [--big-runs N] [--modes file,redirect,pipe] [--stream-mb N]
#                          [--skip-big] [--skip-shapes] [--skip-utf8] [--keep] [--strict]
#
# Targets, in every mode:
#   time    at most 1/2 of the best tool's time, or at most 1.25 times `cat`; sort at most 1/4 of
#           GNU `sort -f` in de_DE.ISO-8859-1, on the corpus and on the big corpus. The same jobs
#           again (utf8-...) on the corpus converted to UTF-8, every tool in a UTF-8 locale, sort
#           against `sort -f` in de_DE.UTF-8: zeilomat-cli finds the encoding itself.
#   memory  under 64 MiB peak for every job but sort on a stream through a pipe: 16 copies of the
#           corpus (1 GiB at 1M lines) or --stream-mb MiB, and texts of every shape (100 M empty
#           lines, 50 M one-byte lines, a 2 GiB line, a 10 KB insert before 2 M one-byte lines);
#           sort under its input + 24 bytes a line + 64 MiB (peaks are /usr/bin/time's, the
#           process's VmHWM).
#   growth  k = big/lines times the lines (10 by default) cost at most 1.1 k times the time, sort
#           1.1 k log(big)/log(lines) (11 x log(10n)/log(n)).
# Misses are reported; the exit status is 0 unless --strict. The big corpus (10 x --lines unless
# --big-lines) is deleted at the end unless --keep.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
work=""
lines=1000000
big_lines=""
runs=10
big_runs=5
mode_list=file,redirect,pipe
stream_mb=""
skip_big=0
skip_shapes=0
skip_utf8=0
keep=0
strict=0
usage() {
  echo "usage: $0 [--build DIR] [--work DIR] [--lines N] [--big-lines N] [--runs N] [--big-runs N]" >&2
  echo "          [--modes file,redirect,pipe] [--stream-mb N] [--skip-big] [--skip-shapes] [--skip-utf8]" >&2
  echo "          [--keep] [--strict]" >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    --big-lines) big_lines=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --big-runs) big_runs=$2; shift 2 ;;
    --modes) mode_list=$2; shift 2 ;;
    --stream-mb) stream_mb=$2; shift 2 ;;
    --skip-big) skip_big=1; shift ;;
    --skip-shapes) skip_shapes=1; shift ;;
    --skip-utf8) skip_utf8=1; shift ;;
    --keep) keep=1; shift ;;
    --strict) strict=1; shift ;;
    *) usage ;;
  esac
done
[[ -n $big_lines ]] || big_lines=$((lines * 10))
IFS=, read -r -a modes <<<"$mode_list"
for mode in "${modes[@]}"; do
  [[ $mode == file || $mode == redirect || $mode == pipe ]] || usage
done
# GNU sort takes seconds per run (a minute on the big corpus through a pipe) and varies little.
sort_runs=$((runs < 3 ? runs : 3))
big_sort_runs=$((big_runs < 2 ? big_runs : 2))

need() { command -v "$1" >/dev/null || { echo "compare-tools: $1 is missing (apt-get install $2)" >&2; exit 2; }; }
need hyperfine hyperfine
need perl perl
# The newer peers join where they are installed.
peers=()
for tool in rg sd; do
  if command -v "$tool" >/dev/null; then peers+=("$tool"); else echo "compare-tools: $tool is not installed: left out" >&2; fi
done
have_peer() { [[ " ${peers[*]} " == *" $1 "* ]]; }
[[ -x /usr/bin/time ]] || { echo "compare-tools: /usr/bin/time is missing (apt-get install time)" >&2; exit 2; }

cmake --build "$build" --target zeilomat-cli zeilomat-corpus >/dev/null
cli=$(realpath "$build/bin/zeilomat-cli")
corpus_tool=$(realpath "$build/bin/zeilomat-corpus")

made_work=0
if [[ -z $work ]]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/zeilomat-compare.XXXXXX")
  made_work=1
fi
cleanup() {
  [[ $keep -eq 1 ]] && return
  if [[ $made_work -eq 1 ]]; then
    rm -rf "$work"
  else
    rm -f "$work"/big.txt "$work"/out.* "$work"/mem.txt
  fi
}
trap cleanup EXIT
mkdir -p "$work"
cd "$work"

human() {  # 1000000 -> 1M, 20000 -> 20k
  local n=$1
  if ((n % 1000000 == 0)); then echo "$((n / 1000000))M"
  elif ((n % 1000 == 0)); then echo "$((n / 1000))k"
  else echo "$n"; fi
}
mb() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1048576}'; }
le() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a <= b)}'; }
div() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }

"$corpus_tool" --lines "$lines" corpus.txt
input_bytes=$(stat -c %s corpus.txt)
size=$(human "$lines")
big_size=$(human "$big_lines")
echo "corpus: $lines lines, $input_bytes bytes in $work; modes: ${modes[*]}"

# GNU sort needs a German locale: the system's, or one made in the work folder (LOCPATH), which
# leaves the system's locales as they are.
have_locale() { locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '_.-' | grep -qx "$1"; }
locpath=""
make_locale() {  # name in `locale -a` spelling, charmap, locale name
  have_locale "$1" && return 0
  mkdir -p "$work/locales"
  localedef --no-archive -i de_DE -f "$2" "$work/locales/$3" 2>/dev/null || return 1
  locpath="LOCPATH=$work/locales "
}
sort_tools=()
sort_ref=""
utf8_sort_tool=""
if make_locale dedeiso88591 ISO-8859-1 de_DE.ISO-8859-1; then
  sort_tools+=("sort-f-iso88591=${locpath}LC_ALL=de_DE.ISO-8859-1 sort -f @IN@")
  sort_ref=sort-f-iso88591
  cli_locale=de_DE.ISO-8859-1
fi
if make_locale dedeutf8 UTF-8 de_DE.UTF-8; then
  sort_tools+=("sort-f-utf8=${locpath}LC_ALL=de_DE.UTF-8 sort -f @IN@")
  utf8_sort_tool="sort-f-utf8=${locpath}LC_ALL=de_DE.UTF-8 sort -f @IN@"
  # zeilomat-cli takes its collation from the environment, like sort.
  cli_locale=de_DE.UTF-8
  if [[ -z $sort_ref ]]; then
    sort_ref=sort-f-utf8
    echo "no de_DE.ISO-8859-1 locale: sort is held against sort -f in de_DE.UTF-8" >&2
  fi
fi
[[ -n $sort_ref ]] || echo "no German locale and not root: the sort comparison is skipped" >&2

# The tools see bytes: a UTF-8 locale would make grep call the cp1252 text binary.
export LC_ALL=C

# The job table. In a command, @IN@ is the input as the mode gives it and @STDIN@ the same for a
# tool that reads only its standard input (tr): in the file mode it reads the file redirected.
# sd edits a file argument in place unless it previews (-p), which writes the result instead.
each_job() {  # CALLBACK: called as CALLBACK NAME ZEILOMAT-ARGS NAME=TOOL-COMMAND...
  local rg=() sd=() rgi=() sdi=() rgv=() rgk=()
  if have_peer rg; then
    rg=("rg=rg --no-config --passthru -F -r X ab @IN@")
    rgi=("rg=rg --no-config --passthru -i -F -r X ab @IN@")
    rgv=("rg=rg --no-config -v -F tag @IN@")
    rgk=("rg=rg --no-config -F tag @IN@")
  fi
  if have_peer sd; then
    sd=("sd=sd -p -s ab X @IN@")
    sdi=("sd=sd -p -f i -s ab X @IN@")
  fi
  "$1" insert-start "4 -1 XY" "sed=sed 's/^/XY/' @IN@" "awk=awk '{print \"XY\" \$0}' @IN@"
  "$1" replace-all "11 -1 ab -2 X" "sed=sed 's/ab/X/g' @IN@" "${rg[@]}" "${sd[@]}"
  "$1" replace-all-i "11 -i -1 ab -2 X" "perl=perl -pe 's/ab/X/gi' @IN@" "${rgi[@]}" "${sdi[@]}"
  "$1" upper "13" "tr=tr a-z A-Z @STDIN@"
  "$1" number "12 -1 '. '" "nl=nl -ba -nrz -w2 -s'. ' @IN@"
  "$1" delete-containing "17 -1 tag" "grep=grep -v -F tag @IN@" "${rgv[@]}"
  "$1" keep-containing "18 -1 tag" "grep=grep -F tag @IN@" "${rgk[@]}"
  "$1" delete-before "8 -1 :" "cut=cut -d: -f2- @IN@"
  [[ -z $sort_ref ]] || "$1" sort "16" "${sort_tools[@]}"
}

in_mode() {  # MODE FILE COMMAND: the command reading FILE the way MODE says
  local arg stdin pre="" cmd=$3
  case $1 in
    file) arg=$2; stdin="< $2" ;;
    redirect) arg="< $2"; stdin="< $2" ;;
    pipe) arg=""; stdin=""; pre="cat $2 | " ;;
  esac
  cmd=${cmd//@IN@/$arg}
  echo "$pre${cmd//@STDIN@/$stdin}"
}

zeilomat_cmd() {  # NAME ZEILOMAT-ARGS
  if [[ $1 == sort ]]; then echo "LC_ALL=$cli_locale $cli $2 @IN@"; else echo "$cli $2 @IN@"; fi
}

# hyperfine over NAME=COMMAND pairs; each command writes out.NAME, which is removed before every
# run: truncating the file of the previous run can wait for its writeback, which would time the
# disk instead of the tool. The outputs of the last runs stay for comparison.
time_cmds() {  # CSV RUNS WARMUP NAME=COMMAND...
  local csv=$1 n=$2 warmup=$3 c
  shift 3
  local args=() prepare=()
  for c in "$@"; do
    args+=(-n "${c%%=*}" "${c#*=} > out.${c%%=*}")
    prepare+=(--prepare "rm -f out.${c%%=*}")
  done
  if ! hyperfine --style basic --warmup "$warmup" --runs "$n" "${prepare[@]}" --export-csv "$csv" "${args[@]}" \
      >hyperfine.log 2>&1; then
    tail -n 5 hyperfine.log | sed 's/^/  /'
    return 1
  fi
  grep -E '^(Benchmark|  Time)' hyperfine.log || true
}
mean_ms() { awk -F, -v n="$2" '$1==n {printf "%.1f", $2*1000}' "$1"; }

missed=0
results=()     # job|mode|zeilomat ms|tool|tool ms|ratio|target|cat ms|ratio to cat|met|same output
sort_extra=()  # mode|tool|tool ms|ratio, the sort tools that are not the target's
growth=()      # job|mode|ms small|ms big|factor|bound|met|cat factor
declare -A zeilomat_ms=() cat_ms=() output_sum=()

record() {  # JOB MODE ZMS TOOL TOOL-MS TARGET CAT-MS SAME
  local ratio cat_ratio met=yes
  ratio=$(div "$3" "$5")
  cat_ratio=$(div "$3" "$7")
  le "$ratio" "$6" || le "$cat_ratio" 1.25 || { met=MISS; missed=1; }
  results+=("$1|$2|$3|$4|$5|$ratio|$6|$7|$cat_ratio|$met|$8")
}

failed() {  # JOB MODE
  results+=("$1|$2|-|-|-|-|-|-|-|MISS|run failed")
  missed=1
}

# The corpus the jobs read, and the label of the pass ("" for the code page corpus, "utf8-").
corpus=corpus.txt
pass=""
compare_job() {
  local name=$1 zargs=$2
  shift 2
  local n=$runs target=0.5 label="$pass$name"
  [[ $name == sort ]] && { n=$sort_runs; target=0.25; }
  local mode t cmds
  for mode in "${modes[@]}"; do
    echo
    echo "== $label, $size lines, $mode"
    cmds=("zeilomat=$(in_mode "$mode" "$corpus" "$(zeilomat_cmd "$name" "$zargs")")"
          "cat=$(in_mode "$mode" "$corpus" "cat @IN@")")
    for t in "$@"; do cmds+=("${t%%=*}=$(in_mode "$mode" "$corpus" "${t#*=}")"); done
    time_cmds "$label-$mode.csv" "$n" 1 "${cmds[@]}" || { failed "$label" "$mode"; continue; }

    local zms cms best="" best_ms="" ms same="-"
    zms=$(mean_ms "$label-$mode.csv" zeilomat)
    cms=$(mean_ms "$label-$mode.csv" cat)
    for t in "$@"; do
      t=${t%%=*}
      ms=$(mean_ms "$label-$mode.csv" "$t")
      if [[ $name == sort ]]; then
        [[ $t == "$sort_ref" ]] && { best=$t; best_ms=$ms; }
      elif [[ -z $best_ms ]] || ! le "$best_ms" "$ms"; then
        best=$t
        best_ms=$ms
      fi
    done
    if [[ $name == sort ]]; then
      for t in "$@"; do
        t=${t%%=*}
        [[ $t == "$sort_ref" ]] && continue
        ms=$(mean_ms "$label-$mode.csv" "$t")
        sort_extra+=("$mode|$t|$ms|$(div "$zms" "$ms")")
      done
    else
      # GNU sort -f orders equal keys differently, so only the other jobs compare bytes.
      same=no
      cmp -s out.zeilomat "out.$best" && same=yes
    fi
    record "$label" "$mode" "$zms" "$best" "$best_ms" "$target" "$cms" "$same"
    zeilomat_ms["$label/$mode"]=$zms
    cat_ms["$label/$mode"]=$cms
    output_sum["$size/$label/$mode"]=$(cksum <out.zeilomat)
  done
}

# On the big corpus only the CLI and cat run (and the target's sort): enough for the growth, and
# the tools would take most of the time.
big_job() {
  local name=$1 zargs=$2
  shift 2
  local mode t cmds
  for mode in "${modes[@]}"; do
    echo
    echo "== $name, $big_size lines, $mode"
    cmds=("zeilomat=$(in_mode "$mode" big.txt "$(zeilomat_cmd "$name" "$zargs")")"
          "cat=$(in_mode "$mode" big.txt "cat @IN@")")
    local ok=1
    time_cmds "big-$name-$mode.csv" "$big_runs" 1 "${cmds[@]}" || ok=0
    if [[ $ok -eq 1 && $name == sort ]]; then
      for t in "$@"; do
        [[ ${t%%=*} == "$sort_ref" ]] || continue
        time_cmds "big-$name-$mode-tool.csv" "$big_sort_runs" 0 "$sort_ref=$(in_mode "$mode" big.txt "${t#*=}")" ||
          ok=0
      done
    fi
    if [[ $ok -eq 0 ]]; then
      [[ $name == sort ]] && failed "sort/$big_size" "$mode"
      growth+=("$name|$mode|-|-|-|-|MISS|-")
      missed=1
      continue
    fi
    local zms cms small factor cat_factor bound met=yes
    zms=$(mean_ms "big-$name-$mode.csv" zeilomat)
    cms=$(mean_ms "big-$name-$mode.csv" cat)
    [[ $name == sort ]] &&
      record "sort/$big_size" "$mode" "$zms" "$sort_ref" "$(mean_ms "big-$name-$mode-tool.csv" "$sort_ref")" 0.25 "$cms" -
    output_sum["$big_size/$name/$mode"]=$(cksum <out.zeilomat)
    small=${zeilomat_ms["$name/$mode"]:-}
    if [[ -z $small ]]; then
      growth+=("$name|$mode|-|$zms|-|-|MISS|-")
      missed=1
      continue
    fi
    factor=$(div "$zms" "$small")
    cat_factor=$(div "$cms" "${cat_ms["$name/$mode"]}")
    if [[ $name == sort ]]; then
      bound=$(awk -v k="$big_lines" -v n="$lines" 'BEGIN {printf "%.2f", 1.1 * k / n * log(k) / log(n)}')
    else
      bound=$(awk -v k="$big_lines" -v n="$lines" 'BEGIN {printf "%.2f", 1.1 * k / n}')
    fi
    le "$factor" "$bound" || { met=MISS; missed=1; }
    growth+=("$name|$mode|$small|$zms|$factor|$bound|$met|$cat_factor")
  done
}

each_job compare_job

# The same jobs on the corpus in UTF-8, every tool in a UTF-8 locale (sed, grep, awk and tr then
# read characters), the sort against GNU sort -f in de_DE.UTF-8.
if [[ $skip_utf8 -eq 0 ]]; then
  if ! iconv -f CP1252 -t UTF-8 corpus.txt >corpus-utf8.txt; then
    echo "compare-tools: the corpus cannot be converted to UTF-8 (iconv): the UTF-8 jobs are skipped" >&2
  else
    echo
    echo "corpus in UTF-8: $(stat -c %s corpus-utf8.txt) bytes"
    saved_tools=("${sort_tools[@]}")
    saved_ref=$sort_ref
    saved_locale=$cli_locale
    sort_tools=()
    sort_ref=""
    if [[ -n $utf8_sort_tool ]]; then
      sort_tools=("$utf8_sort_tool")
      sort_ref=sort-f-utf8
      cli_locale=de_DE.UTF-8
    fi
    corpus=corpus-utf8.txt
    pass=utf8-
    LC_ALL=C.UTF-8 each_job compare_job
    corpus=corpus.txt
    pass=""
    sort_tools=("${saved_tools[@]}")
    sort_ref=$saved_ref
    cli_locale=$saved_locale
  fi
fi

if [[ $skip_big -eq 0 ]]; then
  echo
  "$corpus_tool" --lines "$big_lines" big.txt
  big_bytes=$(stat -c %s big.txt)
  echo "big corpus: $big_lines lines, $big_bytes bytes"
  each_job big_job
fi

# Peak memory, from /usr/bin/time -v; its exit status line tells a failed run from a small one.
memory=()  # job|mode|input bytes|peak KiB|limit bytes or "-"|met
peak() {  # JOB MODE INPUT-BYTES LIMIT-BYTES COMMAND
  local kb status met
  rm -f mem.txt
  sh -c "$5" || true
  touch mem.txt
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' mem.txt)
  status=$(awk -F': ' '/Exit status/ {print $2}' mem.txt)
  if [[ $status != 0 || -z $kb ]]; then
    met=MISS
    missed=1
    kb="failed"
  elif [[ $4 == - ]]; then
    met=info
  else
    met=yes
    le "$((kb * 1024))" "$4" || { met=MISS; missed=1; }
  fi
  memory+=("$1|$2|$3|$kb|$4|$met")
  printf '  %-18s %-14s %8s MiB input %10s KiB\n' "$1" "$2" "$(mb "$3")" "$kb"
}

echo
echo "== peak memory of zeilomat-cli"
repeats=16
[[ -z $stream_mb ]] || repeats=$(((stream_mb * 1048576 + input_bytes - 1) / input_bytes))
stream_bytes=$((repeats * input_bytes))
stream="for i in \$(seq $repeats); do cat corpus.txt; done"
stream_limit=$((64 * 1048576))
mem_job() {
  local name=$1 zargs=$2 bytes mode file
  if [[ $name != sort ]]; then
    peak "$name" pipe "$stream_bytes" "$stream_limit" \
      "$stream | /usr/bin/time -v -o mem.txt $cli $zargs > /dev/null"
    # Also with the input on disk: shown, not judged.
    if [[ $skip_big -eq 0 ]]; then file=big.txt; else file=corpus.txt; fi
    bytes=$(stat -c %s "$file")
    for mode in "${modes[@]}"; do
      [[ $mode == pipe ]] && continue
      peak "$name" "$mode" "$bytes" - \
        "$(in_mode "$mode" "$file" "/usr/bin/time -v -o mem.txt $cli $zargs @IN@") > /dev/null"
    done
    return
  fi
  for file in corpus.txt big.txt; do
    [[ -f $file ]] || continue
    bytes=$(stat -c %s "$file")
    local file_lines=$lines
    [[ $file == big.txt ]] && file_lines=$big_lines
    for mode in "${modes[@]}"; do
      peak sort "$mode" "$bytes" "$((bytes + 24 * file_lines + 64 * 1048576))" \
        "$(in_mode "$mode" "$file" "LC_ALL=$cli_locale /usr/bin/time -v -o mem.txt $cli $zargs @IN@") > /dev/null"
    done
  done
}
each_job mem_job
# The output file written as the input streams in.
peak upper "pipe, -o FILE" "$stream_bytes" "$stream_limit" \
  "$stream | /usr/bin/time -v -o mem.txt $cli 13 -o out.stream"
rm -f out.stream

# Texts of every shape through a pipe, made as they are read: lines of no length or of one byte,
# one line of 2 GiB, and an output far larger than the input.
if [[ $skip_shapes -eq 0 ]]; then
  echo
  echo "== peak memory on texts of every shape, through a pipe"
  shapes=("empty-100M#head -c 100000000 /dev/zero | tr '\\0' '\\n'#100000000#100000000"
          "1-byte-50M#yes x | head -n 50000000#100000000#50000000"
          "line-2GiB#head -c 2147483648 /dev/zero | tr '\\0' a#2147483648#1")
  for shape in "${shapes[@]}"; do
    IFS='#' read -r shape_name gen bytes shape_lines <<<"$shape"
    for job in "upper|13" "number|12 -1 '. '" "keep-containing|18 -1 x" "replace-grows|11 -1 x -2 yyyy"; do
      peak "${job%%|*}" "$shape_name" "$bytes" "$stream_limit" "$gen | /usr/bin/time -v -o mem.txt $cli ${job#*|} > /dev/null"
    done
    [[ $shape_name == line-2GiB ]] && continue
    peak sort "$shape_name" "$bytes" "$((bytes + 24 * shape_lines + 64 * 1048576))" \
      "$gen | LC_ALL=$cli_locale /usr/bin/time -v -o mem.txt $cli 16 > /dev/null"
  done
  insert=$(head -c 10000 /dev/zero | tr '\0' y)
  peak insert-10KB "1-byte-2M" 4000000 "$stream_limit" \
    "yes x | head -n 2000000 | /usr/bin/time -v -o mem.txt $cli 4 -1 $insert > /dev/null"
fi

echo
echo "== summary (times are hyperfine means; target: ratio <= target or ratio to cat <= 1.25)"
row='%-22s %-8s %10s  %-16s %10s  %6s %6s  %9s  %6s  %-4s  %s\n'
# shellcheck disable=SC2059
printf "$row" job mode "zeilomat ms" "best tool" "tool ms" ratio target "cat ms" "/cat" met "same output"
for r in "${results[@]}"; do
  IFS='|' read -r name mode zms tool tms ratio target cms cat_ratio met same <<<"$r"
  # shellcheck disable=SC2059
  printf "$row" "$name" "$mode" "$zms" "$tool" "$tms" "$ratio" "$target" "$cms" "$cat_ratio" "$met" "$same"
done
for r in "${sort_extra[@]}"; do
  IFS='|' read -r mode tool tms ratio <<<"$r"
  printf '  sort, %s: %s %s ms, ratio %s (not judged)\n' "$mode" "$tool" "$tms" "$ratio"
done

# The CLI must write the same bytes whichever way it reads them.
agree=yes
for key in "${!output_sum[@]}"; do
  IFS=/ read -r s name mode <<<"$key"
  first=${output_sum["$s/$name/${modes[0]}"]:-}
  if [[ -n $first && ${output_sum[$key]} != "$first" ]]; then
    echo "  MISS: $name on $s lines writes other bytes in the $mode mode than in the ${modes[0]} mode"
    agree=MISS
    missed=1
  fi
done
echo "output the same in every mode: $agree"

echo
echo "== peak memory (limit: 64 MiB on the stream and the shapes; sort: input + 24 bytes a line + 64 MiB)"
echo "   file and redirect are shown, not judged: pages of a mapped input count as resident"
mrow='%-18s %-14s %10s  %10s  %10s  %s\n'
# shellcheck disable=SC2059
printf "$mrow" job mode "input MiB" "peak MiB" "limit MiB" met
for r in "${memory[@]}"; do
  IFS='|' read -r name mode bytes kb limit met <<<"$r"
  [[ $kb == failed ]] || kb=$(mb "$((kb * 1024))")
  [[ $limit == - ]] || limit=$(mb "$limit")
  # shellcheck disable=SC2059
  printf "$mrow" "$name" "$mode" "$(mb "$bytes")" "$kb" "$limit" "$met"
done

if [[ ${#growth[@]} -gt 0 ]]; then
  echo
  echo "== growth from $size to $big_size lines (bound 1.1 x lines factor; sort times log(big)/log(lines);"
  echo "   cat's own factor for reference, not judged)"
  grow='%-18s %-8s %12s  %12s  %7s  %6s  %-4s  %s\n'
  # shellcheck disable=SC2059
  printf "$grow" job mode "$size ms" "$big_size ms" factor bound met "cat factor"
  for r in "${growth[@]}"; do
    IFS='|' read -r name mode small big factor bound met cat_factor <<<"$r"
    # shellcheck disable=SC2059
    printf "$grow" "$name" "$mode" "$small" "$big" "$factor" "$bound" "$met" "$cat_factor"
  done
fi

echo
if [[ $missed -eq 1 ]]; then echo "some targets missed"; else echo "all targets met"; fi
[[ $strict -eq 1 && $missed -eq 1 ]] && exit 1
exit 0
