"""The abundance file against the population and the phylogeny of the same run."""

import io
import subprocess

import pandas
import pytest

import tavo
from conftest import BIN, EXAMPLES, FULL_WORLD, batch

# A full world (one root a gene record) and two founders more: no seed ends it early.
FOUNDERS = ["--load", FULL_WORLD,
            "--cell", f"5,10={EXAMPLES / 'seiglivet.cel'}",
            "--cell", f"20,70={EXAMPLES / 'vandrer.cel'}"]


def ancestors_of(phylogeny):
    """Each taxon's ancestor (None for a root) from the phylogeny's ancestor_list."""
    return {int(row.id): (int(row.ancestor_list[1:-1]) if row.ancestor_list != "[]" else None)
            for row in phylogeny.itertuples()}


def root_of(ancestor, taxon):
    while ancestor[taxon] is not None:
        taxon = ancestor[taxon]
    return taxon


def folded_counts(counts, ancestor, smallest):
    """The snapshot's cells per taxon, a taxon of fewer than `smallest` cells in its nearest
    ancestor holding `smallest` or more, else in its root."""
    folded = {}
    for taxon, cells in counts.items():
        target = taxon
        if cells < smallest:
            target = ancestor[taxon]
            while target is not None and counts.get(target, 0) < smallest:
                if ancestor[target] is None:
                    break
                target = ancestor[target]
            if target is None:
                target = taxon
        folded[target] = folded.get(target, 0) + cells
    return folded


@pytest.mark.parametrize("smallest", [1, 10])
def test_every_row_holds_the_snapshots_cells_of_its_taxon_and_what_folds_into_it(
        folder, seed, smallest):
    batch("--seed", seed, *FOUNDERS, "--cycles", 300, "--log-every", 4,
          "--abundance", "run.abundance", "--abundance-min", smallest,
          "--diversity", "run.diversity", "--snapshot-every", 20,
          "--population", "run-{cycle}.population", "--phylogeny", "run.phylogeny",
          "--phylogeny-all", cwd=folder)
    abundance = pandas.read_csv("run.abundance", dtype={"ancestor": "Int64"})
    assert list(abundance.columns) == ["cycle", "taxon", "ancestor", "root", "cells"]
    # The full world stands at cycle 5001: the rows of the log's cycles up to the last, 5301,
    # the very cycles of the diversity rows, whose individuals they share out.
    assert sorted(set(abundance.cycle)) == [c for c in range(5002, 5302) if (c - 1) % 4 == 0]
    diversity = pandas.read_csv("run.diversity", index_col="cycle")
    assert list(diversity.index) == sorted(set(abundance.cycle))
    assert abundance.groupby("cycle").cells.sum().equals(diversity.individuals)
    ancestor = ancestors_of(pandas.read_csv("run.phylogeny"))
    # Every snapshot, the one at the end too, is a world whose rows the file holds.
    snapshots = [c for c in range(5002, 5302) if (c - 1) % 20 == 0]
    assert snapshots[-1] == 5301
    for cycle in snapshots:
        population = pandas.read_csv(f"run-{cycle}.population")
        counts = population.taxon.value_counts().to_dict()
        rows = abundance[abundance.cycle == cycle]
        assert dict(zip(rows.taxon, rows.cells)) == folded_counts(counts, ancestor, smallest), cycle
        if smallest == 1:
            assert set(rows.taxon) == set(population.taxon)
    assert all(root_of(ancestor, row.taxon) == row.root for row in abundance.itertuples())


def test_each_ancestor_is_the_nearest_that_has_a_row_so_far(folder, seed):
    batch("--seed", seed, *FOUNDERS, "--cycles", 250, "--log-every", 5,
          "--abundance", "run.abundance", "--abundance-min", 4,
          "--phylogeny", "run.phylogeny", "--phylogeny-all", cwd=folder)
    abundance = pandas.read_csv("run.abundance", dtype={"ancestor": "Int64"})
    ancestor = ancestors_of(pandas.read_csv("run.phylogeny"))
    seen = set()
    for cycle, rows in abundance.groupby("cycle", sort=True):
        seen |= set(rows.taxon)
        for row in rows.itertuples():
            expected = ancestor[row.taxon]
            while expected is not None and expected not in seen:
                expected = ancestor[expected]
            named = None if pandas.isna(row.ancestor) else int(row.ancestor)
            assert named == expected, (cycle, row.taxon)
    # Extinct ancestors are named too: the file nests through them without a phylogeny.
    living_at = {cycle: set(rows.taxon) for cycle, rows in abundance.groupby("cycle")}
    assert any(not pandas.isna(row.ancestor) and row.ancestor not in living_at[row.cycle]
               for row in abundance.itertuples())


