#!/bin/bash
# Runs one checkout job and requires success plus every given pattern (extended regular
# expressions, one per argument after the configuration) in its combined output.
#   run_checkout.sh <art> <config> [pattern...]
# CHECKOUT_EVENTS, when set, is the number of events (smaller samples for the sanitizer build).
set -u
art="$1"; config="$2"; shift 2
log="$(basename "$config" .fcl).log"
events=()
[ -n "${CHECKOUT_EVENTS:-}" ] && events=(-n "$CHECKOUT_EVENTS")
"$art" -c "$config" "${events[@]}" > "$log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  tail -40 "$log"
  echo "art failed with status $status" >&2
  exit 1
fi
for pattern in "$@"; do
  if ! grep -Eq -- "$pattern" "$log"; then
    echo "missing in the job's output: $pattern" >&2
    exit 1
  fi
done
echo "checkout job $config passed"
