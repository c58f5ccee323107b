#!/usr/bin/env bash
# Merges the files of a sweep into one CSV table on stdout.
#
#   merge.sh LOGFOLDER > sweep.csv
#   merge.sh TABLEFOLDER > table.csv
#
# A folder of logs (seed-S_mutation-M_map-NAME.log, as sweep.sh and sweep.slurm name them)
# gives the columns seed,mutation,map, then the log's own columns as `tavostat --csv` gives
# them. A folder of a sweep's diversity or abundance tables (seed-S_mutation-M_map-NAME_run-R.csv,
# as sweep.sh -l names them) gives the columns run,seed,mutation,map, then the table's own, the
# runs in the order of their numbers: one table that pandas.read_csv reads at once.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# tavostat on PATH, else the one `make run` or `make test` built beside this folder.
built() { for folder in build-release build; do [[ -x $here/../../$folder/bin/$1 ]] && echo "$here/../../$folder/bin/$1" && return; done; echo "$1"; }
tavostat=${TAVOSTAT:-$(command -v tavostat || built tavostat)}
folder=${1:?usage: merge.sh LOGFOLDER|TABLEFOLDER}

# The words S, M and NAME of a name seed-S_mutation-M_map-NAME, comma-separated.
sweepColumns() {
  local seed=${1#seed-} mutation=${1#*_mutation-} map=${1#*_map-}
  echo "${seed%%_mutation-*},${mutation%%_map-*},$map"
}

mergeLogs() {
  local header="" log table
  for log in "$folder"/seed-*_mutation-*_map-*.log; do
    table=$("$tavostat" --csv - "$log")
    if [[ -z $header ]]; then
      header="seed,mutation,map,$(head -n 1 <<<"$table")"
      echo "$header"
    fi
    tail -n +2 <<<"$table" | sed "s/^/$(sweepColumns "$(basename "$log" .log)"),/"
  done
}

mergeTables() {
  local table name run
  # Each table after its run's number, then the tables in the order of the numbers.
  for table in "$folder"/seed-*_mutation-*_map-*_run-*.csv; do
    name=$(basename "$table" .csv)
    echo "${name##*_run-} $table"
  done | sort -n -k 1,1 | while read -r run table; do
    name=$(basename "$table" .csv)
    [[ -n ${header:-} ]] || { header=$(head -n 1 "$table"); echo "run,seed,mutation,map,$header"; }
    tail -n +2 "$table" | sed "s/^/$run,$(sweepColumns "${name%_run-*}"),/"
  done
}

if compgen -G "$folder/seed-*_mutation-*_map-*.log" >/dev/null; then
  mergeLogs
elif compgen -G "$folder/seed-*_mutation-*_map-*_run-*.csv" >/dev/null; then
  mergeTables
else
  echo "merge.sh: no logs or tables of a sweep in $folder" >&2
  exit 1
fi
