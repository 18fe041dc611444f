#!/usr/bin/env bash
# Records what each stage of the main job costs: runs the README's main command (arguments go to
# art, e.g. -n 10) and prints its build and run times and the module TimeReport table as rows of
# the budget table in job/README.md. A benchmark, never a test: times depend on the machine.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(bash "$here/scripts/main-job.sh" "$@")
echo "$out" | grep '^build '
echo "| Module | Label | Calls | Per call (s) | Total (s) |"
echo "|---|---|---|---|---|"
echo "$out" | awk '/^TimeReport +[0-9]/ { split($5, m, "/"); printf "| %s | %s | %s | %s | %s |\n", m[1], m[2], $2, $3, $4 }'
