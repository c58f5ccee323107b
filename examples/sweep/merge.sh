#!/usr/bin/env bash
# Merges the logs of a sweep into one CSV table on stdout: the columns seed,mutation,map, then
# the log's own columns as `tavostat --csv` gives them. The logs are named
# seed-S_mutation-M_map-NAME.log, as sweep.sh and sweep.slurm name them.
#
#   merge.sh LOGFOLDER > sweep.csv
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# tavostat on PATH, else the one `make run` or `make test` built beside this folder.
built() { for folder in build-release build; do [[ -x $here/../../$folder/bin/$1 ]] && echo "$here/../../$folder/bin/$1" && return; done; echo "$1"; }
tavostat=${TAVOSTAT:-$(command -v tavostat || built tavostat)}
folder=${1:?usage: merge.sh LOGFOLDER}

header=""
for log in "$folder"/seed-*_mutation-*_map-*.log; do
  [[ -e $log ]] || { echo "merge.sh: no logs in $folder" >&2; exit 1; }
  name=$(basename "$log" .log)
  seed=${name#seed-}; seed=${seed%%_mutation-*}
  mutation=${name#*_mutation-}; mutation=${mutation%%_map-*}
  map=${name#*_map-}
  table=$("$tavostat" --csv - "$log")
  if [[ -z $header ]]; then
    header="seed,mutation,map,$(head -n 1 <<<"$table")"
    echo "$header"
  fi
  tail -n +2 <<<"$table" | sed "s/^/$seed,$mutation,$map,/"
done
