#!/usr/bin/env bash
# Removes what "make install" installed, by the list CMake wrote: scripts/uninstall.sh [build-release/install_manifest.txt]
set -euo pipefail
manifest=${1:-build-release/install_manifest.txt}
[ -f "$manifest" ] || { echo "no $manifest: nothing was installed from this build" >&2; exit 1; }
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  rm -f -- "$file" && echo "removed $file"
  # Quenrik's own folders go too once empty; shared ones (bin, share/man/man1) stay.
  case "$(dirname -- "$file")" in
    *quenrik*) rmdir --ignore-fail-on-non-empty -- "$(dirname -- "$file")" ;;
  esac
done <"$manifest"
