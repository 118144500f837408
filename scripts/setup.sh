# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Shared by run.sh, test.sh and fuzz/run.sh: install the Debian packages that are missing, then
# configure and build. ZEILOMAT_SKIP_INSTALL=1 skips the check and the installing (a machine that is
# already set up, or one without root).

# qt6-base-private-dev: the window tests switch accessibility on through Qt's platform layer.
# acl (setfacl) and strace: the tests of what a saved file keeps and of the order of the calls that
# replace it. locales (localedef): the tests of the German reasons make their own German locales.
ZEILOMAT_PACKAGES=(cmake ninja-build g++ pkg-config libicu-dev libgtest-dev libbenchmark-dev qt6-base-dev
                   qt6-base-private-dev libqt6svg6 qt6-translations-l10n clang-format fonts-dejavu-core hyperfine
                   locales appstream desktop-file-utils dpkg-dev file reuse
                   acl strace)

zeilomat_install_missing() {
  [[ ${ZEILOMAT_SKIP_INSTALL:-0} == 1 ]] && return 0
  local missing=()
  for p in "${ZEILOMAT_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

zeilomat_jobs() {
  nproc 2>/dev/null || echo 2
}

# zeilomat_configure_and_build DIR [cmake args...]: configure DIR with Ninja and build everything.
zeilomat_configure_and_build() {
  local dir=$1
  shift
  zeilomat_install_missing
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$(zeilomat_jobs)"
}

# zeilomat_preset_build PRESET: configure and build with the presets of that name in
# CMakePresets.json, which hold the build folder and the cache variables of each variant.
zeilomat_preset_build() {
  local preset=$1
  zeilomat_install_missing
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$(zeilomat_jobs)"
}
