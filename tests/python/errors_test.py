"""Bad arguments and files: an exception naming what is wrong, never an abort."""

import errno
import os
import signal
import subprocess
import time

import numpy
import pytest

import tavo
from conftest import BIN, EXAMPLES

GENES = [1] * 20


def endless():
    """Genes without end, as far as a caller that takes no more than it needs can tell."""
    for _ in range(10_000):
        yield 1
    raise AssertionError("more than 10000 values were taken")


@pytest.mark.parametrize("call, error, text", [
    (lambda w: w.place(23, 0, GENES), ValueError, "row must be from 0 to 22, not 23"),
    (lambda w: w.place(-1, 0, GENES), ValueError, "row must be from 0 to 22, not -1"),
    (lambda w: w.place(0, 80, GENES), ValueError, "column must be from 0 to 79, not 80"),
    (lambda w: w.place(0.5, 0, GENES), TypeError, "row must be a whole number, not float"),
    (lambda w: w.place(True, 0, GENES), TypeError, "row must be a whole number, not bool"),
    (lambda w: w.place(0, 0, [1] * 19), ValueError, "genes must hold 20 values, not 19"),
    (lambda w: w.place(0, 0, [1] * 25), ValueError, "genes must hold 20 values, not 25"),
    (lambda w: w.place(0, 0, endless()), ValueError, "genes must hold 20 values, not more"),
    (lambda w: w.place(0, 0, [256] + [0] * 19), ValueError,
     "genes[0] must be from 0 to 255, not 256"),
    (lambda w: w.place(0, 0, "gress"), TypeError, "genes must be 20 whole numbers"),
    (lambda w: w.place(0, 0, 7), TypeError, "genes must be 20 whole numbers"),
    (lambda w: w.step(-1), ValueError, "n must be from 0 to"),
    (lambda w: w.step(2**64), ValueError, "n must be from 0 to"),
    (lambda w: w.step("3"), TypeError, "n must be a whole number, not str"),
    (lambda w: w.run(3, every=0), ValueError, "every must be at least 1"),
    (lambda w: setattr(w, "mutation", 40000), ValueError,
     "mutation must be from -32768 to 32767, not 40000"),
    (lambda w: setattr(w, "mutation", 1.5), TypeError, "mutation must be a whole number"),
    (lambda w: w.set_terrain("12"), ValueError, "terrain must hold 1840 digits, not 2"),
    (lambda w: w.set_terrain("a" * 1840), ValueError, "terrain must hold only the digits"),
    (lambda w: w.set_terrain([[1] * 80] * 22), ValueError, "terrain must be 23 x 80"),
    (lambda w: w.set_terrain([[10] * 80] * 23), ValueError,
     "terrain values must be from 0 to 9, not 10"),
    (lambda w: w.set_terrain([[0.5] * 80] * 23), TypeError,
     "terrain must be an array of whole numbers"),
    (lambda w: w.save(""), ValueError, "path must not be empty"),
    (lambda w: w.save(3), TypeError, "path must be a path"),
    (lambda w: tavo.World(seed=-1), ValueError, "seed must be from 0 to"),
])
def test_a_bad_argument_is_named(call, error, text):
    with pytest.raises(error, match=text.replace("[", r"\[").replace("]", r"\]")):
        call(tavo.World(seed=1))


class FailingIndex:
    """A whole number whose __index__ fails, as a numpy array of several numbers does."""

    def __index__(self):
        raise ArithmeticError("no index")


@pytest.mark.parametrize("name, call", [
    ("step n", lambda w, v: w.step(v)),
    ("run n", lambda w, v: w.run(v)),
    ("run every", lambda w, v: w.run(1, every=v)),
    ("place row", lambda w, v: w.place(v, 0, GENES)),
    ("place column", lambda w, v: w.place(0, v, GENES)),
    ("place genes", lambda w, v: w.place(0, 0, [v] * 20)),
    ("mutation", lambda w, v: setattr(w, "mutation", v)),
    ("seed", lambda w, v: tavo.World(seed=v)),
    ("load seed", lambda w, v: tavo.World.load(EXAMPLES / "missing.sav", seed=v)),
    ("abundance min_cells", lambda w, v: w.abundance(min_cells=v)),
])
def test_a_number_whose_index_fails_raises_that_exception(name, call):
    with pytest.raises(ArithmeticError, match="no index"):
        call(tavo.World(seed=1), FailingIndex())
    with pytest.raises(TypeError, match="only integer scalar arrays"):
        call(tavo.World(seed=1), numpy.array([1, 2]))


@pytest.mark.parametrize("call, number", [
    (lambda: tavo.World.load("missing.sav"), errno.ENOENT),
    (lambda: tavo.World.load("."), errno.EISDIR),
    (lambda: tavo.World(seed=1).place_file(0, 0, "missing.cel"), errno.ENOENT),
    (lambda: tavo.World(seed=1).load_map("no/such/folder.kart"), errno.ENOENT),
    (lambda: tavo.World(seed=1).save("no/such/folder.sav"), errno.ENOENT),
    (lambda: tavo.World(seed=1).run(1, csv="no/such/folder.csv"), errno.ENOENT),
    (lambda: tavo.World(seed=1).run(1, log="."), errno.EISDIR),
])
def test_a_file_that_cannot_be_used_is_an_os_error_with_its_name(folder, call, number):
    with pytest.raises(OSError) as raised:
        call()
    assert raised.value.errno == number
    assert raised.value.strerror == os.strerror(number)
    assert raised.value.filename


