#!/usr/bin/env bash
# Checks the Debian package make deb built: lintian finds no error in it, apt installs it with its Depends, the
# installed programs answer from /usr/bin and man finds their pages, and apt removes it again, leaving nothing. The
# package is removed however a step ends. Usage: scripts/check-deb.sh [build-release/quenrik_VERSION_ARCH.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
if [ $# -gt 0 ]; then debs=("$@"); else debs=(build-release/quenrik_*.deb); fi
[ ${#debs[@]} -eq 1 ] || { echo "check-deb: expected one package, found: ${debs[*]:-none} (run make deb)" >&2; exit 1; }
deb=$(realpath "${debs[0]}")
version=$(dpkg-deb -f "$deb" Version)
fail() { echo "check-deb: $*" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
apt=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 -y -q)

lintian --fail-on error "$deb" || fail "lintian reports an error in $deb"

if dpkg-query -W -f='${Status}' quenrik 2>/dev/null | grep -q 'install ok installed'; then
  fail "a quenrik package is installed already; this check installs and removes its own (apt-get purge quenrik)"
fi
trap '"${apt[@]}" purge quenrik >/dev/null || echo "check-deb: could not remove the package" >&2' EXIT
"${apt[@]}" install --no-install-recommends "$deb"

[ "$(/usr/bin/quenrik-sweep --version)" = "quenrik-sweep $version" ] || fail "quenrik-sweep --version"
/usr/bin/quenrik --help | grep -q '^Usage: quenrik ' || fail "quenrik --help"
/usr/bin/quenrik-sim --version >/dev/null || fail "quenrik-sim --version"
for page in quenrik quenrik-sweep quenrik-sim; do
  [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man does not find $page(1)"
done
desktop-file-validate /usr/share/applications/quenrik.desktop || fail "desktop-file-validate"

"${apt[@]}" purge quenrik
trap - EXIT
left=$(dpkg -L quenrik 2>/dev/null || true)
[ -z "$left" ] || fail "files left after removal: $left"
[ ! -e /usr/bin/quenrik ] || fail "/usr/bin/quenrik left after removal"
echo "check-deb: $(basename "$deb") passed lintian, installed, ran and was removed"
