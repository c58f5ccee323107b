"""The Python module's cycle against `tavo batch`'s: world.step(100000) on the saved full world,
interleaved with `tavo batch` runs of the same world and seed, the fastest of each compared.

    python_bench.py BIN_DIR [--runs N] [--cycles N]   (other --benchmark_* options are ignored)
"""

import argparse
import pathlib
import re
import subprocess
import sys
import time

import tavo

WORLD = pathlib.Path(__file__).parent / "data" / "gress-full.sav"
SEED = 1
TARGET = 0.95


def batch_rate(program, cycles):
    """Cycles a second as `tavo batch` reports them for its cycles alone."""
    done = subprocess.run([str(program), "batch", "--load", str(WORLD), "--seed", str(SEED),
                           "--cycles", str(cycles), "--quiet"], capture_output=True, text=True,
                          check=True, stdin=subprocess.DEVNULL)
    return float(re.search(r"rate=([0-9.]+)", done.stdout).group(1))


def module_rate(cycles):
    """Cycles a second of world.step alone, the world loaded as `tavo batch --load` loads it."""
    world = tavo.World.load(WORLD, seed=SEED)
    start = time.perf_counter()
    world.step(cycles)
    return cycles / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cycles", type=int, default=100000)
    options, _ = parser.parse_known_args()
    program = pathlib.Path(options.bin) / "tavo"
    batch, module = [], []
    for run in range(options.runs):
        batch.append(batch_rate(program, options.cycles))
        module.append(module_rate(options.cycles))
        print(f"run {run + 1}: tavo batch {batch[-1]:.0f} cycles/s, world.step {module[-1]:.0f} "
              f"cycles/s")
    ratio = max(module) / max(batch)
    holds = ratio >= TARGET
    print("== python module: world.step(%d) on %s, seed %d, fastest of %d interleaved runs"
          % (options.cycles, WORLD.name, SEED, options.runs))
    print(f"  tavo batch: {max(batch):.0f} cycles/s")
    print(f"  world.step: {max(module):.0f} cycles/s, {ratio:.3f} x tavo batch")
    print(f"  target world.step at least {TARGET} x tavo batch: {'holds' if holds else 'MISSED'}")
    return 0 if holds else 1


if __name__ == "__main__":
    sys.exit(main())
