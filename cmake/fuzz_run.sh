#!/bin/sh
# fuzz_run.sh <fuzz target> <runs> [<seed folder>...]
# Runs a libFuzzer target over its seeds, then for a fixed number of inputs of its own, from a
# fixed random seed, so that two runs of one build do the same. New inputs go to a temporary
# folder, never among the seeds. Any crash, leak, input slower than 30 s or process above
# 2 GB ends it with a non-zero status.
set -eu
exe=$1
runs=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/kadrion-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
"$exe" -runs="$runs" -seed=1 -timeout=30 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work" "$@"
