"""Worlds of other sizes than the classic one: every array in the world's shape, every row and
column within it, the lineage's files and the run's outputs of that size."""

import threading

import numpy as np
import pandas
import pytest

import tavo
from conftest import EXAMPLES

GRESS = (EXAMPLES / "gress.cel").read_bytes()
SIZES = [(1, 1), (1, 7), (7, 1), (5, 9), (300, 300)]


def sized(rows, columns, seed=1):
    return tavo.World(seed=seed, rows=rows, columns=columns)


def test_the_classic_size_is_the_default():
    world = tavo.World(seed=1)
    assert (world.rows, world.columns) == (tavo.ROWS, tavo.COLUMNS) == (23, 80)
    assert repr(world) == "<tavo.World cycle 1, 0 individuals>"


@pytest.mark.parametrize("rows, columns", SIZES)
def test_every_array_has_the_worlds_shape(rows, columns):
    world = sized(rows, columns)
    world.track_lineages()
    assert (world.rows, world.columns) == (rows, columns)
    for name in ("terrain", "energy", "occupied", "taxon"):
        assert getattr(world, name).shape == (rows, columns), name
    assert world.genes.shape == (rows, columns, 20)
    assert (world.terrain == 1).all() and (world.energy == 255).all()
    assert world.terrain_text == ("1" * columns + "\n") * rows
    assert world.census()["terrain1"] == rows * columns
    assert repr(world) == f"<tavo.World {rows} x {columns}, cycle 1, 0 individuals>"


@pytest.mark.parametrize("rows, columns", SIZES)
def test_the_last_row_and_column_hold_a_cell_and_one_past_them_is_refused(rows, columns):
    world = sized(rows, columns)
    world.track_lineages()
    world.place(rows - 1, columns - 1, GRESS)
    assert world.occupied[rows - 1, columns - 1] and world.individuals == 1
    assert bytes(world.genes[rows - 1, columns - 1]) == GRESS
    assert world.taxon[rows - 1, columns - 1] == 1
    # The lineage's files count rows and columns from 1, as the files do.
    population = world.population()
    assert (population["row"][0], population["column"][0]) == (rows, columns)
    with pytest.raises(ValueError, match=f"^row must be from 0 to {rows - 1}, not {rows}$"):
        world.place(rows, 0, GRESS)
    last = columns - 1
    with pytest.raises(ValueError, match=f"^column must be from 0 to {last}, not {columns}$"):
        world.place_file(0, columns, EXAMPLES / "gress.cel")
    with pytest.raises(ValueError, match="^row must be from 0 to"):
        world.place(-1, 0, GRESS)


@pytest.mark.parametrize("rows, columns", SIZES)
def test_terrain_is_taken_in_the_worlds_shape(rows, columns):
    world = sized(rows, columns)
    digits = np.arange(rows * columns).reshape(rows, columns) % 10
    world.set_terrain(digits)
    assert (world.terrain == digits).all()
    world.set_terrain(world.terrain_text.replace("0", "5"))
    assert (world.terrain == np.where(digits == 0, 5, digits)).all()
    with pytest.raises(ValueError, match=f"^terrain must hold {rows * columns} digits, not "):
        world.set_terrain("1" * (rows * columns + 1))
    with pytest.raises(ValueError, match=rf"^terrain must be {rows} x {columns}, not \({rows}, "):
        world.set_terrain(np.ones((rows, columns + 1), dtype=int))


@pytest.mark.parametrize("arguments, text", [
    ({"rows": 0}, "rows must be from 1 to 10000, not 0"),
    ({"columns": 10001}, "columns must be from 1 to 10000, not 10001"),
    ({"rows": -5, "columns": 3}, "rows must be from 1 to 10000, not -5"),
    ({"rows": 10000, "columns": 1678},
     r"a world holds at most 16777216 positions, not 16780000 \(10000 x 1678\)"),
])
def test_a_size_beyond_the_bounds_says_them(arguments, text):
    with pytest.raises(ValueError, match=f"^{text}$"):
        tavo.World(seed=1, **arguments)


def test_the_longest_sides_are_made():
    # The most positions, 10000 x 1677, take some 800 MB: the bound is the engine's own.
    assert tavo.World(seed=1, rows=1, columns=10000).terrain.shape == (1, 10000)
    assert tavo.World(seed=1, rows=10000, columns=1).terrain.shape == (10000, 1)


def test_a_size_is_given_by_keyword_as_a_whole_number():
    with pytest.raises(TypeError):
        tavo.World(1, 5, 9)
    with pytest.raises(TypeError, match="rows must be a whole number, not float"):
        tavo.World(seed=1, rows=5.0, columns=9)
    assert tavo.World(seed=1, rows=np.int64(5), columns=9).rows == 5


