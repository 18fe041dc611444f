#!/usr/bin/env bash
# Runs the main job on two built trees (a baseline and a changed one, each with its own source
# tree's job files and data) and compares their event and analysis summary files product by
# product with product_dump: every entry of every branch by size and hash. Prints the branches
# that differ (none: "identical") and each run's TimeReport module time per spill.
#   bash job/bench/compare_products.sh BASE_BUILD NEW_BUILD [SPILLS] [OUTDIR]
# A benchmark and check of speed work, never a test.
set -euo pipefail
base=$1 new=$2 spills=${3:-20} out=${4:-/tmp/compare_products}
dump=$new/bin/product_dump
[ -x "$dump" ] || { echo "no $dump: build the target product_dump" >&2; exit 2; }
rm -rf "$out"
run() {
  local build=$1 dir=$2
  mkdir -p "$dir"
  (
    # shellcheck disable=SC1091
    source "$build/setup.sh"
    export FHICL_FILE_PATH="$ONYX_SOURCE_DIR/job:$ONYX_SOURCE_DIR:."
    cd "$dir"
    nice art -c main.fcl -n "$spills" >main.log 2>&1
  ) || { echo "job FAILED in $dir (see main.log)" >&2; exit 1; }
  "$dump" "$dir/main_events.root" >"$dir/events.dump"
  "$dump" "$dir/main_summary.root" >"$dir/summary.dump"
}
run "$base" "$out/base" &
run "$new" "$out/new" &
wait %1 && wait %2
status=0
for f in events summary; do
  if cmp -s "$out/base/$f.dump" "$out/new/$f.dump"; then
    echo "$f: identical ($(wc -l <"$out/new/$f.dump") entries)"
  else
    status=1
    echo "$f: DIFFERENT; branches with differing entries:"
    diff "$out/base/$f.dump" "$out/new/$f.dump" | awk '/^[<>]/ { print $2, $3 }' | sort | uniq -c | head -50
  fi
done
block() { awk '/^Main job: / { on = 1; print; next } on && /^  / { print; next } on { exit }' "$1"; }
if diff <(block "$out/base/main.log") <(block "$out/new/main.log") >/dev/null; then
  echo "summary block: identical"
else
  status=1
  echo "summary block: DIFFERENT"
  diff <(block "$out/base/main.log") <(block "$out/new/main.log") || true
fi
for d in base new; do
  awk -v n="$spills" -v d="$d" '/^TimeReport +[0-9]/ { s += $4 } END { printf "%s: module time %.4f s per spill\n", d, s / n }' "$out/$d/main.log"
done
exit $status
