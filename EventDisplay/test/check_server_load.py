#!/usr/bin/env python3
"""The served display under load, over an event of the default job: 40 idle or slowly trickling
connections held open while 50 requests (the page and the projections window, with and without
the token) arrive at once, twice, then 140 silent connections (more than the server keeps). Every request is answered within 10 s (token: 200, none: 403),
the idle connections are closed by the server, oversized and malformed requests keep their
answers, and the job's memory stays bounded. Prints the latencies. Traffic to 127.0.0.1 only;
every loop and wait is bounded.
Usage: check_server_load.py <art> <config> <workdir> <events.root>"""
import os, socket, statistics, subprocess, sys, threading, time, urllib.error, urllib.parse, urllib.request

art, config, work, events = sys.argv[1:5]
os.makedirs(work, exist_ok=True)
address = os.path.join(work, "evd_address.txt")
if os.path.exists(address):
    os.remove(address)
log = open(os.path.join(work, "job.log"), "wb")
job = subprocess.Popen([art, "-c", config, "-s", events], cwd=work, stdout=log, stderr=subprocess.STDOUT)
ANSWER_BOUND = 10.0  # seconds, for every request
IDLE = 20            # silent connections
SLOW = 20            # connections sending a request a byte at a time, never finishing it
REQUESTS = 50

def fail(msg):
    job.kill()
    job.wait(timeout=10)
    log.flush()
    print(open(os.path.join(work, "job.log"), errors="replace").read()[-3000:])
    print("FAIL:", msg)
    sys.exit(1)

deadline = time.time() + 60
while not (os.path.exists(address) and open(address).read().strip()):
    if time.time() > deadline or job.poll() is not None:
        fail("no address file")
    time.sleep(0.1)
url = open(address).read().strip()
parts = urllib.parse.urlparse(url)
assert parts.hostname == "127.0.0.1", url
host, port = parts.hostname, parts.port
token = urllib.parse.parse_qs(parts.query)["t"][0]

def request(path, with_token=True, body=None, timeout=ANSWER_BOUND):
    sep = "&" if "?" in path else "?"
    full = "http://%s:%d%s%s" % (host, port, path, sep + "t=" + token if with_token else "")
    try:
        with urllib.request.urlopen(full, data=body, timeout=timeout) as r:
            return r.status, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()

