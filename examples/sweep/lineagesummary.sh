#!/usr/bin/env bash
# The lineage figures of one run of a sweep, as key=value words for its summary line:
#
#   lineagesummary.sh POPULATION ABUNDANCE DIVERSITY
#
# winner: the root (founder taxon) holding the most cells at the end, by the population file (ties
# go to the smaller id; empty when no cell lives); fixation: the logged cycle from which on one root
# alone is left to the end, by the abundance and diversity files (empty when more than one, or none,
# is left); then the figures of the last diversity row from shannon on, under the names of its
# header.
set -euo pipefail
population=$1 abundance=$2 diversity=$3

winner=$(awk -F, 'NR > 1 { cells[$NF]++ }
  END { for (root in cells) if (cells[root] > most || (cells[root] == most && root + 0 < best)) {
          most = cells[root]; best = root + 0 }
        if (most) print best }' "$population")
# The roots of each cycle's abundance rows, then the logged cycles in order by the diversity
# rows (a cycle without cells has no abundance row): where the last stretch of one root began.
fixation=$(awk -F, 'FNR == 1 { next }
  NR == FNR { if (!(($1, $4) in seen)) { seen[$1, $4] = 1; roots[$1]++ } next }
  { if (roots[$1] == 1) { if (from == "") from = $1 } else from = "" }
  END { print from }' "$abundance" "$diversity")
figures=$(awk -F, 'NR == 1 { split($0, names); for (i = 1; i <= NF; i++) if ($i == "shannon") first = i }
  END { if (NR < 2) exit
        for (i = first; i <= NF; i++) printf "%s%s=%s", (i > first ? " " : ""), names[i], $i }' \
  "$diversity")
echo "winner=$winner fixation=$fixation $figures"
