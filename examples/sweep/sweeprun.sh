#!/usr/bin/env bash
# One run of a sweep, started or carried on: sweep.sh and sweep.slurm call it for every
# combination. A run that finished before is not run again; one that was broken off goes on
# from its last checkpoint, so that the sweep's tables are those of an unbroken sweep.
#
#   sweeprun.sh TAVO FOLDER SEED RATE MAP CELL ROW,COL CYCLES EVERY [BATCH-OPTION ...]
#
# FOLDER/logs/NAME.log is the run's log, FOLDER/checkpoints/NAME.sav its checkpoint (every
# EVERY cycles and at the end), FOLDER/manifests/NAME.json its manifest and
# FOLDER/summaries/NAME.txt its summary line, NAME being seed-SEED_mutation-RATE_map-MAPNAME.
set -euo pipefail

tavo=$1 out=$2 seed=$3 rate=$4 map=$5 cell=$6 position=$7 cycles=$8 every=$9
shift 9
mapname=$(basename "${map%.*}")
name=seed-${seed}_mutation-${rate}_map-$mapname
summary=$out/summaries/$name.txt
checkpoint=$out/checkpoints/$name.sav
mkdir -p "$out/logs" "$out/checkpoints" "$out/manifests" "$out/summaries"

if [[ -s $summary ]]; then
  cat "$summary"
  exit 0
fi
# The world after CYCLES cycles stands at cycle CYCLES + 1, however often the run was resumed.
outputs=(--quiet --until $((cycles + 1)) --log "$out/logs/$name.log" --save "$checkpoint"
         --every "$every" --manifest "$out/manifests/$name.json")
# The sweep's -w (TAVO_SWEEP_WATCH in the environment): the run watches into a folder of its own.
[[ -n ${TAVO_SWEEP_WATCH:-} ]] && outputs+=(--watch "$TAVO_SWEEP_WATCH/$name")
if [[ -f $checkpoint ]]; then
  line=$("$tavo" batch --load "$checkpoint" --append "${outputs[@]}" "$@")
else
  line=$("$tavo" batch --seed "$seed" --mutation "$rate" --map "$map" --cell "$position=$cell" \
    "${outputs[@]}" "$@")
fi
# The run's own seed=, which says "resumed" after a resume, gives way to the sweep's values.
echo "seed=$seed mutation=$rate map=$mapname $(sed -E 's/ ?seed=[^ ]+//' <<<"$line")" >"$summary.new"
mv "$summary.new" "$summary"
cat "$summary"
