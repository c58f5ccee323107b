"""The same seed, cells and cycles give the same files from Python as from `tavo batch`."""

import subprocess

import pytest

import tavo
from conftest import BIN, EXAMPLES, FULL_WORLD, batch


def test_a_seeded_run_writes_the_same_world_log_and_table(folder, seed):
    batch("--seed", seed, "--map", EXAMPLES / "variert.kart",
          "--cell", f"12,40={EXAMPLES / 'gress.cel'}", "--cell", f"5,10={EXAMPLES / 'seiglivet.cel'}",
          "--mutation", 15, "--cycles", 300, "--log", "batch.log", "--log-every", 7,
          "--save", "batch.sav", cwd=folder)
    world = tavo.World(seed=seed)
    world.load_map(EXAMPLES / "variert.kart")
    world.place_file(11, 39, EXAMPLES / "gress.cel")
    world.place_file(4, 9, EXAMPLES / "seiglivet.cel")
    world.mutation = 15
    world.run(300, every=7, log="python.log", csv="python.csv")
    world.save("python.sav")
    for kind in ("sav", "log"):
        assert (folder / f"python.{kind}").read_bytes() == (folder / f"batch.{kind}").read_bytes(), kind
    subprocess.run([str(BIN / "tavostat"), "--csv", "batch.csv", "batch.log"], cwd=folder,
                   check=True, stdin=subprocess.DEVNULL)
    assert (folder / "python.csv").read_bytes() == (folder / "batch.csv").read_bytes()


def test_a_log_past_the_writers_buffer_appended_in_two_runs_is_the_batch_runs(folder, seed):
    # 1500 records are more than the 64 KiB the log's writer gathers before it writes.
    batch("--seed", seed, "--cell", f"12,40={EXAMPLES / 'gress.cel'}", "--cycles", 3000,
          "--log", "batch.log", cwd=folder)
    world = tavo.World(seed=seed)
    world.place_file(11, 39, EXAMPLES / "gress.cel")
    world.run(1500, log="python.log")
    assert (folder / "python.log").stat().st_size > 1 << 16
    world.run(1500, log="python.log", append=True)
    assert (folder / "python.log").read_bytes() == (folder / "batch.log").read_bytes()


@pytest.mark.parametrize("seeded", [True, False])
def test_a_loaded_world_goes_on_as_batch_goes_on(folder, seed, seeded):
    # A checkpoint of a seeded run: with a seed the seed wins, without one its generator resumes.
    batch("--load", FULL_WORLD, "--seed", seed, "--cycles", 50, "--save", "start.sav", cwd=folder)
    given = ["--seed", seed + 1] if seeded else []
    batch("--load", "start.sav", *given, "--cycles", 120, "--log", "batch.log",
          "--save", "batch.sav", cwd=folder)
    world = tavo.World.load("start.sav", seed=seed + 1 if seeded else None)
    world.step(60)
    world.run(60, log="python.log")
    world.save("python.sav")
    assert (folder / "python.sav").read_bytes() == (folder / "batch.sav").read_bytes()
    # The log holds the last 60 cycles only, as the end of batch's.
    ours = (folder / "python.log").read_bytes()
    assert (folder / "batch.log").read_bytes().endswith(ours) and ours


def test_the_lineage_files_are_the_same(folder, seed):
    batch("--seed", seed, "--cell", f"12,40={EXAMPLES / 'gress.cel'}",
          "--cell", f"5,10={EXAMPLES / 'seiglivet.cel'}", "--cycles", 400, "--log-every", 3,
          "--phylogeny", "batch.phy", "--diversity", "batch.div", "--population", "batch.pop",
          cwd=folder)
    world = tavo.World(seed=seed)
    world.track_lineages()
    world.place_file(11, 39, EXAMPLES / "gress.cel")
    world.place_file(4, 9, EXAMPLES / "seiglivet.cel")
    world.run(150, every=3, diversity="python.div")
    world.run(250, every=3, diversity="python.div", append=True)
    world.write_phylogeny("python.phy")
    world.write_population("python.pop")
    for kind in ("phy", "div", "pop"):
        assert (folder / f"python.{kind}").read_bytes() == (folder / f"batch.{kind}").read_bytes(), kind


def cell_options(cells):
    """`tavo batch --cell` for each example cell file placed at a (row, column) from 0."""
    return [option for (row, column), name in cells.items()
            for option in ("--cell", f"{row + 1},{column + 1}={EXAMPLES / name}")]


