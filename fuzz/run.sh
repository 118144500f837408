#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Builds the libFuzzer targets (preset fuzz: clang, separate build dir) and runs each for a while.
#   fuzz/run.sh [--parallel] [seconds] [target...]
#     seconds     per target; else $ZEILOMAT_FUZZ_SECONDS; else 60. `fuzz/run.sh 5` is the smoke run.
#     target      any of fuzz_transform fuzz_parseint fuzz_textformat fuzz_cp1252 fuzz_parts fuzz_textstore fuzz_editcore (default: all)
#     --parallel  all targets at once, one process each (default: one after another)
# A target stops at its first finding; the input is saved as fuzz/findings/<target>-crash-<sha1>
# (or leak-/timeout-/oom-). Working corpora grow in fuzz/work/<target>/, logs in fuzz/work/<target>.log.
# Exit status 1 when any target found something, 0 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

all_targets=(fuzz_transform fuzz_parseint fuzz_textformat fuzz_cp1252 fuzz_parts fuzz_textstore fuzz_editcore fuzz_utf8)
parallel=0
seconds=${ZEILOMAT_FUZZ_SECONDS:-60}
targets=()
for arg in "$@"; do
  case $arg in
    --parallel) parallel=1 ;;
    ''|*[!0-9]*) targets+=("$arg") ;;
    *) seconds=$arg ;;
  esac
done
[[ ${#targets[@]} -eq 0 ]] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "unknown target: $t" >&2; exit 2; }
done

# The preset fuzz holds the configuration (clang++, ZEILOMAT_FUZZ=ON, no window, bench or tests);
# ZEILOMAT_FUZZ_BUILD_DIR puts its build elsewhere than build-fuzz/.
build_dir=${ZEILOMAT_FUZZ_BUILD_DIR:-build-fuzz}
zeilomat_install_missing clang libclang-rt-14-dev
cmake --preset fuzz -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "$(zeilomat_jobs)" --target "${targets[@]}"

# Longer inputs only where the property needs them (lines beyond the 4096-byte cut).
max_len() {
  case $1 in
    fuzz_parseint) echo 64 ;;
    fuzz_textformat) echo 16384 ;;
    fuzz_parts) echo 4096 ;;  # its long lines come from a run of one byte that the input asks for
    *) echo 4096 ;;
  esac
}

mkdir -p fuzz/findings fuzz/work
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local t=$1 start=$SECONDS rc=0
  mkdir -p "fuzz/work/$t"
  "$build_dir/bin/$t" "fuzz/work/$t" "fuzz/corpus/$t" \
    -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="fuzz/findings/$t-" >"fuzz/work/$t.log" 2>&1 || rc=$?
  echo $((SECONDS - start)) >"fuzz/work/$t.seconds"
  return $rc
}

declare -A status
if [[ $parallel -eq 1 ]]; then
  declare -A pids
  for t in "${targets[@]}"; do
    run_one "$t" &
    pids[$t]=$!
  done
  for t in "${targets[@]}"; do
    if wait "${pids[$t]}"; then status[$t]=0; else status[$t]=$?; fi
  done
else
  for t in "${targets[@]}"; do
    echo "== $t, ${seconds}s"
    if run_one "$t"; then status[$t]=0; else status[$t]=$?; fi
  done
fi

failed=0
clean=0
printf '%-16s %12s %8s %8s  %s\n' target execs seconds corpus result
for t in "${targets[@]}"; do
  log=fuzz/work/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)
  took=$(cat "fuzz/work/$t.seconds")
  corpus=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' "$log" | tail -1)
  if [[ ${status[$t]} -eq 0 ]]; then
    result=clean
  elif grep -q "run interrupted" "$log"; then
    failed=1
    result="interrupted, see $log"
  else
    failed=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    result="FINDING (exit ${status[$t]}) ${artifact:-no input saved}, see $log"
  fi
  printf '%-16s %12s %8s %8s  %s\n' "$t" "${execs:-?}" "$took" "${corpus:-?}" "$result"
  [[ $result == clean ]] && clean=$((clean + 1))
done
echo "fuzz: $clean passed, $((${#targets[@]} - clean)) failed"
exit $failed