def test_a_world_of_more_positions_than_the_log_counts_refuses_it_and_names_csv(folder):
    world = sized(4, 8192)
    with pytest.raises(ValueError, match="log: a world of more than 32767 positions .*csv=PATH"):
        world.run(5, log="run.log", csv="run.csv")
    assert not (folder / "run.log").exists() and not (folder / "run.csv").exists()
    assert world.cycle == 1
    # Within the log's 16 bits a world of another size logs as the classic one.
    largest = sized(7, 4681)
    largest.place(0, 100, GRESS)
    largest.run(5, log="run.log")
    assert len((folder / "run.log").read_bytes().splitlines()) == 5 * 12


def test_a_large_worlds_csv_and_table_hold_counts_past_16_bits(folder, seed):
    world = sized(300, 300, seed)
    for column in range(0, 300, 10):  # founders enough that grass never dies out
        world.place(150, column, GRESS)
    world.mutation = 0  # one species: grass fills the world
    table = world.run(400, every=100, csv="run.csv")
    csv = pandas.read_csv(folder / "run.csv")
    assert list(csv["cycle"]) == [101, 201, 301, 401]
    assert (csv.to_numpy() == table.to_numpy()).all()
    assert csv["individuals"].iloc[-1] == world.individuals > 32767
    assert csv["terrain1"].iloc[0] + csv["terrain2"].iloc[0] > 32767


def test_the_lineage_outputs_of_a_sized_world(folder, seed):
    world = sized(7, 1, seed)
    world.track_lineages()
    world.place(0, 0, GRESS)
    world.place(6, 0, [10] * 20)
    world.run(60, every=10, diversity="run.div", abundance="run.abd")
    population = world.population()
    assert len(population) == world.individuals
    assert population["row"].between(1, 7).all() and (population["column"] == 1).all()
    assert set(world.phylogeny()["id"]) >= set(population["taxon"])
    assert world.diversity()["individuals"][0] == world.individuals
    assert world.abundance()["cells"].sum() == world.individuals
    assert len(pandas.read_csv(folder / "run.div")) == 6
    world.write_population("run.pop")
    written = pandas.read_csv(folder / "run.pop")
    assert len(written) == world.individuals and written["row"].between(1, 7).all()


def test_a_map_file_of_the_worlds_rows_and_columns(folder):
    (folder / "five.kart").write_text("".join(("0123456789" * 2)[r:r + 9] + "\n" for r in range(5)))
    world = sized(5, 9)
    world.load_map("five.kart")
    assert world.terrain_text == (folder / "five.kart").read_text()
    with pytest.raises(ValueError, match="^five.kart: "):
        sized(9, 5).load_map("five.kart")
    with pytest.raises(ValueError, match=r"variert.kart: a classic map \(a line of 1840\)"):
        sized(5, 9).load_map(EXAMPLES / "variert.kart")
    with pytest.raises(ValueError, match="^five.kart: "):
        tavo.World(seed=1).load_map("five.kart")


def test_a_sized_world_saves_and_loads_with_its_size_and_draws(folder, seed):
    world = sized(5, 9, seed)
    world.track_lineages()
    world.place(2, 4, GRESS)
    world.step(30)
    world.save("a.sav")
    resumed = tavo.World.load("a.sav")
    assert (resumed.rows, resumed.columns, resumed.seed, resumed.cycle) == (5, 9, None, 31)
    assert (resumed.genes == world.genes).all() and (resumed.energy == world.energy).all()
    resumed.track_lineages()
    for w, name in ((world, "b.sav"), (resumed, "c.sav")):
        w.step(30)
        w.save(name)
    assert (folder / "b.sav").read_bytes() == (folder / "c.sav").read_bytes()
    assert world.phylogeny().equals(resumed.phylogeny())
    # A sized world's file is never the classic form, whose first record is a gene record.
    assert (folder / "a.sav").read_bytes()[:2] != b"\x14\x00"


@pytest.mark.parametrize("damage", ["cut", "flipped"])
def test_a_damaged_sized_status_file_is_refused_whole(folder, damage):
    world = sized(5, 9)
    world.place(2, 4, GRESS)
    world.save("a.sav")
    data = bytearray((folder / "a.sav").read_bytes())
    if damage == "cut":
        data = data[:-1]
    else:
        data[len(data) // 2] ^= 1
    (folder / "bad.sav").write_bytes(bytes(data))
    with pytest.raises(ValueError, match="bad.sav: not a valid status file"):
        tavo.World.load("bad.sav")


def test_sized_worlds_in_threads_run_as_they_run_alone(seed):
    def started(rows, columns, offset):
        world = sized(rows, columns, seed + offset)
        for column in range(0, columns, 10):  # founders enough that grass never dies out
            world.place(rows // 2, column, GRESS)
        return world

    shapes = [(40, 60), (60, 40), (23, 80), (1, 2000)]
    alone = []
    for k, shape in enumerate(shapes):
        world = started(*shape, k)
        world.step(150)
        alone.append(world.genes)
    worlds = [started(*shape, k) for k, shape in enumerate(shapes)]
    threads = [threading.Thread(target=w.step, args=(150,)) for w in worlds]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for world, genes in zip(worlds, alone):
        assert (world.genes == genes).all() and world.genes.any()
