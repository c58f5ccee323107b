#!/usr/bin/env bash
# Replicates and parameter sweeps of `tavo batch`, spread over this machine's cores (or other
# machines) by GNU parallel, then merged into one CSV table.
#
#   sweep.sh [-r REPLICATES] [-m "RATE ..."] [-k "MAP ..."] [-c CYCLES] [-e CELL] [-p ROW,COL]
#            [-i EVERY] [-o FOLDER] [-j JOBS] [-S SSHLOGINS] [-w WATCH] [-- BATCH-OPTION ...]
#
# Every combination of seed 1..REPLICATES, mutation rate and map is one batch run with the cell
# placed at ROW,COL (12,40 unless -p says otherwise); options after -- go to every run. Each
# run's log goes to FOLDER/logs/, its manifest to FOLDER/manifests/, its summary line (with its
# seed, mutation and map) to FOLDER/summaries/, its checkpoint (every EVERY cycles, 1000 unless
# -i says otherwise) to FOLDER/checkpoints/. FOLDER/sweep.csv then holds every record of every
# run, with the columns seed,mutation,map before the log's own. Run again into the same FOLDER,
# a sweep that was broken off goes on: finished runs are kept, the others resume from their
# checkpoints. -w: every run keeps the files tavowatch shows in WATCH/NAME (its --watch), so
# that `tavowatch WATCH` shows the sweep's runs as a table while they go.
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

while getopts "r:m:k:c:e:p:i:o:j:S:w:h" option; do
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
    h) sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "Try '$0 -h'." >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))  # what is left came after --: options for every run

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
[[ -n $sshlogin ]] && remote=(--sshlogin "$sshlogin" --env TAVO_SWEEP_WATCH)
# sweeprun.sh finds the watch folder in the environment, as the Slurm array's tasks do.
if [[ -n $watch ]]; then
  mkdir -p "$watch"
  export TAVO_SWEEP_WATCH=$(cd "$watch" && pwd)
fi
# {1} the seed, {2} the rate, {3} the map. The job log lets a second sweep into this folder
# skip what finished and run again what was broken off (which then resumes from its checkpoint).
parallel --will-cite --quote --halt now,fail=1 -j "$jobs" "${remote[@]}" \
  --joblog "$out/joblog" --resume-failed \
  "$here/sweeprun.sh" "$tavo" "$out" {1} {2} {3} "$cell" "$position" "$cycles" "$every" "$@" \
  ::: $(seq 1 "$replicates") ::: $rates ::: "${mapList[@]}" >/dev/null
cat "$out"/summaries/*.txt >"$out/summaries.txt"

"$here/merge.sh" "$out/logs" >"$out/sweep.csv"
echo "$(wc -l <"$out/summaries.txt") runs; table: $out/sweep.csv"
