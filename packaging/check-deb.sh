#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
# SPDX-License-Identifier: MIT

# Makes the Debian package afresh in a temporary folder, unpacks it and runs the command-line program
# from there: catches files missing from the package, lost run-time dependencies and a wrong prefix.
#   check-deb.sh CPACK CPACK_CONFIG VERSION WITH_UI(0|1) [APPSTREAM_ID]
set -euo pipefail
cpack=$1 config=$2 version=$3 with_ui=$4 appstream_id=${5:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! timeout 90 "$cpack" -G DEB --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB failed"
fi
debs=("$work"/out/zeilomat_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one zeilomat_*.deb, found: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == zeilomat ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', expected $version"
# Without dpkg-shlibdeps CPack silently drops the library dependencies.
depends=$(field Depends)
required=(libc6 libstdc++6 libicu)
((with_ui)) && required+=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6)
for dep in "${required[@]}"; do
  [[ ", $depends" == *", $dep"* ]] || fail "Depends lacks $dep: $depends"
done

if ((with_ui)); then
  recommends=$(field Recommends)
  for rec in qt6-translations-l10n fonts-noto-cjk fonts-noto-color-emoji; do
    [[ ", $recommends," == *", $rec,"* ]] || fail "Recommends lacks $rec: $recommends"
  done
fi

root=$work/root
dpkg -x "$deb" "$root"
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[[ -z $outside ]] || fail "package installs outside /usr: $outside"
files=(usr/bin/zeilomat-cli usr/share/man/man1/zeilomat-cli.1.gz
       usr/share/doc/zeilomat/copyright usr/share/doc/zeilomat/changelog.gz)
if ((with_ui)); then
  files+=(usr/bin/zeilomat usr/share/man/man1/zeilomat.1.gz usr/share/applications/zeilomat.desktop
          usr/share/icons/hicolor/scalable/apps/zeilomat.svg "usr/share/metainfo/$appstream_id.metainfo.xml")
fi
for f in "${files[@]}"; do
  [[ -f $root/$f ]] || fail "package lacks /$f"
done
for gz in "$root"/usr/share/man/man1/*.gz "$root/usr/share/doc/zeilomat/changelog.gz"; do
  gzip -t "$gz" || fail "broken gzip file ${gz#"$root"}"
done
head=$(zcat "$root/usr/share/doc/zeilomat/changelog.gz" | head -n 1)
[[ $head == "zeilomat ($version) "* ]] || fail "changelog's first entry is not $version: $head"
for page in "$root"/usr/share/man/man1/*.gz; do
  zcat "$page" | grep -q "^\.TH .* \"Zeilomat $version\"" || fail "${page#"$root"} does not name version $version"
done
if ((with_ui)); then
  grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$appstream_id.metainfo.xml" ||
    fail "metainfo has no release entry for $version"
  grep -q "<project_license>MIT</project_license>" "$root/usr/share/metainfo/$appstream_id.metainfo.xml" ||
    fail "metainfo does not name MIT, the licence in LICENSE"
fi

# The copyright file must say in Debian's machine-readable form what LICENSE says.
copyright=$root/usr/share/doc/zeilomat/copyright
licence=$(dirname "$0")/../LICENSE
[[ $(head -n 1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "copyright is not in the machine-readable format: $(head -n 1 "$copyright")"
awk -v RS= '/(^|\n)Files: \*\n/ && /\nLicense: MIT(\n|$)/ {found = 1} END {exit !found}' "$copyright" ||
  fail "copyright has no 'Files: *' paragraph under License: MIT"
# [[:blank:]]: a blank right after the word would make reuse take this line for a copyright notice.
holder=$(sed -n 's/^Copyright[[:blank:]](c) //p' "$licence")
[[ -n $holder ]] && grep -qxF "Copyright: $holder" "$copyright" ||
  fail "copyright does not name '$holder' as LICENSE does"
# The last paragraph is the licence itself: its text, blank lines written " .", is LICENSE's.
if ! diff <(sed -n '/^Permission/,$p' "$licence") \
  <(sed -n '/^License: MIT$/h; /^License: MIT$/!H; ${x; p}' "$copyright" | sed '1d; s/^ //; s/^\.$//'); then
  fail "the licence text in copyright differs from LICENSE"
fi
# Debian's own python3, which python3-debian (a dependency of reuse) is installed for.
if /usr/bin/python3 -c 'import debian.copyright' 2>/dev/null; then
  /usr/bin/python3 -c 'import sys, debian.copyright as c; c.Copyright(open(sys.argv[1]), strict=True)' "$copyright" ||
    fail "copyright does not parse as the machine-readable format"
fi

cli=$root/usr/bin/zeilomat-cli
if command -v readelf >/dev/null; then
  ! readelf -d "$cli" | grep -E 'R(UN)?PATH' || fail "zeilomat-cli keeps a library search path"
fi
[[ $("$cli" --version) == "zeilomat-cli $version" ]] || fail "--version prints '$("$cli" --version)'"
[[ $(printf 'abc\n' | "$cli" ToUpperCase) == $'ABC\r' ]] || fail "the packaged zeilomat-cli does not transform"

# The desktop entry, icon and metainfo must agree as installed.
if ((with_ui)) && command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
fi
echo "ok: $(basename "$deb"), Depends: $depends"
