"""Two founders on the varied map: whose lineage holds the world after 5000 cycles, and a plot
of the diversity file.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/two_founders.py [SEED]

Writes diversity.csv and diversity.png into the current folder.
"""

import pathlib
import sys

import matplotlib
import pandas

import tavo

matplotlib.use("Agg")  # a file, never a window
from matplotlib import pyplot  # noqa: E402  (after the backend is chosen)

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent
FOUNDERS = {"gress.cel": (16, 14), "seiglivet.cel": (4, 45)}  # rows and columns from 0, on "1"


def roots_of(phylogeny):
    """Each taxon's root: the founder its line of descent goes back to."""
    ancestor = phylogeny.set_index("id")["ancestor_list"].str.strip("[]")
    ancestor = pandas.to_numeric(ancestor, errors="coerce")
    roots = {}
    for taxon in ancestor.index:
        line = [taxon]
        while not pandas.isna(ancestor[line[-1]]) and line[-1] not in roots:
            line.append(int(ancestor[line[-1]]))
        root = roots.get(line[-1], line[-1])
        roots.update((t, root) for t in line)
    return roots


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    # variert.kart is a classic map: the world has the classic size, as without rows and columns.
    world = tavo.World(seed=seed, rows=tavo.ROWS, columns=tavo.COLUMNS)
    world.track_lineages()  # before placing, so that each founder roots a lineage of its own
    world.load_map(EXAMPLES / "variert.kart")
    founder_of_root = {}
    for root, (name, (row, column)) in enumerate(FOUNDERS.items(), start=1):
        world.place_file(row, column, EXAMPLES / name)
        founder_of_root[root] = name
    pathlib.Path("diversity.csv").unlink(missing_ok=True)  # a new file, not one to add to
    world.run(5000, every=10, diversity="diversity.csv")

    roots = roots_of(world.phylogeny())
    cells = world.population()["taxon"].map(roots).map(founder_of_root).value_counts()
    print(f"after {world.cycle - 1} cycles (seed {seed}, {world.rows} x {world.columns}): "
          f"{world.individuals} cells, {world.species} species")
    for name in FOUNDERS:
        print(f"  {name}: {cells.get(name, 0)} cells of its lineage")

    diversity = pandas.read_csv("diversity.csv", index_col="cycle")
    figure, axes = pyplot.subplots(2, 1, sharex=True, figsize=(8, 6))
    diversity[["individuals", "species", "taxa"]].plot(ax=axes[0])
    diversity[["shannon", "simpson"]].plot(ax=axes[1])
    axes[0].set_title(f"Two founders on variert.kart, seed {seed}")
    axes[1].set_xlabel("cycle")
    figure.savefig("diversity.png")
    print("wrote diversity.csv and diversity.png")


if __name__ == "__main__":
    main()
