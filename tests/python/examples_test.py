"""The Python examples, run as a user runs them: the system's python3, the built module."""

import os
import re
import subprocess
import sys

import pandas

from conftest import EXAMPLES


def test_two_founders_says_whose_lineage_holds_the_world_and_plots_the_diversity(folder):
    done = subprocess.run([sys.executable, str(EXAMPLES / "python" / "two_founders.py")],
                          cwd=folder, capture_output=True, text=True, check=False,
                          env={**os.environ, "MPLBACKEND": "Agg"})
    assert done.returncode == 0, done.stderr
    total = int(re.search(r"(\d+) cells, \d+ species", done.stdout).group(1))
    founders = [int(n) for n in re.findall(r"\.cel: (\d+) cells of its lineage", done.stdout)]
    assert len(founders) == 2 and sum(founders) == total > 0
    assert (folder / "diversity.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    diversity = pandas.read_csv(folder / "diversity.csv")
    assert list(diversity["cycle"]) == list(range(11, 5002, 10))
    assert diversity["individuals"].iloc[-1] == total
