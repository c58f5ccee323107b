#!/usr/bin/env bash
# The same sweep as sweep.sh on a Slurm cluster: one array task per combination of seed,
# mutation rate and map. Submit it, then merge the logs once every task has ended:
#
#   sbatch examples/sweep/sweep.slurm
#   examples/sweep/merge.sh sweep-out/logs > sweep-out/sweep.csv
#
# The array's size is REPLICATES x rates x maps (here 4 x 3 x 2 = 24 tasks, 0 to 23).
#SBATCH --job-name=tavo-sweep
#SBATCH --array=0-23
#SBATCH --cpus-per-task=1
#SBATCH --time=01:00:00
#SBATCH --output=sweep-out/slurm-%A_%a.out
set -euo pipefail

replicates=4
rates=(5 10 20)
maps=(examples/variert.kart examples/liten.kart)
cycles=1000
cell=examples/vandrer.cel

task=${SLURM_ARRAY_TASK_ID:?run this with sbatch}
seed=$((task % replicates + 1))
rate=${rates[$((task / replicates % ${#rates[@]}))]}
map=${maps[$((task / replicates / ${#rates[@]}))]}
mkdir -p sweep-out/logs
tavo batch --quiet --cycles "$cycles" --seed "$seed" --mutation "$rate" --map "$map" \
  --cell "12,40=$cell" --log "sweep-out/logs/seed-${seed}_mutation-${rate}_map-$(basename "${map%.*}").log"