def test_an_unreadable_file_names_the_systems_reason(folder):
    if os.geteuid() == 0:
        pytest.skip("root reads every file")
    (folder / "locked.cel").write_bytes(b"\x01" * 20)
    (folder / "locked.cel").chmod(0)
    with pytest.raises(PermissionError):
        tavo.World(seed=1).place_file(0, 0, "locked.cel")


@pytest.mark.parametrize("content", [b"", b"\x14\x00" * 100, (EXAMPLES / "gress.cel").read_bytes()])
def test_a_file_that_is_no_status_file_is_a_value_error(folder, content):
    (folder / "bad.sav").write_bytes(content)
    with pytest.raises(ValueError, match="bad.sav: not a valid status file"):
        tavo.World.load("bad.sav")


def test_an_empty_map_file_is_a_value_error(folder):
    (folder / "empty.kart").write_bytes(b"")
    with pytest.raises(ValueError, match="empty.kart: Input past end of file"):
        tavo.World(seed=1).load_map("empty.kart")


def test_a_log_that_holds_records_is_kept_unless_appended_to(folder):
    world = tavo.World(seed=1)
    world.run(2, log="run.log")
    before = (folder / "run.log").read_bytes()
    with pytest.raises(FileExistsError, match="append=True"):
        world.run(2, log="run.log")
    assert (folder / "run.log").read_bytes() == before
    world.run(2, log="run.log", append=True)
    assert len((folder / "run.log").read_bytes()) == 2 * len(before)


def test_a_log_that_a_batch_run_writes_is_in_use(folder):
    """The module takes the lock tavo batch takes: records of two runs never interleave."""
    running = subprocess.Popen(
        [str(BIN / "tavo"), "batch", "--quiet", "--cycles", "1000000000", "--log", "run.log",
         "--diversity", "run.div", "--cell", f"12,40={EXAMPLES / 'gress.cel'}"],
        cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    try:
        while not (folder / "run.log").exists() or (folder / "run.log").stat().st_size == 0:
            assert running.poll() is None, "tavo batch ended before it wrote its log"
            time.sleep(0.01)
        world = tavo.World(seed=1)
        world.track_lineages()
        for files in ({"log": "run.log"}, {"diversity": "run.div"}):
            with pytest.raises(OSError, match="in use by another run") as raised:
                world.run(2, append=True, **files)
            assert raised.value.errno == errno.EBUSY
    finally:
        running.send_signal(signal.SIGTERM)
        assert running.wait() == 143
    world.run(2, log="run.log", append=True)


def inode(path):
    return path.stat().st_ino if path.exists() else None


def test_a_file_a_batch_run_replaces_is_in_use(folder):
    """The module takes the lock tavo batch takes on a file it replaces whole: the save, the
    lineage tables and the CSV of a running batch are neither written over nor replaced later."""
    outputs = {"save": "run.sav", "phylogeny": "run.phy", "population": "run.pop", "csv": "run.csv"}
    options = [word for option, name in outputs.items() for word in (f"--{option}", name)]
    running = subprocess.Popen(
        [str(BIN / "tavo"), "batch", "--quiet", "--cycles", "1000000000", "--log", "run.log",
         *options, "--cell", f"12,40={EXAMPLES / 'gress.cel'}"],
        cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    world = tavo.World(seed=1)
    world.track_lineages()
    writes = [
        ("run.sav", lambda: world.save("run.sav")),
        ("run.phy", lambda: world.write_phylogeny("run.phy")),
        ("run.pop", lambda: world.write_population("run.pop")),
        ("run.csv", lambda: world.run(2, csv="run.csv")),
    ]
    try:
        while not (folder / "run.log").exists() or (folder / "run.log").stat().st_size == 0:
            assert running.poll() is None, "tavo batch ended before it wrote its log"
            time.sleep(0.01)
        for name, write in writes:
            before = inode(folder / name)  # the batch run's CSV is there, the others not yet
            with pytest.raises(OSError, match="in use by another run") as raised:
                write()
            assert raised.value.errno == errno.EBUSY, name
            assert raised.value.filename == name
            assert inode(folder / name) == before, name
        assert world.cycle == 1, "a run whose CSV is in use runs no cycle"
    finally:
        running.send_signal(signal.SIGTERM)
        assert running.wait() == 143
    for name, write in writes:
        write()
        assert (folder / name).exists(), name
        assert not (folder / (name + ".lock")).exists(), name


def test_a_name_that_is_no_utf8_comes_back_as_given(folder):
    name = os.fsdecode(b"caf\xe9.sav")
    with pytest.raises(FileNotFoundError) as raised:
        tavo.World.load(name)
    assert raised.value.filename == name
    (folder / name).write_bytes(b"")
    with pytest.raises(ValueError, match="not a valid status file"):
        tavo.World.load(os.fsencode(name))
