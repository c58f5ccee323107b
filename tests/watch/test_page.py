"""The page of tavowatch in a real browser (headless Chromium through Selenium) while a real
`tavo batch --watch` runs: what it shows, drawn as the run wrote it."""

import json
import os
import signal

from conftest import wait_until

PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
CELL_WIDTH, CELL_HEIGHT = 8, 14
GRASS = ["--seed", "7", "--cell", "12,40=gress.cel", "--map", "liten.kart"]


def canvas_pixels(browser, canvas):
    """The canvas' pixels as [r, g, b] rows, read back from the page."""
    width, height, flat = browser.execute_script(
        "const c = document.getElementById(arguments[0]);"
        "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
        "const rgb = []; for (let i = 0; i < d.length; i += 4) rgb.push(d[i], d[i+1], d[i+2]);"
        "return [c.width, c.height, rgb];", canvas)
    return width, height, [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]


def colours_in(browser, canvas):
    _, _, pixels = canvas_pixels(browser, canvas)
    return set(pixels)


def console_errors(browser):
    return [entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]


def text_of(browser, element):
    # Read in one step: the page replaces its facts as it polls.
    return browser.execute_script(
        "const e = document.getElementById(arguments[0]); return e ? e.textContent : null;", element)


def fact(browser, name):
    return text_of(browser, "fact-" + name)


def status(browser):
    return text_of(browser, "status")


def test_the_page_follows_a_running_batch_and_draws_its_map(folder, runs, serve, browser):
    run = runs.start("--cycles", "100000000", *GRASS, "--phylogeny", "p.csv",
                     "--watch", "seen", "--watch-every", "100")
    wait_until("the run's first state", lambda: (folder / "seen" / "state.json").exists())
    server = serve(folder / "seen")
    browser.get(server.url)
    first = int(wait_until("a cycle on the page", lambda: fact(browser, "cycle")))
    wait_until("the cycle shown to advance", lambda: int(fact(browser, "cycle") or 0) > first)
    assert status(browser) == "running"
    wait_until("the curves", lambda: {PALETTE[10], PALETTE[14]} <= colours_in(browser, "curves"))
    wait_until("the clades", lambda: len(colours_in(browser, "clades") - {PALETTE[0]}) >= 2)

    # Once the run has ended the page shows its last map, which the canvas must hold exactly.
    run.send_signal(signal.SIGTERM)
    run.communicate(timeout=60)
    state = json.loads((folder / "seen" / "state.json").read_text())
    assert state["finished"] and state["end"] == "signal"
    wait_until("the end on the page", lambda: status(browser) == "finished (signal)")
    wait_until("the last cycle", lambda: fact(browser, "cycle") == str(state["cycle"]))
    cells = (folder / "seen" / "map.bin").read_bytes()
    width, height, pixels = canvas_pixels(browser, "map")
    assert (width, height) == (state["columns"] * CELL_WIDTH, state["rows"] * CELL_HEIGHT)
    pixel = lambda x, y: pixels[y * width + x]
    checked = {"empty": 0, "cell": 0}
    for position in range(state["rows"] * state["columns"]):
        symbol, colour = cells[2 * position], cells[2 * position + 1]
        background, foreground = PALETTE[colour >> 4], PALETTE[colour & 15]
        x = position % state["columns"] * CELL_WIDTH
        y = position // state["columns"] * CELL_HEIGHT
        where = "position %d (%r on %d)" % (position + 1, chr(symbol), colour >> 4)
        # The cell's edge is its background; a letter's strokes have the foreground.
        assert pixel(x, y) == background, where
        assert pixel(x + CELL_WIDTH - 1, y + CELL_HEIGHT - 1) == background, where
        inside = {pixel(x + dx, y + dy) for dx in range(CELL_WIDTH) for dy in range(CELL_HEIGHT)}
        if symbol == ord(" "):
            assert inside == {background}, where
            checked["empty"] += 1
        else:
            assert foreground in inside, where
            checked["cell"] += 1
    assert checked["empty"] > 0 and checked["cell"] > 100, checked
    assert console_errors(browser) == []


def test_a_large_world_is_drawn_a_pixel_a_position_within_the_window(folder, runs, serve, browser):
    runs.run("--size", "300x700", "--seed", "3", "--cell", "150,350=gress.cel", "--cycles", "300",
             "--watch", "seen", "--watch-every", "100")
    state = json.loads((folder / "seen" / "state.json").read_text())
    assert state["finished"] and (state["rows"], state["columns"]) == (300, 700)
    server = serve(folder / "seen")
    browser.set_window_size(1000, 800)
    browser.get(server.url)
    wait_until("the last cycle", lambda: fact(browser, "cycle") == str(state["cycle"]))
    cells = (folder / "seen" / "map.bin").read_bytes()
    width, height, pixels = canvas_pixels(browser, "map")
    assert (width, height) == (700, 300)
    living = 0
    for position in range(300 * 700):
        symbol, colour = cells[2 * position], cells[2 * position + 1]
        expected = PALETTE[colour & 15] if symbol != ord(" ") else PALETTE[colour >> 4]
        assert pixels[position] == expected, "position %d" % (position + 1)
        living += symbol != ord(" ")
    assert living > 100
    shown = browser.execute_script(
        "const r = document.getElementById('map').getBoundingClientRect();"
        "return [r.width, r.height, window.innerWidth, window.innerHeight];")
    assert shown[0] <= shown[2] and shown[1] <= shown[3], shown
    assert abs(shown[0] / shown[1] - 700 / 300) < 0.02, shown
    assert console_errors(browser) == []


def test_a_run_that_stops_writing_is_gone(folder, runs, serve, browser):
    run = runs.start("--cycles", "100000000", *GRASS, "--watch", "seen", "--watch-every", "100")
    wait_until("the run's first state", lambda: (folder / "seen" / "state.json").exists())
    os.kill(run.pid, signal.SIGKILL)
    run.communicate()
    server = serve(folder / "seen")
    browser.get(server.url)
    wait_until("a cycle on the page", lambda: fact(browser, "cycle"))
    wait_until("the page to say gone", lambda: status(browser) == "gone")
    assert console_errors(browser) == []


def test_a_sweeps_folder_shows_a_table_of_its_runs_each_opening_its_view(
        folder, runs, serve, browser):
    names = ["seed-1", "seed-2", "seed-3"]
    (folder / "sweep").mkdir()
    for seed, name in enumerate(names, start=1):
        runs.run("--cycles", "300", "--seed", str(seed), "--cell", "12,40=gress.cel",
                 "--watch", "sweep/" + name)
    server = serve(folder / "sweep")
    browser.get(server.url)
    rows = lambda: browser.execute_script(
        "return [...document.querySelectorAll('#runs tbody tr')].map((r) => r.innerText);")
    wait_until("every run in the table", lambda: len(rows()) == len(names))
    for name, row in zip(names, rows()):
        assert row.startswith(name) and row.endswith("finished"), row
    assert status(browser) == "3 runs, 3 finished"
    browser.find_element("link text", "seed-2").click()
    wait_until("the run's own view", lambda: fact(browser, "cycle") == "301")
    assert fact(browser, "seed") == "2"
    assert status(browser) == "finished"
    assert console_errors(browser) == []
