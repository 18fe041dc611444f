#!/usr/bin/env bash
# The loss study and the slicing-quality block count the same interactions and the same losses,
# and the study writes one line per counted interaction.
#   loss_study_check.sh ART CONFIG
set -euo pipefail
art=$1 config=$2
"$art" -c "$config" > loss_study.log 2>&1 || { tail -n 30 loss_study.log; exit 1; }
quality=$(grep -o 'Slicing quality (slicer): [0-9]* spills, [0-9]* interactions' loss_study.log | awk '{print $6}')
qlost=$(grep 'ending in the noise slice' loss_study.log | head -n 1 | sed 's/.*(\([0-9]*\)).*/\1/')
read -r counted lost < <(sed -n 's/^SliceLossStudy: \([0-9]*\) interactions.*, \([0-9]*\) end in the noise slice$/\1 \2/p' loss_study.log)
lines=$(grep -vc '^#' loss_interactions.txt || true)
echo "quality: $quality interactions, $qlost lost; study: $counted interactions, $lost lost, $lines lines"
[[ -n $quality && $quality == "$counted" && $qlost == "$lost" && $lines == "$counted" && $counted -gt 0 ]]
