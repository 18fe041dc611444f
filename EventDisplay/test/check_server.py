#!/usr/bin/env python3
"""Drives the served display: safety rules (token, sizes, malformed requests, loopback),
navigation over the three fixture events and quitting. Every wait is bounded.
Usage: check_server.py <art> <config> <workdir>"""
import json, os, socket, subprocess, sys, time, urllib.error, urllib.parse, urllib.request

art, config, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
address = os.path.join(work, "evd_address.txt")
if os.path.exists(address):
    os.remove(address)
env = dict(os.environ)
job = subprocess.Popen([art, "-c", config], cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

def fail(msg):
    job.kill()
    out = job.communicate(timeout=10)[0].decode(errors="replace")
    print(out[-4000:])
    print("FAIL:", msg)
    sys.exit(1)

deadline = time.time() + 60
while not (os.path.exists(address) and open(address).read().strip()):
    if time.time() > deadline or job.poll() is not None:
        fail("no address file")
    time.sleep(0.1)
url = open(address).read().strip()
parts = urllib.parse.urlparse(url)
base = "%s://%s" % (parts.scheme, parts.netloc)
token = urllib.parse.parse_qs(parts.query)["t"][0]
assert parts.hostname == "127.0.0.1", url

def request(path, body=None, with_token=True, timeout=10):
    sep = "&" if "?" in path else "?"
    full = base + path + (sep + "t=" + token if with_token else "")
    data = urllib.parse.urlencode(body).encode() if isinstance(body, dict) else body
    try:
        with urllib.request.urlopen(full, data=data, timeout=timeout) as r:
            return r.status, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()

def state():
    return json.loads(request("/state")[1])

def wait_event(n):
    until = time.time() + 10
    while time.time() < until:
        try:
            if state()["event"] == n:
                return
        except Exception:
            pass
        time.sleep(0.1)
    fail("event %d not shown" % n)

# The page and the first window.
status, page = request("/")
assert status == 200 and "<script>" in page, status
wait_event(1)
status, html = request("/w/0")
assert status == 200 and "Slice-by-slice" in html and "<svg" in html, status
status, scene = request("/w/0/scene.json")
assert status == 200 and json.loads(scene)["name"], status
header1 = html[html.find(">Event:"):][:40]

# Safety: the token, sizes, malformed input, loopback only.
before = request("/w/0")[1]
status, _ = request("/nav", {"action": "next"}, with_token=False)
assert status == 403, status
status, _ = request("/w/0?t=wrong", with_token=False)
assert status == 403, status
assert state()["event"] == 1
status, _ = request("/w/0/event", b"kind=click&id=1&" + b"x" * (80 * 1024))
assert status == 413, status
for i in range(200):
    with socket.create_connection((parts.hostname, parts.port), timeout=10) as s:
        s.sendall([b"GARBAGE\r\n\r\n", b"GET /%00 HTTP/1.1\r\nHost: x\r\n\r\n", b"POST /nav?t=" + token.encode() +
                   b" HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", b"\x00\xff" * 50][i % 4])
        s.shutdown(socket.SHUT_WR)
        try:
            s.recv(4096)
        except OSError:
            pass
assert request("/w/0")[0] == 200 and state()["event"] == 1, "still serving event 1"
try:
    socket.create_connection((socket.gethostbyname(socket.gethostname()), parts.port), timeout=2).close()
    other = socket.gethostbyname(socket.gethostname())
    if not other.startswith("127."):
        fail("the server answers on " + other)
except OSError:
    pass

# The slice bar: full-event mode shows N/A; ticking enables it.
import re
check = re.search(r'id="w(\d+)" data-kind="check"', html).group(1)
assert re.search(r'value="N/A"[^>]*disabled', html), "N/A and disabled"
assert request("/w/0/event", {"kind": "check", "id": check})[0] == 200
html2 = request("/w/0")[1]
assert 'value="N/A"' not in html2, "ticking shows the slice"

# A rubber band on the xz pad.
sc = json.loads(request("/w/0/scene.json")[1])
xz = [p for p in sc["pads"] if p["name"] == "fXView"][0]
l, t, r, b = [int(v) for v in xz["framepixels"]]
for typ, x, y in [(1, l + 10, t + 10), (21, (l + r) // 2, (t + b) // 2), (11, (l + r) // 2, (t + b) // 2)]:
    assert request("/w/0/event", {"kind": "canvas", "type": typ, "px": x, "py": y})[0] == 200
sc2 = json.loads(request("/w/0/scene.json")[1])
axes = {p["name"]: p["axes"] for p in sc2["pads"] if p["name"] in ("fXView", "fYView")}
assert axes["fXView"]["x"] == axes["fYView"]["x"], axes
assert axes["fXView"]["x"] != xz["axes"]["x"], "the band zoomed"

# Navigation.
assert request("/nav", {"action": "next"})[0] == 200
wait_event(2)
assert request("/w/0")[1][request("/w/0")[1].find(">Event:"):][:40] != header1
assert request("/nav", {"action": "prev"})[0] == 200
wait_event(1)
assert request("/nav", {"action": "goto", "run": 1, "event": 3})[0] == 200
wait_event(3)
for w in (1, 2, 3):
    assert request("/w/%d" % w)[0] == 200, w
hw = request("/w/1/scene.json")[1]
assert '"color": 33' in hw.replace('"color":33', '"color": 33') or '"color":33' in hw, "hardware grid colour 33"
status, st = request("/open", {"name": "MC Particle List Viewer"})
assert status == 200 and "MC Particle List Viewer" in st, status
status, table = request("/w/1000")
assert status == 200 and "Momentum (GeV/c)" in table, status
assert request("/open", {"name": "no such window"})[0] == 404
assert request("/nav", {"action": "quit"})[0] == 200
try:
    code = job.wait(timeout=30)
except subprocess.TimeoutExpired:
    fail("the job did not end after quit")
if code != 0:
    fail("exit status %d" % code)
print("server checks passed")