# The classic world, and a world of another size resumed with the file's generator and with a
# seed given (which wins, as with batch).
RESUMED = [
    (None, {(11, 39): "gress.cel", (4, 9): "seiglivet.cel"}, False),
    ((40, 25), {(3, 20): "gress.cel", (30, 2): "seiglivet.cel"}, False),
    ((40, 25), {(3, 20): "gress.cel", (30, 2): "seiglivet.cel"}, True),
]


@pytest.mark.parametrize("size, cells, seeded", RESUMED, ids=["classic", "sized", "sized-seeded"])
def test_a_checkpoint_with_its_lineage_resumes_as_batch_resumes(folder, seed, size, cells, seeded):
    sizing = ["--size", f"{size[0]}x{size[1]}"] if size else []
    lineage = ["--phylogeny", "batch.phy", "--diversity", "batch.div", "--population", "batch.pop"]
    batch(*sizing, "--seed", seed, *cell_options(cells), "--cycles", 100, *lineage,
          "--save", "start.sav", cwd=folder)
    given = ["--seed", seed + 1] if seeded else []
    batch("--load", "start.sav", *given, "--cycles", 150, *lineage, "--append",
          "--save", "batch.sav", cwd=folder)
    world = tavo.World(seed=seed, **({"rows": size[0], "columns": size[1]} if size else {}))
    world.track_lineages()
    for (row, column), name in cells.items():
        world.place_file(row, column, EXAMPLES / name)
    world.run(100, diversity="python.div")
    world.save("python-start.sav")
    resumed = tavo.World.load("python-start.sav", seed=seed + 1 if seeded else None)
    assert (resumed.rows, resumed.columns) == (world.rows, world.columns)
    resumed.track_lineages()
    resumed.run(150, diversity="python.div", append=True)
    resumed.save("python.sav")
    resumed.write_phylogeny("python.phy")
    resumed.write_population("python.pop")
    assert (folder / "python-start.sav").read_bytes() == (folder / "start.sav").read_bytes()
    for kind in ("sav", "phy", "div", "pop"):
        assert (folder / f"python.{kind}").read_bytes() == (folder / f"batch.{kind}").read_bytes(), kind


@pytest.mark.parametrize("rows, columns", [(1, 1), (1, 7), (7, 1), (5, 9), (300, 300)])
def test_a_sized_world_writes_the_files_of_tavo_batch_size(folder, seed, rows, columns):
    # A map in rows of digits, two founders apart, every lineage file and the CSV.
    (folder / "rows.map").write_text("".join(
        "".join("12"[(r * columns + c) % 7 == 0] for c in range(columns)) + "\n"
        for r in range(rows)))
    cells = {(rows // 2, columns // 2): "gress.cel", (0, 0): "seiglivet.cel"}
    outputs = ["--csv", "batch.csv", "--phylogeny", "batch.phy", "--population", "batch.pop",
               "--diversity", "batch.div", "--abundance", "batch.abd"]
    batch("--size", f"{rows}x{columns}", "--seed", seed, "--map", "rows.map", "--mutation", 20,
          *cell_options(cells), "--cycles", 300, "--log-every", 9, *outputs, cwd=folder)
    world = tavo.World(seed=seed, rows=rows, columns=columns)
    world.track_lineages()
    world.load_map("rows.map")
    for (row, column), name in cells.items():
        world.place_file(row, column, EXAMPLES / name)
    world.mutation = 20
    world.run(300, every=9, csv="python.csv", diversity="python.div", abundance="python.abd")
    world.write_phylogeny("python.phy")
    world.write_population("python.pop")
    for kind in ("csv", "phy", "pop", "div", "abd"):
        assert (folder / f"python.{kind}").read_bytes() == (folder / f"batch.{kind}").read_bytes(), kind


def test_a_sized_worlds_log_is_the_batch_runs_within_16_bits(folder, seed):
    batch("--size", "181x181", "--seed", seed, "--cell", f"90,90={EXAMPLES / 'gress.cel'}",
          "--cycles", 200, "--log", "batch.log", "--log-every", 3, cwd=folder)
    world = tavo.World(seed=seed, rows=181, columns=181)
    world.place_file(89, 89, EXAMPLES / "gress.cel")
    world.run(200, every=3, log="python.log")
    assert (folder / "python.log").read_bytes() == (folder / "batch.log").read_bytes()
