#!/usr/bin/env bash
# chesstool bench speed of one or more builds, measured in one run: each build's bench is run
# ROUNDS times, the builds taking turns, so that a change of the machine's load hits them
# alike. Prints per build the node count (which must agree when only speed changed) and the
# best and median nodes per second.
#   bench/bench_speed.sh [ROUNDS] TOOL...   (TOOL: a chesstool binary or a build directory;
#                                            default: build, 5 rounds)
#   e.g. bench/bench_speed.sh 5 /tmp/old/bin/chesstool build
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=5
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then rounds=$1; shift; fi
[[ $# -gt 0 ]] || set -- build
export CHESS_PLATFORM=headless
tools=()
for t in "$@"; do
  [[ -d $t ]] && t=$t/bin/chesstool
  [[ -x $t ]] || { echo "bench_speed.sh: $t is not an executable chesstool" >&2; exit 1; }
  tools+=("$t")
done
out=$(mktemp -d)
for ((r = 0; r < rounds; ++r)); do
  for i in "${!tools[@]}"; do
    "${tools[$i]}" bench | tail -n 1 >> "$out/$i.txt"
  done
done
for i in "${!tools[@]}"; do
  nodes=$(awk '{ print $3 }' "$out/$i.txt" | sort -u)
  [[ $(echo "$nodes" | wc -l) -eq 1 ]] || nodes="$(echo $nodes) (differs between runs!)"
  nps=$(awk '{ print $5 }' "$out/$i.txt" | sort -n)
  best=$(echo "$nps" | tail -n 1)
  median=$(echo "$nps" | sed -n "$(( (rounds + 1) / 2 ))p")
  printf '%-40s nodes %s  nps best %s median %s\n' "${tools[$i]}" "$nodes" "$best" "$median"
done
rm -r "$out"
