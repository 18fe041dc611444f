#!/usr/bin/env bash
# A job reading a conditions table from the conditions server (jobs/drift_from_server.fcl: the
# drift factors, FarDet.driftconstants, at every subrun) while the server fails:
#   unreachable  no server on the socket at the start
#   stopped      the server shut down after the job's first queries succeeded
# Each must end the job within a bounded time with a non-zero status and a message naming the
# table and the server (its socket directory).
#   job_server_faults.sh ART CONFIG PG_SERVER_SCRIPT FIXTURES_DIR CALIBRATION_SQL WORK_DIR
set -u
art=$1 cfg=$2 pg=$3 fixtures=$4 calib_sql=$5 work=$6
mkdir -p "$work"
cd "$work" || exit 2
dir=/tmp/onyxpg-jobfaults-$$
trap 'sh "$pg" stop "$dir" >/dev/null 2>&1' EXIT
export PGHOST=$dir/sock PGUSER=onyx PGDATABASE=conditions ONYX_DB_QUERY_TIMEOUT=3
unset ONYX_CONDITIONS_DB
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# check CASE LOG STATUS SECONDS: a non-zero status within 60 s, the table and the server named.
check() {
  local name=$1 log=$2 status=$3 seconds=$4
  echo "$name: status $status after $seconds s"
  grep -E "driftconstants|$dir" "$log" | sed 's/^/  /' | head -6
  [[ $status != 0 ]] || fail "$name: the job ended with status 0"
  (( seconds < 60 )) || fail "$name: the job took $seconds s"
  grep -q "FarDet.driftconstants.*$dir/sock\|FarDet.driftconstants.*socket directory $dir/sock" "$log" ||
    fail "$name: no message names both the table FarDet.driftconstants and the server $dir/sock"
  grep -q "Unable to load drift tables" "$log" || fail "$name: the calibrator's error is missing"
}

# Unreachable at the start: nothing listens on the socket.
mkdir -p "$dir/sock"
start=$SECONDS
"$art" -c "$cfg" > unreachable.log 2>&1
check unreachable unreachable.log $? $((SECONDS - start))
rmdir "$dir/sock" "$dir"

# Stopped in the middle: the job runs until its second subrun's query has succeeded, then the
# server is shut down (immediate mode, as a crash or an operator would).
sh "$pg" start "$dir" "$fixtures/conditions.sql" "$fixtures/hardware.sql" "$calib_sql" > server.log 2>&1 ||
  { cat server.log; echo "FAILED: cannot start the server"; exit 1; }
start=$SECONDS
"$art" -c "$cfg" > stopped.log 2>&1 &
job=$!
for ((i = 0; i < 600; ++i)); do
  grep -q "Begin processing the 3rd record" stopped.log && break
  kill -0 "$job" 2>/dev/null || break
  sleep 0.1
done
grep -q "Begin processing the 3rd record" stopped.log || fail "stopped: the job did not reach its third event"
bindir=$(for d in /usr/lib/postgresql/*/bin; do [ -x "$d/pg_ctl" ] && echo "$d"; done | tail -1)
if [ "$(id -u)" = 0 ]; then
  (cd / && runuser -u postgres -- "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop) > /dev/null
else
  "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop > /dev/null
fi
wait "$job"
status=$?
check stopped stopped.log $status $((SECONDS - start))
grep -q "Begin processing the 20000th record\|Art has completed and will exit with status 0" stopped.log &&
  fail "stopped: the job ran to its end"
exit $failed
