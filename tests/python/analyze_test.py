"""tavo.analyze against the verb: the same tables and summaries for the same options, trials
without the interpreter's lock, and Ctrl-C."""

import json
import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import pandas
import pytest

import tavo
import tavo.analyze
from conftest import BIN, EXAMPLES

GRESS = EXAMPLES / "gress.cel"
FASTER_GRESS = "0002020000000000015a03020f05080f0f0f0f0f"  # gress with gene 10 at 90
TEXT_COLUMNS = {"fixed": str, "genome": str, "reachable": str}

# Each assay as the verb's options and as the module's arguments.
CASES = [
    ("growth", ["growth", "--cell", GRESS, "--founders", "3", "--cycles", "60",
                "--replicates", "6", "--every", "10", "--map", EXAMPLES / "variert.kart"],
     lambda seed: tavo.analyze.growth(GRESS, founders=3, cycles=60, replicates=6, every=10,
                                      map=EXAMPLES / "variert.kart", seed=seed, jobs=2)),
    ("compete", ["compete", "--genes", FASTER_GRESS, "--against", GRESS, "--density", "0.7",
                 "--cycles", "60", "--replicates", "6", "--mutation", "40"],
     lambda seed: tavo.analyze.compete(FASTER_GRESS, str(GRESS), density=0.7, cycles=60,
                                       replicates=6, mutation=40, seed=seed, jobs=3)),
    ("mutants", ["mutants", "--cell", GRESS, "--cycles", "30", "--window", "10",
                 "--replicates", "2"],
     lambda seed: tavo.analyze.mutants(GRESS, cycles=30, window=10, replicates=2, seed=seed)),
    ("pairs", ["mutants", "--cell", GRESS, "--cycles", "20", "--window", "10",
               "--replicates", "2", "--pairs", "12,2"],
     lambda seed: tavo.analyze.mutants(list(bytes.fromhex("0002020000000000012803020f05080f0f0f0f0f")),
                                       pairs=(12, 2), cycles=20, window=10, replicates=2,
                                       seed=seed, jobs=1)),
]


def verb(folder, arguments, seed):
    """The verb's table and summary for the arguments and seed."""
    done = subprocess.run([str(BIN / "tavo"), "analyze", *map(str, arguments), "--seed", str(seed),
                           "--csv", "verb.csv", "--json", "verb.json", "--jobs", "4"],
                          cwd=folder, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          check=False)
    assert done.returncode == 0, done.stderr
    table = pandas.read_csv(folder / "verb.csv", dtype=TEXT_COLUMNS, keep_default_na=False,
                            na_values=[""], float_precision="round_trip")
    return table, json.loads((folder / "verb.json").read_text())


def assert_the_verbs(table, expected, summary):
    """The module's table and summary are the verb's, the empty text columns as ""."""
    assert list(table.columns) == list(expected.columns)
    for column in TEXT_COLUMNS:
        if column in expected:
            expected[column] = expected[column].fillna("")
    pandas.testing.assert_frame_equal(table, expected, check_exact=True, check_dtype=False)
    assert table.attrs["summary"] == summary


@pytest.mark.parametrize("name,arguments,call", CASES, ids=[case[0] for case in CASES])
def test_each_assay_gives_the_verbs_table_and_summary(folder, seed, name, arguments, call):
    expected, summary = verb(folder, arguments, seed)
    assert_the_verbs(call(seed), expected, summary)


# The assays in a world of another size, on a map made for it.
SIZED_CASES = [
    ("growth", ["growth", "--cell", GRESS, "--founders", "3", "--cycles", "40",
                "--replicates", "4", "--every", "10", "--size", "12x30", "--map", "rows.map"],
     lambda seed: tavo.analyze.growth(GRESS, founders=3, cycles=40, replicates=4, every=10,
                                      rows=12, columns=30, map="rows.map", seed=seed, jobs=2)),
    ("compete", ["compete", "--genes", FASTER_GRESS, "--against", GRESS, "--density", "0.5",
                 "--cycles", "40", "--replicates", "4", "--size", "12x30", "--map", "rows.map"],
     lambda seed: tavo.analyze.compete(FASTER_GRESS, GRESS, density=0.5, cycles=40,
                                       replicates=4, rows=12, columns=30, map="rows.map",
                                       seed=seed, jobs=3)),
]


@pytest.mark.parametrize("name,arguments,call", SIZED_CASES, ids=[c[0] for c in SIZED_CASES])
def test_a_sized_assay_gives_the_verbs_table_and_summary(folder, seed, name, arguments, call):
    (folder / "rows.map").write_text(("1" * 20 + "2" * 10 + "\n") * 12)
    expected, summary = verb(folder, arguments, seed)
    assert_the_verbs(call(seed), expected, summary)
    assert summary["size"] == "12x30"


def test_without_pandas_the_columns_come_with_the_summary(monkeypatch, seed):
    monkeypatch.setitem(sys.modules, "pandas", None)
    table = tavo.analyze.growth(GRESS, cycles=20, replicates=3, seed=seed)
    assert list(table) == ["replicate", "seed", "lives", "died", "peak", "cells", "tenth", "half",
                           "log_growth", "summary"]
    assert list(table["replicate"]) == [1, 2, 3]
    assert table["summary"]["seed"] == seed and table["summary"]["replicates"] == 3


