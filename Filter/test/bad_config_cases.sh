#!/bin/bash
# Bad configurations of the filters, the skim and the beam-filtering study: each ends the job at
# construction or at the start of the run with the key, the expression or the detector named.
#   bad_config_cases.sh <art> <work_dir>
set -uo pipefail
art=$1 work=$2
mkdir -p "$work"
cd "$work"
failures=0
# name | expected status | expected text | configuration lines after the common head
cases=(
  "zev_missing_key|9|HitInput|physics.filters.f: @local::standard_zevfilter
physics.filters.f.HitInput: @erase"
  "zev_mistyped_key|9|GeneratorInfo|physics.filters.f: @local::standard_zevfilter
physics.filters.f.GeneratorInfo: \"sometimes\""
  "zev_bad_expression|9|The expression \"rec.slc.nhit >\" translates to \"[0] >\"|physics.filters.f: @local::standard_zevfilter
physics.filters.f.Expression: \"rec.slc.nhit >\""
  "zev_case|9|written in another letter case than the table's \"rec.slc.nhit\"|physics.filters.f: @local::standard_zevfilter
physics.filters.f.Expression: \"Rec.Slc.Nhit > 3\""
  "filter_missing_expression|9|Expression|physics.filters.f: @local::standard_eventfilter
physics.filters.f.Expression: @erase"
  "filter_exp|9|e[5]p|physics.filters.f: @local::standard_eventfilter
physics.filters.f.Expression: \"exp(enu) > 2\""
  "brem_missing_key|9|AngleCut|physics.filters.f: { module_type: BremShowerFilter ParticleListLabel: \"geantgen\" FLSHitListLabel: \"geantgen\" ClusterLabel: \"slicer\" TrackLabel: \"kalmantrack\" CellHitLabel: \"calhit\" PlaneCut: 30 EnergyCut: 0.1 FiducialX: 50 FiducialY: 50 FiducialZ: 50 PlaneMin: 100 PlaneMax: 800 }"
  "tarn_missing_key|65|MaxYFid|physics.analyzers.a: { module_type: TarnFilteringAna SlicerLabel: \"slicer\" TrackType: \"kalmantrack\" ProngType: \"fuzzykvertex\" nd: {} rozi: {} fd: { MinXFid: 0 MaxXFid: 1 MinYFid: 0 MinZFid: 0 MaxZFid: 1 } }
physics.e: [a]"
  "tarn_unknown_detector|65|0 && \"Unknown detector\"|services.Geometry.GDML: \"Geometry/gdml/testbeam-1x1-2block.gdml\"
physics.analyzers.a: { module_type: TarnFilteringAna SlicerLabel: \"slicer\" TrackType: \"kalmantrack\" ProngType: \"fuzzykvertex\" nd: {} rozi: {} fd: {} }
physics.e: [a]"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name want text config <<< "$c"
  config=${c#*|*|*|}
  {
    echo '#include "Filter/filter.fcl"'
    echo '#include "road.fcl"'
    echo "process_name: Bad"
    echo "services: @local::road_services"
    echo "source: { module_type: EmptyEvent maxEvents: 1 }"
    echo "physics: { p: [] }"
    printf '%s\n' "$config"
    case "$config" in *filters.f*) echo "physics.p: [f]"; echo "physics.trigger_paths: [p]" ;; esac
  } > "$name.fcl"
  "$art" -c "$name.fcl" > "$name.log" 2>&1
  got=$?
  if [ "$got" != "$want" ] || ! grep -Fq -- "$text" "$name.log"; then
    echo "FAIL $name: status $got (expected $want), text \"$text\""; tail -8 "$name.log"; failures=$((failures + 1))
  else
    echo "ok $name"
  fi
done
[ "$failures" = 0 ] && echo "bad configuration cases passed"
