"""A tavo.World that its constructor did not make (World.__new__ alone) is refused by every
call with a Python exception. Each call runs in an interpreter of its own, so that a crash fails
only its own case, by name."""

import pytest

import tavo
from conftest import run_alone

GRASS = [10] * 8 + [200] + [0] * 11

# Every method and property of tavo.World, called on an object that World.__new__ made without
# __init__. `load` is left out: a static method that makes a world of its own.
UNCONSTRUCTED_CALLS = {
    "abundance": "w.abundance()",
    "census": "w.census()",
    "clear": "w.clear()",
    "columns": "w.columns",
    "cycle": "w.cycle",
    "diversity": "w.diversity()",
    "energy": "w.energy",
    "genes": "w.genes",
    "individuals": "w.individuals",
    "load_map": "w.load_map('map.kart')",
    "mutation": "w.mutation",
    "mutation =": "w.mutation = 5",
    "occupied": "w.occupied",
    "phylogeny": "w.phylogeny()",
    "place": f"w.place(0, 0, {GRASS})",
    "place_file": "w.place_file(0, 0, 'cell.cel')",
    "population": "w.population()",
    "rows": "w.rows",
    "run": "w.run(1)",
    "save": "w.save('out.sav')",
    "seed": "w.seed",
    "set_terrain": "w.set_terrain('1' * 1840)",
    "species": "w.species",
    "step": "w.step(1)",
    "taxon": "w.taxon",
    "terrain": "w.terrain",
    "terrain_text": "w.terrain_text",
    "track_lineages": "w.track_lineages()",
    "write_phylogeny": "w.write_phylogeny('out.csv')",
    "write_population": "w.write_population('out.csv')",
    "__repr__": "repr(w)",
}

UNCONSTRUCTED_SCRIPT = """
import tavo
w = tavo.World.__new__(tavo.World)
try:
    {call}
except TypeError as refused:
    print("refused:", refused)
else:
    print("no exception")
"""


def test_the_table_holds_every_method_and_property():
    public = {name for name in dir(tavo.World) if not name.startswith("_")} - {"load"}
    called = {name.split(" ")[0] for name in UNCONSTRUCTED_CALLS}
    assert public <= called, f"not in the table: {sorted(public - called)}"


@pytest.mark.parametrize("name", UNCONSTRUCTED_CALLS)
def test_a_world_not_made_by_its_constructor_is_refused_by_every_call(folder, name):
    (folder / "cell.cel").write_bytes(bytes(GRASS))
    (folder / "map.kart").write_bytes(b"1" * 1840)
    status, output = run_alone(UNCONSTRUCTED_SCRIPT.format(call=UNCONSTRUCTED_CALLS[name]),
                               folder)
    assert status == 0, f"{name}: the interpreter ended with status {status}: {output}"
    assert "refused: this tavo.World was not made by its constructor" in output, name
    assert not (folder / "out.sav").exists() and not (folder / "out.csv").exists(), name


def test_a_world_made_by_new_and_then_init_is_a_world():
    world = tavo.World.__new__(tavo.World)
    world.__init__(seed=1)
    world.place(11, 39, GRASS)
    world.step(3)
    assert world.cycle == 4 and world.seed == 1


def test_a_call_on_what_is_no_world_is_a_type_error():
    with pytest.raises(TypeError, match="incompatible function arguments"):
        tavo.World.step(object(), 1)
