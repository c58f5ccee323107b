"""The package python3-tavo: the module alone, for the system's Python, that loads unpacked."""

import os
import pathlib
import subprocess
import sys

import pytest

BUILD = pathlib.Path(os.environ.get("TAVO_BUILD_DIR", pathlib.Path(__file__).parents[2] / "build"))


@pytest.fixture(scope="module")
def packages(tmp_path_factory):
    folder = tmp_path_factory.mktemp("packages")
    subprocess.run(["cpack", "--config", str(BUILD / "CPackConfig.cmake"), "-G", "DEB",
                    "-B", str(folder)], check=True, capture_output=True)
    return folder


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", str(deb), name], check=True, capture_output=True,
                          text=True).stdout.strip()


def debs(folder, name):
    return list(folder.glob(f"{name}_*.deb"))


def test_the_module_is_a_package_of_its_own(packages):
    [python] = debs(packages, "python3-tavo")
    [programs] = debs(packages, "tavo")
    assert field(python, "Package") == "python3-tavo"
    depends = field(python, "Depends")
    assert "python3-numpy" in depends and f"python3 (>= 3.{sys.version_info.minor})" in depends
    assert "pandas" not in depends and field(python, "Recommends") == "python3-pandas"
    assert field(python, "Version") == field(programs, "Version")
    assert "python" not in field(programs, "Depends")
    listing = subprocess.run(["dpkg-deb", "-c", str(programs)], check=True, capture_output=True,
                             text=True).stdout
    assert "dist-packages" not in listing


def test_the_unpacked_module_runs_under_the_systems_python(packages, tmp_path):
    [python] = debs(packages, "python3-tavo")
    subprocess.run(["dpkg-deb", "-x", str(python), str(tmp_path)], check=True)
    files = [p.relative_to(tmp_path) for p in tmp_path.rglob("*") if p.is_file()]
    docs = pathlib.Path("usr/share/doc/python3-tavo")
    assert sorted(p for p in files if p.parent == docs) == [docs / "changelog.gz",
                                                            docs / "copyright"]
    [module] = [p for p in files if p.parent != docs]
    # Debian's folder for modules of every Python 3, which /usr/bin/python3 reads.
    assert module.parts[:4] == ("usr", "lib", "python3", "dist-packages"), module
    assert module.name.startswith("tavo.cpython-3")
    script = "import tavo; w = tavo.World(seed=1); w.place(0, 0, [1] * 20); w.step(3); " \
             "print(tavo.__file__, w.cycle)"
    done = subprocess.run(["/usr/bin/python3", "-c", script], capture_output=True, text=True,
                          env={"PYTHONPATH": str(tmp_path / module.parent), "PATH": "/usr/bin"},
                          cwd=tmp_path, check=True)
    assert done.stdout.split() == [str(tmp_path / module), "4"]
