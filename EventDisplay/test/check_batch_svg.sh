#!/bin/sh
# Checks the display's batch pictures: 4 windows x 3 events, each well-formed SVG; the
# projections' and the hardware window's headers name run 1 and the event with its trigger, and
# the plot window draws the event's histogram.
# Usage: check_batch_svg.sh <xmllint> <svg directory>
xmllint=$1
dir=$2
status=0
for e in 1 2 3; do
  for tag in xzyx-proj hardware onyx3d plots; do
    f=$(ls "$dir"/${tag}_r1_s*_e$e.svg 2>/dev/null | head -n 1)
    if [ -z "$f" ]; then
      echo "missing: $dir/${tag}_r1_s*_e$e.svg"; status=1; continue
    fi
    "$xmllint" --noout "$f" || { echo "not well-formed: $f"; status=1; }
    case $tag in
      xzyx-proj|hardware)
        grep -q ">Run:   1 / [0-9]*<" "$f" || { echo "no run line in $f"; status=1; }
        grep -q ">Event: $e / [^<][^<]*<" "$f" || { echo "no event line for event $e in $f"; status=1; } ;;
      plots)
        grep -q ">event histogram<" "$f" || { echo "the event's histogram is not drawn in $f"; status=1; } ;;
    esac
  done
done
[ $status -eq 0 ] && echo "12 pictures checked"
exit $status
