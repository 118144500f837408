#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Installs what is missing, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
zeilomat_configure_and_build build
if [[ -x build/bin/zeilomat ]]; then
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "Zeilomat needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
    echo "The command-line front end works without one: build/bin/zeilomat-cli --help" >&2
    exit 1
  fi
  exec build/bin/zeilomat "$@"
fi
exec build/bin/zeilomat-cli --help
