"""The largest cycle number, 2**53 - 1: a world runs up to it and no further, so that every
world the module saves loads again, here and in `tavo batch`."""

import struct

import pytest

import tavo
from conftest import batch

LARGEST = 2**53 - 1
CYCLE_AT = 1870 * 128  # record 1871 holds the cycle number, an IEEE double


def world_at(folder, cycle):
    """A world with a cell, saved and its cycle number set to `cycle`; loaded back."""
    world = tavo.World(seed=1)
    world.place(11, 39, [10] * 8 + [200] + [0] * 11)
    world.save(folder / "start.sav")
    data = bytearray((folder / "start.sav").read_bytes())
    data[CYCLE_AT:CYCLE_AT + 8] = struct.pack("<d", cycle)
    (folder / "start.sav").write_bytes(bytes(data))
    return tavo.World.load(folder / "start.sav")


@pytest.mark.parametrize("start, method, n, refused", [
    (LARGEST - 1, "step", 1, None),
    (LARGEST - 2, "step", 2, None),
    (LARGEST - 1, "step", 2, "n: from cycle 9007199254740990 at most 1 cycles can be counted"),
    (LARGEST, "step", 1, "n: from cycle 9007199254740991 at most 0 cycles can be counted"),
    (LARGEST, "step", 0, None),
    (LARGEST - 3, "run", 3, None),
    (LARGEST - 3, "run", 4, "n: from cycle 9007199254740988 at most 3 cycles can be counted"),
])
def test_a_world_runs_up_to_the_largest_cycle_number_and_saves_what_loads(
        folder, start, method, n, refused):
    world = world_at(folder, start)
    if refused:
        with pytest.raises(ValueError, match=refused):
            getattr(world, method)(n)
        assert world.cycle == start
    else:
        getattr(world, method)(n)
        assert world.cycle == start + n
    world.save(folder / "out.sav")
    assert tavo.World.load(folder / "out.sav").cycle == world.cycle
    batch("--load", "out.sav", "--until", LARGEST, cwd=folder)
