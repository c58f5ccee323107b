"""What the tests of tavowatch share: a folder of their own, real `tavo batch --watch` runs, the
real server on a port of its own, and headless Chromium driven through Selenium."""

import os
import shutil
import subprocess
import time
from pathlib import Path

import pytest

BIN = Path(os.environ.get("TAVO_BIN_DIR", "build/bin"))
SOURCE = Path(os.environ.get("TAVO_SOURCE_DIR", "."))


def wait_until(what, check, seconds=60.0):
    """Polls `check` until it gives something true; a deadline only ends a test that hangs."""
    deadline = time.monotonic() + seconds
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("waited in vain for " + what)
        time.sleep(0.05)


@pytest.fixture
def folder(tmp_path):
    shutil.copy(SOURCE / "examples" / "gress.cel", tmp_path / "gress.cel")
    shutil.copy(SOURCE / "examples" / "liten.kart", tmp_path / "liten.kart")
    return tmp_path


class Runs:
    """tavo batch runs started in the folder; those still going are ended at the test's end."""

    def __init__(self, folder):
        self.folder = folder
        self.started = []

    def start(self, *arguments):
        process = subprocess.Popen(
            [str(BIN / "tavo"), "batch", "--quiet", *arguments], cwd=self.folder,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.started.append(process)
        return process

    def run(self, *arguments):
        process = self.start(*arguments)
        out, err = process.communicate(timeout=300)
        assert process.returncode == 0, err
        return out

    def close(self):
        for process in self.started:
            if process.poll() is None:
                process.kill()
            process.communicate()


@pytest.fixture
def runs(folder):
    started = Runs(folder)
    yield started
    started.close()


class Server:
    """tavowatch on a free port; `url` is where it says it serves."""

    def __init__(self, folder, *arguments):
        self.process = subprocess.Popen(
            [str(BIN / "tavowatch"), str(folder), *arguments],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        assert line.startswith("tavowatch: serving "), line + self.process.stderr.read()
        self.url = line.split(" at ")[1].strip()
        self.port = int(self.url.rsplit(":", 1)[1].strip("/"))

    def stop(self):
        self.process.terminate()
        _, err = self.process.communicate(timeout=30)
        return self.process.returncode, err


@pytest.fixture
def serve():
    servers = []

    def start(folder, *arguments):
        server = Server(folder, *(arguments or ("--bind", "127.0.0.1:0")))
        servers.append(server)
        return server

    yield start
    for server in servers:
        if server.process.poll() is None:
            server.stop()


@pytest.fixture
def browser():
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        pytest.skip("python3-selenium is not installed: the page is not tried in a browser")
    chromium = shutil.which("chromium")
    driver_program = shutil.which("chromedriver")
    if not chromium or not driver_program:
        pytest.skip("chromium or chromium-driver is not installed: the page is not tried in a "
                    "browser (apt-get install chromium chromium-driver)")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--window-size=1280,1400",
                     "--force-device-scale-factor=1"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(driver_program), options=options)
    yield driver
    driver.quit()
