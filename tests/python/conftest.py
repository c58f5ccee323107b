"""What the module's tests share: the built programs, the examples, the test seed and scripts
run in an interpreter of their own."""

import os
import pathlib
import random
import subprocess
import sys
import textwrap

import pytest

SOURCE = pathlib.Path(os.environ.get("TAVO_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
BIN = pathlib.Path(os.environ.get("TAVO_BIN_DIR", SOURCE / "build" / "bin"))
EXAMPLES = SOURCE / "examples"
FULL_WORLD = SOURCE / "bench" / "data" / "gress-full.sav"


@pytest.fixture
def seed():
    """The seed of a randomised test: TAVO_TEST_SEED replays a run; printed either way."""
    text = os.environ.get("TAVO_TEST_SEED")
    value = int(text) if text else random.randrange(2**64)
    print(f"TAVO_TEST_SEED={value}")
    return value


@pytest.fixture
def folder(tmp_path, monkeypatch):
    """A fresh folder of the test's own, also the current one."""
    monkeypatch.chdir(tmp_path)
    return tmp_path


def batch(*arguments, cwd):
    """Runs `tavo batch` with the arguments; fails the test unless it succeeds."""
    done = subprocess.run([str(BIN / "tavo"), "batch", "--quiet", *map(str, arguments)],
                          cwd=cwd, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          check=False)
    assert done.returncode == 0, done.stderr
    return done.stdout


def run_alone(script, cwd):
    """The script in an interpreter of its own, with this module; its exit status and what it
    printed."""
    import tavo
    path = [str(pathlib.Path(tavo.__file__).parent), os.environ.get("PYTHONPATH", "")]
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], cwd=cwd,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(path)},
                          capture_output=True, text=True, stdin=subprocess.DEVNULL, check=False)
    return done.returncode, done.stdout + done.stderr
