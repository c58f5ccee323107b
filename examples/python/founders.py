"""Whose lineage holds the world: the files of a tavo batch run with two founders, read with
pandas, and the diversity file plotted with matplotlib.

    tavo batch --cycles 5000 --seed 1 --map examples/variert.kart \
        --cell 17,15=examples/gress.cel --cell 5,46=examples/seiglivet.cel --log-every 10 \
        --phylogeny phylogeny.csv --diversity diversity.csv --population population.csv
    /usr/bin/python3 examples/python/founders.py     # in the folder of the files

The founders are the roots 1 and 2, in the order of their --cell. Writes diversity.png.
"""

import matplotlib
import pandas

matplotlib.use("Agg")  # a file, never a window
from matplotlib import pyplot  # noqa: E402  (after the backend is chosen)

FOUNDERS = {1: "gress.cel", 2: "seiglivet.cel"}

phylogeny = pandas.read_csv("phylogeny.csv", index_col="id")
population = pandas.read_csv("population.csv")
ancestor = phylogeny.ancestor_list.str.strip("[]").replace("", "0").astype(int)
root = {}
for taxon in phylogeny.index:  # ancestors come first, so theirs is known
    root[taxon] = root[ancestor[taxon]] if ancestor[taxon] else taxon
cells = population.taxon.map(root).map(FOUNDERS).value_counts()
for founder in FOUNDERS.values():
    print(f"{founder}: {cells.get(founder, 0)} of {len(population)} cells")

diversity = pandas.read_csv("diversity.csv", index_col="cycle")
figure, axes = pyplot.subplots(3, 1, sharex=True, figsize=(8, 7))
diversity[["individuals", "species", "taxa"]].plot(ax=axes[0])
diversity[["shannon"]].plot(ax=axes[1])
diversity[["phylogenetic_diversity"]].plot(ax=axes[2])
axes[2].set_xlabel("cycle")
figure.savefig("diversity.png", dpi=80)
