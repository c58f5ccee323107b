#!/usr/bin/env bash
# One run of a sweep, started or carried on: sweep.sh and sweep.slurm call it for every
# combination. A run that finished before is not run again; one that was broken off goes on
# from its last checkpoint, so that the sweep's tables are those of an unbroken sweep.
#
#   sweeprun.sh TAVO FOLDER RUN SEED RATE MAP CELL ROW,COL CYCLES EVERY [BATCH-OPTION ...]
#
# FOLDER/logs/NAME.log is the run's log, FOLDER/checkpoints/NAME.sav its checkpoint (every EVERY
# cycles and at the end), FOLDER/manifests/NAME.json its manifest and FOLDER/summaries/NAME.txt its
# summary line, NAME being seed-SEED_mutation-RATE_map-MAPNAME. RUN is the run's number (tavo batch
# --run): {run} in the names of the BATCH-OPTIONs is RUN, {seed} SEED, also when the run goes on
# from its checkpoint. The BATCH-OPTIONs that make the first world (--cell, --map, --mutation,
# --load, --seed) go to the run's start only: a run that goes on holds that world in its checkpoint,
# and placing its cells again would change it. With TAVO_SWEEP_LINEAGES=MIN in the environment the
# run also keeps its lineage, in FOLDER/KIND/NAME_run-RUN.csv for KIND diversity, abundance (taxa of
# fewer than MIN cells folded), phylogeny and population (at the end), and
# FOLDER/newick/NAME_run-RUN.nwk; its summary line then ends in the figures of lineagesummary.sh.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tavo=$1 out=$2 run=$3 seed=$4 rate=$5 map=$6 cell=$7 position=$8 cycles=$9 every=${10}
shift 10
set -- "${@//\{seed\}/$seed}"  # a resumed run has no --seed of its own to name files by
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
outputs=(--quiet --run "$run" --until $((cycles + 1)) --log "$out/logs/$name.log"
         --save "$checkpoint" --every "$every" --manifest "$out/manifests/$name.json")
# The sweep's -w (TAVO_SWEEP_WATCH in the environment): the run watches into a folder of its own.
[[ -n ${TAVO_SWEEP_WATCH:-} ]] && outputs+=(--watch "$TAVO_SWEEP_WATCH/$name")
# The sweep's -l (TAVO_SWEEP_LINEAGES): the lineage files, each kind in a folder of its own.
lineage=${name}_run-$run
if [[ -n ${TAVO_SWEEP_LINEAGES:-} ]]; then
  mkdir -p "$out"/{diversity,abundance,phylogeny,newick,population}
  outputs+=(--diversity "$out/diversity/$lineage.csv" --abundance "$out/abundance/$lineage.csv"
            --abundance-min "$TAVO_SWEEP_LINEAGES" --phylogeny "$out/phylogeny/$lineage.csv"
            --newick "$out/newick/$lineage.nwk" --population "$out/population/$lineage.csv")
fi
# The BATCH-OPTIONs without those that make the first world (--cell takes every word up to
# the next option).
goingOn=()
skip=0
for word in "$@"; do
  if ((skip)) && [[ $word != -* ]]; then ((skip == 1)) && skip=0; continue; fi
  skip=0
  case $word in
    --cell) skip=2 ;;
    --map | --mutation | --load | --seed) skip=1 ;;
    --cell=* | --map=* | --mutation=* | --load=* | --seed=*) ;;
    *) goingOn+=("$word") ;;
  esac
done
if [[ -f $checkpoint ]]; then
  line=$("$tavo" batch --load "$checkpoint" --append "${outputs[@]}" "${goingOn[@]}")
else
  line=$("$tavo" batch --seed "$seed" --mutation "$rate" --map "$map" --cell "$position=$cell" \
    "${outputs[@]}" "$@")
fi
# The run's own seed=, which says "resumed" after a resume, gives way to the sweep's values.
line="seed=$seed mutation=$rate map=$mapname $(sed -E 's/ ?seed=[^ ]+//' <<<"$line") run=$run"
if [[ -n ${TAVO_SWEEP_LINEAGES:-} ]]; then
  line+=" $("$here/lineagesummary.sh" "$out/population/$lineage.csv" "$out/abundance/$lineage.csv" \
    "$out/diversity/$lineage.csv")"
fi
echo "$line" >"$summary.new"
mv "$summary.new" "$summary"
cat "$summary"
