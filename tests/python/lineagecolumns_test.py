"""The phylogeny's mutations against the genomes, the population's roots against the tree."""

import csv
import shutil
import subprocess

import pandas
import pytest

import tavo
from conftest import EXAMPLES, FULL_WORLD, batch

RUN = ["--load", FULL_WORLD, "--cell", f"5,10={EXAMPLES / 'seiglivet.cel'}",
       "--cell", f"20,70={EXAMPLES / 'vandrer.cel'}", "--mutation", 40, "--cycles", 200]


def mutations_between(ancestor, own):
    """The genes (from 1) in which two genomes of 40 hex digits differ, as the file writes them."""
    before = bytes.fromhex(ancestor)
    after = bytes.fromhex(own)
    return " ".join(f"g{gene + 1}:{before[gene]}>{after[gene]}"
                    for gene in range(20) if before[gene] != after[gene])


@pytest.mark.parametrize("kept", ["ancestry", "all"])
def test_the_mutations_are_what_differs_from_the_ancestors_genome(folder, seed, kept):
    batch("--seed", seed, *RUN, "--phylogeny", "run.phylogeny",
          *(["--phylogeny-all"] if kept == "all" else []), cwd=folder)
    phylogeny = pandas.read_csv("run.phylogeny", dtype={"genome": str, "mutations": str},
                                keep_default_na=False)
    assert list(phylogeny.columns)[-2:] == ["genome", "mutations"]
    genome = dict(zip(phylogeny.id, phylogeny.genome))
    branches = 0
    for row in phylogeny.itertuples():
        if row.ancestor_list == "[]":
            assert row.mutations == "", row.id
            continue
        ancestor = int(row.ancestor_list[1:-1])
        assert row.mutations == mutations_between(genome[ancestor], row.genome), row.id
        assert row.mutations, row.id  # a new taxon differs in some gene
        branches += 1
    assert branches > 50


def test_the_other_readers_of_the_phylogeny_read_the_new_column(folder, seed):
    batch("--seed", seed, *RUN, "--phylogeny", "run.phylogeny", cwd=folder)
    with open("run.phylogeny", newline="") as file:
        rows = list(csv.DictReader(file))
    assert all(len(row) == 10 and None not in row for row in rows)
    assert any(row["mutations"].startswith("g") for row in rows)
    if shutil.which("Rscript") is None:
        pytest.skip("Rscript is not installed")
    script = ('d <- read.csv("run.phylogeny", colClasses = c(genome = "character", '
              'mutations = "character")); cat(ncol(d), nrow(d), '
              'sum(grepl("^g[0-9]+:[0-9]+>[0-9]+", d$mutations)), sum(d$mutations == ""))')
    done = subprocess.run(["Rscript", "-e", script], capture_output=True, text=True, check=True)
    columns, count, mutated, roots = map(int, done.stdout.split())
    assert (columns, count) == (10, len(rows))
    assert mutated == sum(1 for row in rows if row["ancestor_list"] != "[]")
    assert roots == sum(1 for row in rows if row["ancestor_list"] == "[]")


def test_each_cells_root_is_the_root_of_its_taxon(folder, seed):
    batch("--seed", seed, *RUN, "--phylogeny", "run.phylogeny", "--population", "run.population",
          cwd=folder)
    phylogeny = pandas.read_csv("run.phylogeny")
    ancestor = {row.id: (int(row.ancestor_list[1:-1]) if row.ancestor_list != "[]" else None)
                for row in phylogeny.itertuples()}
    population = pandas.read_csv("run.population")
    assert list(population.columns)[-1] == "root"
    for row in population.itertuples():
        taxon = row.taxon
        while ancestor[taxon] is not None:
            taxon = ancestor[taxon]
        assert row.root == taxon, (row.row, row.column)
    # The two founders placed over the full world hold roots of their own.
    assert population.root.nunique() > 2


def test_python_population_has_the_roots_of_the_file(folder, seed):
    world = tavo.World.load(FULL_WORLD, seed=seed)
    world.track_lineages()
    world.place_file(4, 9, EXAMPLES / "seiglivet.cel")
    world.step(60)
    world.write_population("python.population")
    table = world.population()
    assert list(table.columns) == ["row", "column", "terrain", "energy", "taxon", "genome", "root"]
    from_file = pandas.read_csv("python.population")
    assert list(table.root) == list(from_file.root)
    phylogeny = world.phylogeny()
    roots = set(phylogeny[phylogeny.ancestor_list == "[]"].id)
    assert set(table.root) <= roots
    assert all(isinstance(text, str) for text in phylogeny.mutations)
