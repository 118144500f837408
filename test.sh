#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test through CTest.
#   ./test.sh             the normal build and suite
#   ./test.sh --sanitize  the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

build_dir=build
cmake_args=()
if [[ "${1:-}" == "--sanitize" ]]; then
  build_dir=build-asan
  cmake_args+=(-DZEILOMAT_SANITIZE=ON -DZEILOMAT_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  shift
fi

zeilomat_configure_and_build "$build_dir" "${cmake_args[@]}"
ctest --test-dir "$build_dir" --output-on-failure -j "$(zeilomat_jobs)" "$@"