def test_the_seed_is_named_when_the_clock_gives_it():
    summary = tavo.analyze.growth(GRESS, cycles=5, replicates=2).attrs["summary"]
    again = tavo.analyze.growth(GRESS, cycles=5, replicates=2, seed=summary["seed"])
    assert again.attrs["summary"] == summary


@pytest.mark.parametrize("call,error,said", [
    (lambda: tavo.analyze.growth(GRESS, cycles=0), ValueError, "cycles must be from 1"),
    (lambda: tavo.analyze.growth(GRESS, founders=1841), ValueError, "founders"),
    (lambda: tavo.analyze.growth("0" * 40), ValueError, "no cell"),
    (lambda: tavo.analyze.growth("absent.cel"), FileNotFoundError, "absent.cel"),
    (lambda: tavo.analyze.growth(GRESS, map="nowhere.kart"), FileNotFoundError, "nowhere.kart"),
    (lambda: tavo.analyze.growth(GRESS, map=EXAMPLES / "liten.kart", terrain="1" * 1840),
     ValueError, "not both"),
    (lambda: tavo.analyze.growth(GRESS, jobs=0), ValueError, "jobs"),
    (lambda: tavo.analyze.growth(GRESS, rows=4, columns=5, founders=21), ValueError,
     "founders must be from 1 to 20, not 21"),
    (lambda: tavo.analyze.growth(GRESS, rows=0), ValueError, "rows must be from 1 to 10000"),
    (lambda: tavo.analyze.growth(GRESS, rows=4, columns=5, terrain="1" * 1840), ValueError,
     "terrain must hold 20 digits"),
    (lambda: tavo.analyze.growth(GRESS, rows=4, columns=5, map=EXAMPLES / "variert.kart"),
     ValueError, "a classic map"),
    (lambda: tavo.analyze.compete(GRESS, GRESS, cycles=10), ValueError, "window must not exceed"),
    (lambda: tavo.analyze.compete(GRESS, GRESS, density=0), ValueError, "density"),
    (lambda: tavo.analyze.compete(GRESS, GRESS, density=1.5), ValueError, "density"),
    (lambda: tavo.analyze.compete(GRESS, [1] * 19), ValueError, "20 values"),
    (lambda: tavo.analyze.mutants(GRESS, pairs=(10, 10)), ValueError, "two different genes"),
    (lambda: tavo.analyze.mutants(GRESS, pairs=(10, 21)), ValueError, "pairs[1]"),
    (lambda: tavo.analyze.mutants(GRESS, pairs="10,11"), TypeError, "pairs"),
    (lambda: tavo.analyze.mutants(GRESS, pairs=(10, 11), knockouts=True), ValueError,
     "two scans"),
])
def test_bad_arguments_are_named(folder, call, error, said):
    with pytest.raises(error) as raised:
        call()
    assert said in str(raised.value)


def task_count(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def test_trials_run_without_the_interpreters_lock():
    # A scan on eight threads of its own in a thread of this interpreter: while its trials run
    # (this process then has ten threads more than before, and at least eight more even if
    # two that it had then have ended since), this thread runs.
    before = task_count(os.getpid())
    scan = threading.Thread(target=tavo.analyze.mutants,
                            args=(GRESS,), kwargs={"cycles": 100, "replicates": 2, "jobs": 8,
                                                   "seed": 1})
    scan.start()
    seen = False
    while scan.is_alive() and not seen:
        seen = task_count(os.getpid()) >= before + 8
        time.sleep(0.001)
    scan.join()
    assert seen


def test_ctrl_c_ends_a_long_scan(folder):
    # A scan that would run for hours, in a python3 of its own, and a real SIGINT once its trials
    # run; the interpreter goes on, and another scan runs whole afterwards.
    script = textwrap.dedent(f"""
        import signal, tavo.analyze
        # Started in the background of a shell, python3 would leave SIGINT ignored.
        signal.signal(signal.SIGINT, signal.default_int_handler)
        print("ready", flush=True)
        try:
            tavo.analyze.mutants({str(GRESS)!r}, cycles=10**6, replicates=10, jobs=8, seed=1)
        except KeyboardInterrupt:
            print("interrupted", flush=True)
        table = tavo.analyze.mutants({str(GRESS)!r}, cycles=10, window=5, replicates=1, seed=1,
                                     jobs=2)
        print(len(table), flush=True)
    """)
    with subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, cwd=folder) as child:
        assert child.stdout.readline() == "ready\n"
        # The main thread, the waiter and eight trials: more than the interpreter ever had.
        while child.poll() is None and task_count(child.pid) < 10:
            time.sleep(0.001)
        os.kill(child.pid, signal.SIGINT)
        out, err = child.communicate(timeout=120)
    assert child.returncode == 0, err
    assert out == "interrupted\n377\n"

