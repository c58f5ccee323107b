"""Worlds in threads: independent of each other, one call at a time on each, and Ctrl-C."""

import os
import signal
import threading

import pytest

import tavo
from conftest import FULL_WORLD


def saved(world, path):
    world.save(path)
    return path.read_bytes()


def test_worlds_in_threads_run_as_they_run_alone(folder, seed):
    seeds = [seed, seed + 1, seed + 2, seed + 3]
    alone = []
    for s in seeds:
        world = tavo.World.load(FULL_WORLD, seed=s)
        world.step(150)
        alone.append(saved(world, folder / "alone.sav"))
    worlds = [tavo.World.load(FULL_WORLD, seed=s) for s in seeds]
    threads = [threading.Thread(target=w.step, args=(150,)) for w in worlds]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert [saved(w, folder / "together.sav") for w in worlds] == alone


def wait_until_busy(world, thread):
    """Whether a call on the world met the step running in the thread."""
    while thread.is_alive():
        try:
            world.cycle
        except RuntimeError as busy:
            assert "one call at a time" in str(busy)
            return True
    return False


def test_a_second_call_while_step_runs_is_a_runtime_error():
    cycles = 200
    while True:
        world = tavo.World.load(FULL_WORLD, seed=1)
        start = world.cycle
        thread = threading.Thread(target=world.step, args=(cycles,))
        thread.start()
        met = wait_until_busy(world, thread)
        thread.join()
        if met:
            break
        cycles *= 2  # the step ended before the call came: try a longer one
    assert world.cycle == start + cycles


def interrupted(world, call):
    """Runs call(world) until a SIGINT sent once the world is busy stops it."""
    caller = threading.current_thread()
    ring = threading.Thread(target=lambda: wait_until_busy(world, caller) and
                            os.kill(os.getpid(), signal.SIGINT))
    ring.start()
    with pytest.raises(KeyboardInterrupt):
        call(world)
    ring.join()


def test_ctrl_c_stops_step_between_two_cycles(folder):
    world = tavo.World.load(FULL_WORLD, seed=4)
    start = world.cycle
    interrupted(world, lambda w: w.step(10**9))
    ran = world.cycle - start
    assert 0 < ran < 10**9
    again = tavo.World.load(FULL_WORLD, seed=4)
    again.step(ran)
    assert saved(world, folder / "a.sav") == saved(again, folder / "b.sav")


def test_ctrl_c_during_run_keeps_the_records_of_the_cycles_run(folder):
    world = tavo.World.load(FULL_WORLD, seed=4)
    start = world.cycle
    interrupted(world, lambda w: w.run(10**9, log="run.log", csv="run.csv"))
    ran = world.cycle - start
    assert (folder / "run.log").read_bytes().count(b"\r\n") == 12 * ran
    assert len((folder / "run.csv").read_text().splitlines()) == 1 + ran
