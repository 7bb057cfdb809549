#!/usr/bin/env bash
# Runs one test program with TMPDIR set to a folder of its own, removed afterwards, so tests
# that write files never meet another run's files (two builds tested at once, a test twice).
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/orbit-test.XXXXXX") || exit 1
TMPDIR="$dir" "$@"
status=$?
rm -rf "$dir"
exit $status
