#!/usr/bin/env bash
# Runs one test program with TMPDIR set to a folder of its own, removed afterwards, so tests
# that write files never meet another run's files (two builds tested at once, a test twice).
# The desktop's configuration and data folders point below it too: no test ever reads or
# writes the player's stored options or screenshots.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/orbit-test.XXXXXX") || exit 1
mkdir -p "$dir/config" "$dir/data"
TMPDIR="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" "$@"
status=$?
rm -rf "$dir"
exit $status
