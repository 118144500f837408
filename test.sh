#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Installs what is missing, builds and runs every test through CTest, with the presets of
# CMakePresets.json (the build folder, the cache variables and the test environment are there).
#   ./test.sh             the normal build and suite (preset default, build/)
#   ./test.sh --sanitize  the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer
#                         (preset sanitize, build-asan/)
#   ./test.sh --portable  the engine, CLI and text store tests without the x86 fast paths, as
#                         other processors run them (preset portable, build-portable/)
# Further arguments go to ctest, e.g. ./test.sh -R Cp1252.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

preset=default
case "${1:-}" in
  --sanitize) preset=sanitize; shift ;;
  --portable) preset=portable; shift ;;
esac

zeilomat_preset_build "$preset"
ctest --preset "$preset" -j "$(zeilomat_jobs)" "$@"
