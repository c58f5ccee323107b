#!/usr/bin/env bash
# Replicates and parameter sweeps of `tavo batch`, spread over this machine's cores (or other
# machines) by GNU parallel, then merged into one CSV table.
#
#   sweep.sh [-r REPLICATES] [-m "RATE ..."] [-k "MAP ..."] [-c CYCLES] [-e CELL] [-p ROW,COL]
#            [-i EVERY] [-o FOLDER] [-j JOBS] [-S SSHLOGINS] [-w WATCH] [-l MIN]
#            [-- BATCH-OPTION ...]
#
# Every combination of seed 1..REPLICATES, mutation rate and map is one batch run with the cell
# placed at ROW,COL (12,40 unless -p says otherwise), numbered from 1 with the seed counting
# fastest, then the rate, then the map (its --run). Options after -- go to every run (but for those
# the sweep gives each run itself: --log, --save, --every, --manifest, --until, --cycles, --run, and
# what -w and -l give); a file they name must carry {run} (the run's number; {seed} is its seed), so
# that each run writes its own: -- --csv "$PWD/csv-{run}.csv" (names are taken in the folder a run
# starts in). Each run's log goes to FOLDER/logs/, its manifest to FOLDER/manifests/, its summary
# line (with its seed, mutation and map) to FOLDER/summaries/, its checkpoint (every EVERY cycles,
# 1000 unless -i says otherwise) to FOLDER/checkpoints/. FOLDER/sweep.csv then holds every record of
# every run, with the columns seed,mutation,map before the log's own. A run that fails stops the
# others and ends the sweep with its status. Run again into the same FOLDER, a sweep that was
# broken off goes on: finished runs are kept, the others resume from their checkpoints.
# -w: every run keeps the files tavowatch shows in WATCH/NAME (its --watch), so that
# `tavowatch WATCH` shows the sweep's runs as a table while they go.
# -l: every run also keeps its lineage (see sweeprun.sh), folding taxa of fewer than MIN cells
# in its abundance table, and its summary line gains the root holding the most cells at the
# end (winner=), the cycle from which one root alone was left (fixation=) and the figures of
# its last diversity row; FOLDER/diversity.csv and FOLDER/abundance.csv then hold every row of
# every run, with the columns run,seed,mutation,map before the table's own.
# -j is GNU parallel's --jobs: 100% unless it says otherwise, one run a core. -S takes its
# --sshlogin list (for example "8/node1,8/node2": eight runs at once on each); the other machines
# must see this folder under the same path (a shared file system) and have tavo installed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
replicates=4
rates="10"
maps="$here/../variert.kart"
cycles=1000
cell="$here/../vandrer.cel"
position=12,40
every=1000
out=sweep-out
jobs=100%  # one run a core, here and on each -S host (N/host: N at once there)
sshlogin=""
watch=""
lineages=""

while getopts "r:m:k:c:e:p:i:o:j:S:w:l:h" option; do
  case $option in
    r) replicates=$OPTARG ;;
    m) rates=$OPTARG ;;
    k) maps=$OPTARG ;;
    c) cycles=$OPTARG ;;
    e) cell=$OPTARG ;;
    p) position=$OPTARG ;;
    i) every=$OPTARG ;;
    o) out=$OPTARG ;;
    j) jobs=$OPTARG ;;
    S) sshlogin=$OPTARG ;;
    w) watch=$OPTARG ;;
    l) lineages=$OPTARG ;;
    h) sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "Try '$0 -h'." >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))  # what is left came after --: options for every run

# The options the sweep gives every run itself (with -l its lineage files too) stay its own,
# and a file named after -- without {run} would be written by every run alike.
own="--log --save --every --manifest --until --cycles --run"
[[ -n $lineages ]] && own+=" --diversity --abundance --abundance-min --phylogeny --newick --population"
[[ -n $watch ]] && own+=" --watch"
for ((word = 1; word <= $#; word++)); do
  option=${!word%%=*}
  if [[ " $own " == *" $option "* ]]; then
    echo "sweep.sh: $option: the sweep gives it to every run itself" >&2
    exit 2
  fi
  case $option in
    --csv | --phylogeny | --newick | --diversity | --abundance | --population)
      next=$((word + 1))
      if [[ ${!word} == *=* ]]; then name=${!word#*=}; else name=${!next:-}; fi
      [[ $name == *"{run}"* ]] && continue
      echo "sweep.sh: $option $name: every run would write that file; put {run} in its name" >&2
      exit 2
      ;;
  esac
done

# tavo on PATH, else the one `make run` or `make test` built beside this folder.
built() { for folder in build-release build; do [[ -x $here/../../$folder/bin/$1 ]] && echo "$here/../../$folder/bin/$1" && return; done; echo "$1"; }
tavo=${TAVO:-$(command -v tavo || built tavo)}
mkdir -p "$out/logs"
out=$(cd "$out" && pwd)
# Absolute paths: the runs may start in another folder, or on another machine.
absolute() { for f in "$@"; do (cd "$(dirname "$f")" && echo "$(pwd)/$(basename "$f")"); done; }
read -r -a mapList <<<"$(absolute $maps | tr '\n' ' ')"
cell=$(absolute "$cell")

remote=()
[[ -n $sshlogin ]] && remote=(--sshlogin "$sshlogin" --env TAVO_SWEEP_WATCH --env TAVO_SWEEP_LINEAGES)
# sweeprun.sh finds the watch folder and the lineages in the environment, as the Slurm array's
# tasks do.
if [[ -n $watch ]]; then
  mkdir -p "$watch"
  export TAVO_SWEEP_WATCH=$(cd "$watch" && pwd)
fi
[[ -n $lineages ]] && export TAVO_SWEEP_LINEAGES=$lineages
# {1} the map, {2} the rate, {3} the seed, {#} the run's number: the seed counts fastest, as in
# the Slurm array. The job log lets a second sweep into this folder skip what finished and run
# again what was broken off (which then resumes from its checkpoint).
parallel --will-cite --quote --halt now,fail=1 -j "$jobs" "${remote[@]}" \
  --joblog "$out/joblog" --resume-failed \
  "$here/sweeprun.sh" "$tavo" "$out" {#} {3} {2} {1} "$cell" "$position" "$cycles" "$every" "$@" \
  ::: "${mapList[@]}" ::: $rates ::: $(seq 1 "$replicates") >/dev/null
# The summary lines in the order of the runs' numbers.
awk '{ for (word = 1; word <= NF; word++) if ($word ~ /^run=/) print substr($word, 5), $0 }' \
  "$out"/summaries/*.txt | sort -n -k 1,1 | cut -d ' ' -f 2- >"$out/summaries.txt"

"$here/merge.sh" "$out/logs" >"$out/sweep.csv"
if [[ -n $lineages ]]; then
  "$here/merge.sh" "$out/diversity" >"$out/diversity.csv"
  "$here/merge.sh" "$out/abundance" >"$out/abundance.csv"
fi
echo "$(wc -l <"$out/summaries.txt") runs; table: $out/sweep.csv"