@pytest.mark.parametrize("smallest", [1, 3])
def test_a_resumed_run_writes_the_bytes_of_the_unbroken_run(folder, seed, smallest):
    common = ["--seed", seed, *FOUNDERS, "--log-every", 7, "--abundance-min", smallest]
    batch(*common, "--cycles", 300, "--abundance", "whole.abundance", cwd=folder)
    batch(*common, "--cycles", 150, "--abundance", "parts.abundance", "--save", "at150.sav",
          cwd=folder)
    # A run killed after its checkpoint wrote rows past it: they go, and the run goes on.
    batch("--load", "at150.sav", "--cycles", 40, "--abundance", "parts.abundance",
          "--abundance-min", smallest, "--log-every", 7, "--append", cwd=folder)
    batch("--load", "at150.sav", "--cycles", 150, "--abundance", "parts.abundance",
          "--abundance-min", smallest, "--log-every", 7, "--append", cwd=folder)
    whole = (folder / "whole.abundance").read_bytes()
    assert (folder / "parts.abundance").read_bytes() == whole
    assert whole.count(b"\n") > 100


def test_a_resume_leaves_a_file_that_is_no_abundance_file_whole(folder):
    batch("--load", FULL_WORLD, "--cycles", 20, "--save", "at.sav", cwd=folder)
    (folder / "notes.csv").write_text("cycle,notes\n5030,mine\n")
    done = subprocess.run([str(BIN / "tavo"), "batch", "--quiet", "--load", "at.sav",
                           "--cycles", "5", "--abundance", "notes.csv", "--append"],
                          cwd=folder, capture_output=True, text=True, check=False)
    assert done.returncode == 1
    assert "notes.csv: not an abundance file; it is left as it was" in done.stderr
    assert (folder / "notes.csv").read_text() == "cycle,notes\n5030,mine\n"


def test_python_writes_and_returns_the_rows_tavo_batch_writes(folder, seed):
    batch("--seed", seed, *FOUNDERS, "--cycles", 200, "--log-every", 4,
          "--abundance", "batch.abundance", "--abundance-min", 2, cwd=folder)
    world = tavo.World.load(FULL_WORLD, seed=seed)
    world.track_lineages()
    world.place_file(4, 9, EXAMPLES / "seiglivet.cel")
    world.place_file(19, 69, EXAMPLES / "vandrer.cel")
    world.run(100, every=4, abundance="python.abundance", abundance_min=2)
    world.run(96, every=4, abundance="python.abundance", abundance_min=2, append=True)
    world.step(4)
    batch_rows = (folder / "batch.abundance").read_text()
    assert (folder / "python.abundance").read_text() == batch_rows[:len(
        (folder / "python.abundance").read_text())]
    # abundance() goes on with the same table: the rows of the last cycle, as batch wrote them.
    table = world.abundance(min_cells=2)
    expected = pandas.read_csv(io.StringIO(batch_rows))
    expected = expected[expected.cycle == 5201].reset_index(drop=True)
    assert list(table.columns) == ["cycle", "taxon", "ancestor", "root", "cells"]
    pandas.testing.assert_frame_equal(table.reset_index(drop=True), expected, check_dtype=False)


def test_abundance_needs_the_lineages():
    world = tavo.World(seed=1)
    with pytest.raises(RuntimeError):
        world.abundance()


def test_tavostat_draws_the_muller_plot_of_a_run(folder, seed):
    batch("--seed", seed, *FOUNDERS, "--cycles", 300, "--log-every", 5,
          "--abundance", "run.abundance", "--abundance-min", 10, cwd=folder)
    done = subprocess.run([str(BIN / "tavostat"), "--muller", "run.abundance", "--png", "run.png"],
                          cwd=folder, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          check=False)
    assert done.returncode == 0, done.stderr
    assert (folder / "run.png").read_bytes().startswith(b"\x89PNG")
