"""tavowatch against requests a viewer never makes: raw HTTP to the real server, each case of the
table named in its failure."""

import http.client
import json
import os
import socket
import subprocess

import pytest

from conftest import BIN, Server, wait_until


@pytest.fixture
def sweep(folder, runs):
    """A sweep's folder with one run, a run folder that is a link out of it, and a run file
    that is a link to a file outside."""
    (folder / "sweep").mkdir()
    runs.run("--cycles", "50", "--seed", "3", "--cell", "12,40=gress.cel", "--watch", "sweep/run-1")
    runs.run("--cycles", "50", "--seed", "4", "--cell", "12,40=gress.cel", "--watch", "outside")
    (folder / "secret.json").write_text('{"secret": true}')
    os.symlink(folder / "outside", folder / "sweep" / "run-2")
    os.symlink(folder / "secret.json", folder / "sweep" / "run-1" / "clades.json")
    os.symlink(folder / "secret.json", folder / "sweep" / "state.json")
    return folder / "sweep"


def ask(server, method, path, host="default"):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    if host == "default":
        host = "127.0.0.1:%d" % server.port
    if host is not None:
        connection.putheader("Host", host.replace("PORT", str(server.port)))
    connection.endheaders()
    response = connection.getresponse()
    body = response.read()
    connection.close()
    return response, body


CASES = [
    # what, method, path, Host ("default": 127.0.0.1:PORT), status
    ("the page", "GET", "/", "default", 200),
    ("the page by localhost", "GET", "/", "localhost:PORT", 200),
    ("the page by [::1]", "GET", "/", "[::1]:PORT", 200),
    ("a run's state", "GET", "/runs/run-1/state.json", "default", 200),
    ("a POST", "POST", "/", "default", 405),
    ("a PUT of a run file", "PUT", "/runs/run-1/state.json", "default", 405),
    ("a DELETE", "DELETE", "/runs/run-1/state.json", "default", 405),
    ("a method HTTP does not name", "FOO", "/runs/run-1/state.json", "default", 405),
    ("..", "GET", "/runs/run-1/../run-1/state.json", "default", 404),
    ("../ out of the folder", "GET", "/runs/../../secret.json", "default", 404),
    ("%2e%2e%2f", "GET", "/runs/run-1/%2e%2e%2f%2e%2e%2fsecret.json", "default", 404),
    ("%2e%2e%2f as the run", "GET", "/runs/%2e%2e%2foutside/state.json", "default", 404),
    ("an encoded slash", "GET", "/runs/run-1%2fstate.json", "default", 404),
    ("a run folder that is a link out", "GET", "/runs/run-2/state.json", "default", 404),
    ("a run file that is a link out", "GET", "/runs/run-1/clades.json", "default", 404),
    ("the folder's own state, a link out", "GET", "/run/state.json", "default", 404),
    ("a file it does not know", "GET", "/runs/run-1/state.json.lock", "default", 404),
    ("a listing", "GET", "/runs/", "default", 404),
    ("a foreign Host", "GET", "/", "evil.example:PORT", 403),
    ("a foreign Host for a run file", "GET", "/runs/run-1/state.json", "evil.example", 403),
    ("a rebound name", "GET", "/", "localhost.evil.example:PORT", 403),
    ("another port", "GET", "/", "127.0.0.1:1", 403),
    ("no Host", "GET", "/", None, 403),
]


@pytest.mark.parametrize("what,method,path,host,status", CASES, ids=[c[0] for c in CASES])
def test_requests_it_refuses_and_the_ones_it_answers(sweep, serve, what, method, path, host,
                                                     status):
    server = serve(sweep)
    response, body = ask(server, method, path, host)
    assert response.status == status, what
    assert b"secret" not in body, what
    if status == 405:
        assert response.getheader("Allow") == "GET, HEAD", what
    assert "script-src 'self'" in response.getheader("Content-Security-Policy"), what
    assert "'unsafe-inline'" not in response.getheader("Content-Security-Policy"), what
    assert response.getheader("X-Content-Type-Options") == "nosniff", what


def test_the_sweep_listing_names_only_its_real_run_folders(sweep, serve):
    server = serve(sweep)
    response, body = ask(server, "GET", "/runs.json")
    listing = json.loads(body)
    assert [run["name"] for run in listing["runs"]] == ["run-1"]
    assert listing["here"] is False
    head, body = ask(server, "HEAD", "/runs/run-1/map.bin")
    assert head.status == 200 and body == b""
    assert int(head.getheader("Content-Length")) == 1840 * 2


def own_network_address():
    """This machine's address on the network of its default route; none without one."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.connect(("192.0.2.1", 9))  # a documentation address: nothing is sent
        address = probe.getsockname()[0]
    except OSError:
        return None
    finally:
        probe.close()
    return None if address.startswith("127.") else address


def test_without_bind_it_is_not_reachable_from_the_network(sweep, serve):
    address = own_network_address()
    if address is None:
        pytest.skip("this machine has no address but loopback to try")
    server = serve(sweep, "--bind", "127.0.0.1:0")
    with pytest.raises(ConnectionRefusedError):
        socket.create_connection((address, server.port), timeout=10)
    plain = Server(sweep)  # no --bind at all: 127.0.0.1:8765
    try:
        assert plain.url == "http://127.0.0.1:8765/"
        with pytest.raises(ConnectionRefusedError):
            socket.create_connection((address, 8765), timeout=10)
    finally:
        status, err = plain.stop()
        assert err == ""


def test_another_address_only_with_bind_and_a_warning(sweep, serve):
    address = own_network_address()
    if address is None:
        pytest.skip("this machine has no address but loopback to serve on")
    server = serve(sweep, "--bind", address + ":0")
    connection = http.client.HTTPConnection(address, server.port, timeout=30)
    connection.request("GET", "/runs/run-1/state.json")
    assert connection.getresponse().status == 200
    connection.close()
    with pytest.raises(ConnectionRefusedError):
        ask(server, "GET", "/")  # on loopback, where it does not listen now
    _, err = server.stop()
    assert "warning: serving on " + address + ", not on loopback" in err


@pytest.mark.parametrize("bind", ["0.0.0.0:8080", "[::]:8080", "localhost:8080", "1.2.3.4"])
def test_a_bind_that_names_no_one_address_is_a_usage_error(sweep, bind):
    result = subprocess.run([str(BIN / "tavowatch"), str(sweep), "--bind", bind],
                            capture_output=True, text=True, timeout=30)
    assert result.returncode == 2, bind
    assert "--bind" in result.stderr and result.stdout == "", bind


def test_it_never_writes(sweep, serve):
    before = sorted((path, path.lstat().st_mtime_ns) for path in sweep.rglob("*"))
    server = serve(sweep)
    for _, method, path, host, _ in CASES:
        ask(server, method, path, host)
    server.stop()
    after = sorted((path, path.lstat().st_mtime_ns) for path in sweep.rglob("*"))
    assert after == before
