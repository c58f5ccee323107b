"""A status file's lineage that is none of its world's (forged, damaged) is a ValueError naming
the file when it is loaded, never a crash or another exception later. Each case runs in an
interpreter of its own, so that a crash fails only its own case, by name."""

import struct

import pytest

import tavo
from conftest import run_alone

GRASS = [10] * 8 + [200] + [0] * 11

LINEAGE_AT = 1873 * 128  # the lineage's section: its mark, length, bytes and FNV-1a hash
FIRST_TAXON = 16  # in the lineage's bytes, after the next id and the count of taxa
ORIGIN, DESTRUCTION = 16, 24  # in a taxon's 76 bytes


def fnv1a(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) % 2**64
    return value


def lineage_of(data):
    assert data[LINEAGE_AT:LINEAGE_AT + 8] == b"TAVOTAXA"
    (length,) = struct.unpack_from("<Q", data, LINEAGE_AT + 8)
    return bytearray(data[LINEAGE_AT + 16:LINEAGE_AT + 16 + length])


def with_lineage(data, lineage, hashed=True):
    """The status file's bytes with another lineage, hashed as a save hashes it unless not."""
    (length,) = struct.unpack_from("<Q", data, LINEAGE_AT + 8)
    hash_value = fnv1a(lineage) if hashed else fnv1a(lineage) ^ 1
    return (data[:LINEAGE_AT + 8] + struct.pack("<Q", len(lineage)) + bytes(lineage)
            + struct.pack("<Q", hash_value) + data[LINEAGE_AT + 24 + length:])


def time_set(offset, value):
    def forge(lineage):
        struct.pack_into("<d", lineage, FIRST_TAXON + offset, value)
        return lineage
    return forge


def word_set(offset, value):
    def forge(lineage):
        struct.pack_into("<Q", lineage, offset, value)
        return lineage
    return forge


@pytest.mark.parametrize("shape, forge, hashed", [
    ("an origin time of 1e308", time_set(ORIGIN, 1e308), True),
    ("an origin time of 2**53", time_set(ORIGIN, 2.0**53), True),
    ("a negative origin time", time_set(ORIGIN, -1.0), True),
    ("an origin time that is not whole", time_set(ORIGIN, 2.5), True),
    ("an origin time that is NaN", time_set(ORIGIN, float("nan")), True),
    ("a destruction time of 1e308", time_set(DESTRUCTION, 1e308), True),
    ("ids beyond 2**63 - 1", word_set(0, 2**63 + 1), True),
    ("more taxa than bytes", word_set(8, 2**40), True),
    ("a taxon that is none of the cells'", word_set(FIRST_TAXON, 2**30), True),
    ("cut short", lambda lineage: lineage[:-8], True),
    ("a hash that does not match", lambda lineage: lineage, False),
])
def test_a_forged_lineage_is_a_value_error_naming_the_file(folder, shape, forge, hashed):
    world = tavo.World(seed=1)
    world.track_lineages()
    world.place(11, 39, GRASS)
    world.step(30)
    world.save(folder / "good.sav")
    good = (folder / "good.sav").read_bytes()
    tavo.World.load(folder / "good.sav").track_lineages()
    forged = with_lineage(good, forge(lineage_of(good)), hashed)
    (folder / "forged.sav").write_bytes(forged)
    status, output = run_alone(f"""
        import tavo
        try:
            world = tavo.World.load("forged.sav")
            world.track_lineages()
            world.phylogeny()
        except ValueError as refused:
            print("refused:", refused)
        else:
            print("no exception")
        """, folder)
    assert status == 0, f"{shape}: the interpreter ended with status {status}: {output}"
    assert "refused: forged.sav: holds a lineage that is not one of its world" in output, (
        f"{shape}: {output}")
