#!/bin/sh
# Rewrites the personality-dump golden files from the current program: run this after a
# deliberate change of the root analysis, then review the diff.
#   tests/data/psnl/regenerate.sh [BUILD_DIR]     (default: build)
set -e
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../../build}/bin
grep -v '^#' "$here/positions.txt" | while IFS='|' read -r name fen options; do
  for cfg in std black; do
    tool=$bin/chesstool
    [ "$cfg" = black ] && tool=$bin/chesstool-black
    out=$here/$cfg/$name
    rm -rf "$out"
    mkdir -p "$out"
    # shellcheck disable=SC2086
    "$tool" psq "$fen" $options --dump "$out" > /dev/null
  done
done
