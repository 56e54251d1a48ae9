#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the package's parts: stripped programs that answer --help
# and --version, compressed manual pages man renders without warnings, a valid desktop entry and AppStream metadata,
# the licence, the Debian copyright file and compressed changelog; then uninstalls and checks nothing is left.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log"
cp "$build/install_manifest.txt" "$work/manifest.txt"

for program in quenrik quenrik-sweep quenrik-sim; do
  [ -x "$prefix/bin/$program" ] || fail "$program not installed"
  if readelf -S "$prefix/bin/$program" | grep -qE '\.symtab|\.debug_info'; then fail "$program is not stripped"; fi
  version=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --version)
  [ "$version" = "$program 1.0" ] || fail "$program --version printed '$version'"
  QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --help >"$work/help.txt" || fail "$program --help did not exit 0"
  [ -s "$work/help.txt" ] || fail "$program --help printed nothing on standard output"

  page=$prefix/share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "no manual page $page"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/page.txt")
  [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
  grep -q "EXIT STATUS" "$work/page.txt" || fail "$page rendered without its EXIT STATUS section"
done

XDG_CONFIG_HOME=$work HOME=$work "$prefix/bin/quenrik-sweep" --list-ports >"$work/ports.txt" \
  || fail "quenrik-sweep --list-ports did not exit 0"

desktop-file-validate "$prefix/share/applications/quenrik.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.quenrik.Quenrik.metainfo.xml" >"$work/appstream.txt" \
  || { cat "$work/appstream.txt"; fail "appstreamcli validate"; }
[ -f "$prefix/share/icons/hicolor/scalable/apps/quenrik.svg" ] || fail "no icon"
cmp -s "$prefix/share/doc/quenrik/LICENSE" "$source/LICENSE" || fail "LICENSE not installed"
cmp -s "$prefix/share/doc/quenrik/copyright" "$source/packaging/debian/copyright" || fail "copyright not installed"
zcmp -s "$prefix/share/doc/quenrik/changelog.gz" "$source/packaging/debian/changelog" || fail "changelog.gz not installed"

bash "$source/scripts/uninstall.sh" "$work/manifest.txt" >/dev/null
left=$(find "$prefix" -type f)
[ -z "$left" ] || fail "left after uninstall: $left"
echo "installed, checked and uninstalled $(wc -l <"$work/manifest.txt") files"