def rss_mb():
    with open("/proc/%d/status" % job.pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0

def raw(data, timeout=ANSWER_BOUND):
    """Sends bytes on a fresh connection; the status code of the answer (0 for none)."""
    with socket.create_connection((host, port), timeout=timeout) as s:
        try:
            s.sendall(data)
            s.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        got = b""
        try:
            while len(got) < 64:
                chunk = s.recv(4096)
                if not chunk:
                    break
                got += chunk
        except OSError:
            pass
    fields = got.split(b" ", 2)
    return int(fields[1]) if len(fields) > 1 and fields[1].isdigit() else 0

# The first event is served.
until = time.time() + 30
while True:
    try:
        if request("/w/0")[0] == 200:
            break
    except OSError:
        pass
    if time.time() > until:
        fail("the projections window is not served")
    time.sleep(0.2)
baseline = rss_mb()

# Idle and slow connections, held open.
opened = time.time()
idle = [socket.create_connection((host, port), timeout=5) for _ in range(IDLE)]
slow = [socket.create_connection((host, port), timeout=5) for _ in range(SLOW)]
partial = ("GET /w/0?t=%s HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " % token).encode() + b"a" * 200
stop = threading.Event()

def trickle(s):
    for i in range(len(partial)):  # one byte every 0.25 s: never done within the deadline
        if stop.wait(0.25):
            return
        try:
            s.send(partial[i:i + 1])
        except OSError:
            return

trickles = [threading.Thread(target=trickle, args=(s,), daemon=True) for s in slow]
for t in trickles:
    t.start()
time.sleep(0.5)

def burst():
    """REQUESTS requests at once: (path, with token, status, seconds) each."""
    results = [None] * REQUESTS
    go = threading.Barrier(REQUESTS)
    def one(i):
        path = "/" if i % 2 == 0 else "/w/0"
        with_token = i % 5 != 4  # one in five without the token
        go.wait(timeout=10)
        start = time.time()
        try:
            status, body = request(path, with_token)
        except OSError as e:
            status, body = repr(e), b""
        results[i] = (path, with_token, status, time.time() - start, len(body))
    threads = [threading.Thread(target=one, args=(i,)) for i in range(REQUESTS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=3 * ANSWER_BOUND)
    return results

latencies = []
for round_ in (1, 2):
    results = burst()
    for i, r in enumerate(results):
        if r is None:
            fail("request %d of round %d never finished" % (i, round_))
        path, with_token, status, seconds, size = r
        want = 200 if with_token else 403
        if status != want:
            fail("round %d: %s %s got %s, want %d" % (round_, path, "with token" if with_token else "without token", status, want))
        if seconds > ANSWER_BOUND:
            fail("round %d: %s answered after %.1f s" % (round_, path, seconds))
        latencies.append(seconds)
    if round_ == 1:
        after_first = rss_mb()
after_second = rss_mb()

# Oversized and malformed requests keep their answers while the connections stay open.
q = "/w/0/event?t=" + token
cases = [
    (b"GET /?t=" + token.encode() + b" HTTP/1.1\r\nHost: x\r\nX-Big: " + b"h" * (9 * 1024) + b"\r\n\r\n", 431),
    (b"POST " + q.encode() + b" HTTP/1.1\r\nHost: x\r\nContent-Length: 81920\r\n\r\n" + b"x" * 81920, 413),
    (b"GARBAGE\r\n\r\n", 400),
    (b"POST /nav?t=" + token.encode() + b" HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", 400),
]
for data, want in cases:
    got = raw(data)
    if got != want:
        fail("%r... answered %d, want %d" % (data[:30], got, want))

# The server closes the idle and slow connections itself (its 10 s deadline, counted while it
# serves): each sees the end of the stream within a generous bound of its opening.
def closed_by_server(s, until):
    s.settimeout(max(0.1, until - time.time()))
    try:
        while True:
            chunk = s.recv(4096)
            if not chunk:
                return True
            if time.time() > until:
                return False
    except ConnectionResetError:
        return True
    except OSError:
        return False

until = opened + 25
closed = sum(closed_by_server(s, until) for s in idle + slow)
closed_after = time.time() - opened
stop.set()
for s in idle + slow:
    s.close()
for t in trickles:
    t.join(timeout=5)
if closed != IDLE + SLOW:
    fail("%d of %d idle or slow connections closed by the server within 25 s" % (closed, IDLE + SLOW))

# More silent connections than the server keeps (128): the oldest make room, the page is served.
crowd = [socket.create_connection((host, port), timeout=5) for _ in range(140)]
time.sleep(0.5)
start = time.time()
status = request("/w/0")[0]
crowded = time.time() - start
for s in crowd:
    s.close()
if status != 200 or crowded > ANSWER_BOUND:
    fail("with 140 silent connections open the window got %s after %.1f s" % (status, crowded))

# Bounded memory: the second burst costs little beyond what the first left (under AddressSanitizer
# its quarantine keeps some 25 MB of freed blocks per burst).
if after_first - baseline > 256 or after_second - after_first > 64:
    fail("memory: %.0f MB before, %.0f after one burst, %.0f after two" % (baseline, after_first, after_second))

latencies.sort()
print("latencies of %d requests with %d idle and %d slow connections open: min %.3f s, median %.3f s, "
      "90 %% %.3f s, max %.3f s" % (len(latencies), IDLE, SLOW, latencies[0], statistics.median(latencies),
                                   latencies[int(0.9 * len(latencies))], latencies[-1]))
print("idle and slow connections closed by the server %.1f s after opening; memory %.0f MB before, "
      "%.0f MB after one burst, %.0f MB after two" % (closed_after, baseline, after_first, after_second))
print("the window with 140 silent connections open: %.3f s" % crowded)

if request("/nav", body=b"action=quit")[0] != 200:
    fail("quit refused")
try:
    code = job.wait(timeout=30)
except subprocess.TimeoutExpired:
    fail("the job did not end after quit")
if code != 0:
    fail("exit status %d" % code)
print("server load checks passed")
