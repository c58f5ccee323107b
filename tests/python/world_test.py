"""A world in memory: its start, its state as arrays, the operations that change it."""

import numpy as np
import pytest

import tavo
from conftest import EXAMPLES

GRESS = (EXAMPLES / "gress.cel").read_bytes()


def test_a_new_world_is_the_start_up_world():
    world = tavo.World(seed=5)
    assert (world.seed, world.cycle, world.individuals, world.species, world.mutation) == \
        (5, 1, 0, 0, 10)
    assert (world.terrain == 1).all() and world.terrain.shape == (23, 80)
    assert (world.energy == 255).all()
    assert not world.occupied.any()
    assert world.genes.shape == (23, 80, 20) and not world.genes.any()
    assert world.terrain_text == ("1" * 80 + "\n") * 23


def test_without_a_seed_the_clock_gives_one_and_says_which():
    seed = tavo.World().seed
    assert isinstance(seed, int) and 0 <= seed < 2**64


def test_arrays_are_read_only_copies_that_never_change_under_the_user():
    world = tavo.World(seed=1)
    energy = world.energy
    with pytest.raises(ValueError):
        energy[0, 0] = 3
    world.place(0, 0, GRESS)
    world.step(5)
    assert (energy == 255).all()
    assert world.energy is not world.energy


def test_rows_and_columns_count_from_0():
    world = tavo.World(seed=1)
    world.place_file(11, 39, EXAMPLES / "gress.cel")
    world.place(22, 79, list(range(1, 21)))
    assert world.occupied.sum() == 2 == world.individuals
    assert world.occupied[11, 39] and world.occupied[22, 79]
    assert bytes(world.genes[11, 39]) == GRESS
    assert list(world.genes[22, 79]) == list(range(1, 21))
    world.place(22, 79, [0] * 20)
    assert world.individuals == 1


def test_terrain_from_text_array_and_map_file():
    world = tavo.World(seed=1)
    digits = np.arange(23 * 80).reshape(23, 80) % 8
    world.set_terrain(digits)
    assert (world.terrain == digits).all()
    world.set_terrain(world.terrain_text.replace("7", "9"))
    assert (world.terrain == np.where(digits == 7, 9, digits)).all()
    world.load_map(EXAMPLES / "variert.kart")
    text = (EXAMPLES / "variert.kart").read_bytes()[:1840].decode("cp865")
    assert world.terrain_text.replace("\n", "") == text


def test_census_names_the_csv_columns():
    world = tavo.World(seed=1)
    world.place(0, 0, GRESS)
    world.place(0, 1, GRESS)
    world.place(5, 5, [1] * 20)
    world.mutation = -4
    assert world.census() == {
        "cycle": 1, "individuals": 3, "mutation_frequency": -4, "terrain0": 0,
        "terrain1": 1840, "terrain2": 0, "terrain3": 0, "terrain4": 0, "terrain5": 0,
        "terrain6": 0, "terrain7": 0, "species": 2}


def test_clear_removes_the_cells_and_keeps_the_rest():
    world = tavo.World(seed=3)
    world.place(4, 4, GRESS)
    world.step(20)
    terrain, energy, cycle = world.terrain, world.energy, world.cycle
    world.clear()
    assert world.individuals == 0 and not world.genes.any()
    assert (world.terrain == terrain).all() and (world.energy == energy).all()
    assert world.cycle == cycle


def test_save_and_load_go_on_with_the_same_draws(folder, seed):
    world = tavo.World(seed=seed)
    world.place(11, 39, GRESS)
    world.step(30)
    world.save("a.sav")
    resumed = tavo.World.load("a.sav")
    assert resumed.seed is None and resumed.cycle == world.cycle == 31
    world.step(30)
    resumed.step(30)
    world.save("b.sav")
    resumed.save("c.sav")
    assert (folder / "b.sav").read_bytes() == (folder / "c.sav").read_bytes()


def test_a_seed_given_to_load_wins_over_the_files_generator(folder):
    world = tavo.World(seed=1)
    world.place(11, 39, GRESS)
    world.save("a.sav")
    loaded = tavo.World.load("a.sav", seed=2)
    fresh = tavo.World(seed=2)
    fresh.place(11, 39, GRESS)
    for w in (loaded, fresh):
        w.step(40)
    assert (loaded.genes == fresh.genes).all() and loaded.seed == 2


def test_the_statistics_without_pandas_are_numpy_arrays(monkeypatch):
    import sys
    monkeypatch.setitem(sys.modules, "pandas", None)
    world = tavo.World(seed=1)
    world.place(11, 39, GRESS)
    table = world.run(10, every=5)
    assert list(table) == ["cycle", "individuals", "mutation_frequency"] + \
        [f"terrain{k}" for k in range(8)] + ["species"]
    assert list(table["cycle"]) == [6, 11] and table["cycle"].dtype == np.int64


def test_the_statistics_with_pandas_are_a_data_frame():
    pandas = pytest.importorskip("pandas")
    world = tavo.World(seed=1)
    world.place(11, 39, GRESS)
    frame = world.run(3)
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame["cycle"]) == [2, 3, 4]
    assert frame.iloc[-1].to_dict() == world.census()


def test_the_lineage_tables_agree_with_the_world(seed):
    world = tavo.World(seed=seed)
    world.track_lineages()
    world.place(11, 39, GRESS)
    world.place(3, 3, GRESS)
    assert list(world.phylogeny()["ancestor_list"]) == ["[]", "[]"]
    world.step(200)
    population = world.population()
    taxon = world.taxon
    assert len(population) == world.individuals == (taxon > 0).sum()
    assert list(population["taxon"]) == list(taxon[taxon > 0])
    assert list(population["row"] - 1) == list(np.nonzero(taxon)[0])
    phylogeny = world.phylogeny().set_index("id")
    living = phylogeny[phylogeny["destruction_time"] == float("inf")]
    assert set(living.index) == set(population["taxon"])
    assert living["num_orgs"].sum() == world.individuals
    [row] = world.diversity().to_dict("records")
    assert (row["cycle"], row["individuals"], row["species"], row["taxa"]) == \
        (world.cycle, world.individuals, world.species, len(living))


def test_clear_ends_every_living_taxon():
    world = tavo.World(seed=2)
    world.track_lineages()
    world.place(11, 39, GRESS)
    world.step(30)
    world.clear()
    assert (world.taxon == 0).all() and world.diversity()["taxa"][0] == 0


def test_without_lineages_the_lineage_calls_say_so():
    world = tavo.World(seed=1)
    for call in (world.phylogeny, world.diversity, world.population, lambda: world.taxon,
                 lambda: world.write_phylogeny("x")):
        with pytest.raises(RuntimeError, match="track_lineages"):
            call()
    with pytest.raises(ValueError, match="diversity needs the lineages"):
        world.run(1, diversity="d.csv")
