#!/usr/bin/env bash
# The same sweep as sweep.sh on a Slurm cluster: one array task per combination of seed,
# mutation rate and map, each log in sweep-out/logs/ under the folder it is started in (with
# its checkpoint, manifest and summary line beside, as sweep.sh keeps them). Submitted again
# into the same folder, finished tasks are kept and broken-off ones resume. Run it
# as a command: it makes that folder and submits itself, passing on any sbatch options. Merge
# the logs once every task has ended:
#
#   examples/sweep/sweep.slurm [SBATCH-OPTION ...]
#   examples/sweep/merge.sh sweep-out/logs > sweep-out/sweep.csv
#
# With TAVO_SWEEP_LINEAGES=MIN in the environment every task keeps its lineage too, as sweep.sh
# -l MIN does; merge its tables with merge.sh sweep-out/diversity and sweep-out/abundance.
#
# Given to sbatch itself (`sbatch examples/sweep/sweep.slurm`), it must be submitted from the
# folder that holds examples/, and Slurm writes the tasks' output there (slurm-JOB_TASK.out).
# The array's size is REPLICATES x rates x maps (here 4 x 3 x 2 = 24 tasks, 0 to 23); task T is
# run T + 1, the seed counting fastest, as sweep.sh numbers them.
#SBATCH --job-name=tavo-sweep
#SBATCH --array=0-23
#SBATCH --cpus-per-task=1
#SBATCH --time=01:00:00
set -euo pipefail

out=sweep-out
if [[ -z ${SLURM_ARRAY_TASK_ID:-} ]]; then
  command -v sbatch >/dev/null || { echo "sweep.slurm: no sbatch here; start it where Slurm runs" >&2; exit 1; }
  # Slurm opens each task's output file before the task starts: its folder must be there.
  mkdir -p "$out/logs"
  # The tasks run a copy of this script, so they learn from here where the examples are.
  TAVO_EXAMPLES=$(cd "$(dirname "$0")/.." && pwd) exec sbatch --output="$out/slurm-%A_%a.out" "$@" "$0"
fi

# Without the examples' folder from above, the one below the folder the job was submitted from.
examples=${TAVO_EXAMPLES:-${SLURM_SUBMIT_DIR:-.}/examples}
replicates=4
rates=(5 10 20)
maps=("$examples/variert.kart" "$examples/liten.kart")
cycles=1000
cell=$examples/vandrer.cel

# tavo on PATH, else the one `make run` or `make test` built beside the examples.
built() { for folder in build-release build; do [[ -x $examples/../$folder/bin/$1 ]] && echo "$examples/../$folder/bin/$1" && return; done; echo "$1"; }
tavo=${TAVO:-$(command -v tavo || built tavo)}

task=$SLURM_ARRAY_TASK_ID
seed=$((task % replicates + 1))
rate=${rates[$((task / replicates % ${#rates[@]}))]}
map=${maps[$((task / replicates / ${#rates[@]}))]}
# The run, or what is left of it: a task submitted again after the sweep was broken off goes on
# from its checkpoint, and one that finished before only repeats its summary line.
"$examples/sweep/sweeprun.sh" "$tavo" "$(pwd)/$out" $((task + 1)) "$seed" "$rate" "$map" \
  "$cell" 12,40 "$cycles" 1000
