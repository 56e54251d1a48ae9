#!/bin/sh
# Runs a test program with a home and XDG folders of its own, removed afterwards, so no test reads or writes the
# user's: CTest starts every test (and the listing of GoogleTest's cases) through this script.
home=$(mktemp -d "${TMPDIR:-/tmp}/quenrik-test-home-XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
trap 'exit 143' TERM INT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
"$@"
