"""Reads the merged lineage tables of a sweep with pandas and checks them against the files of
each run and its summary line: every run's diversity and abundance rows under its run, seed,
mutation and map; the winner the root holding the most cells of its last population; the
fixation the cycle from which one root alone was left in its abundance rows; the last diversity
row's figures. Prints one line, fails naming the first fault.

usage: sweeplineages.py SWEEPFOLDER
"""

import math
import pathlib
import sys

import pandas

SWEEP = ["run", "seed", "mutation", "map"]
# The columns pandas would read otherwise: a genome of digits as a number, an empty ancestor
# as a float.
TYPES = {"diversity": {"dominant_genome": str}, "abundance": {"ancestor": "Int64"}}


def summaries(folder):
    """Each summary line of the sweep as a dict of its words."""
    lines = [path.read_text().rstrip("\n") for path in (folder / "summaries").glob("*.txt")]
    return [dict(word.split("=", 1) for word in line.split(" ")) for line in lines]


def fixation(abundance, cycles):
    """The first of the logged `cycles` of the last stretch with one root in the abundance
    rows, or "" if the last has not one."""
    roots = abundance.groupby("cycle").root.nunique()
    since = ""
    for cycle in cycles:
        since = (since or str(cycle)) if roots.get(cycle, 0) == 1 else ""
    return since


def same(figure, text):
    if text == "":
        return pandas.isna(figure)
    if isinstance(figure, str):
        return figure == text
    return math.isclose(float(figure), float(text), rel_tol=0, abs_tol=5e-7)


def check_run(folder, summary, diversity, abundance):
    run = int(summary["run"])
    name = f"seed-{summary['seed']}_mutation-{summary['mutation']}_map-{summary['map']}_run-{run}"
    for table, kind in ((diversity, "diversity"), (abundance, "abundance")):
        own = pandas.read_csv(folder / kind / f"{name}.csv", dtype=TYPES[kind])
        rows = table[table.run == run]
        assert (rows[SWEEP[1:]].astype(str) == [summary["seed"], summary["mutation"],
                                                   summary["map"]]).all().all(), (kind, run)
        pandas.testing.assert_frame_equal(rows.drop(columns=SWEEP).reset_index(drop=True), own,
                                          check_dtype=False, check_index_type=False)
    population = pandas.read_csv(folder / "population" / f"{name}.csv")
    cells = population.root.value_counts()
    winner = str(min(cells[cells == cells.max()].index)) if len(cells) else ""
    assert summary["winner"] == winner, (run, summary["winner"], winner)
    rows = diversity[diversity.run == run]
    assert summary["fixation"] == fixation(abundance[abundance.run == run], rows.cycle), run
    last = rows.iloc[-1]
    figures = list(diversity.columns[diversity.columns.get_loc("shannon"):])
    for column in figures:
        assert same(last[column], summary[column]), (run, column, last[column], summary[column])


def main(folder):
    diversity = pandas.read_csv(folder / "diversity.csv", dtype=TYPES["diversity"])
    abundance = pandas.read_csv(folder / "abundance.csv", dtype=TYPES["abundance"])
    for table in (diversity, abundance):
        assert list(table.columns[:4]) == SWEEP, list(table.columns)
        assert table.run.is_monotonic_increasing
    runs = summaries(folder)
    assert sorted(int(summary["run"]) for summary in runs) == list(range(1, len(runs) + 1))
    # A run whose cells all died at once has diversity rows, and no abundance row.
    assert set(diversity.run) == set(range(1, len(runs) + 1))
    assert set(abundance.run) <= set(diversity.run)
    for summary in runs:
        check_run(folder, summary, diversity, abundance)
    fixed = sum(1 for summary in runs if summary["fixation"])
    print(f"{len(runs)} runs, {len(abundance)} abundance rows, {fixed} fixed")


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]))
