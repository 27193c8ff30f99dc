#!/usr/bin/env python3
"""The web Settings app under abuse from a local user, as a real process with a lowered descriptor
limit: thousands of idle connections, then a normal request answered; a burst of concurrent requests
all answered; huge bodies refused at once with memory flat; dropped event streams and closed idle
connections giving their descriptors back. Then, at the app's own limit, hundreds of slow readers of a
large photo and hundreds of held event streams: a normal request is still answered at once and memory
stays near idle. Limits are generous: this checks behaviour, not speed."""
import argparse
import os
import re
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import time

FAILURES = []


def check(what, ok, detail=""):
    print(("ok - " if ok else "not ok - ") + what + (f" ({detail})" if detail else ""))
    if not ok:
        FAILURES.append(what)


def status_of(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    return 0


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


TOKEN = b""  # the run's, from the address the app prints


def proof():
    return b"X-Lumiroll-Token: " + TOKEN + b"\r\n"


def request(port, path="/", headers=None, timeout=30.0):
    """One request on a new connection, with the token unless `headers` say otherwise; the status, or an error text."""
    headers = proof() if headers is None else headers
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(b"GET " + path.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n" % port + headers + b"\r\n")
        data = bytearray()
        while True:
            chunk = s.recv(1 << 20)
            if not chunk:
                break
            data += chunk
        data = bytes(data)
    m = re.match(rb"HTTP/1\.1 (\d+)", data)
    return (int(m.group(1)) if m else "no answer"), data


def open_idle(port, count):
    idle = []
    for _ in range(count):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        idle.append(s)
    return idle


def burst(port, count, limit=120.0):
    """`count` requests at once, each on its own connection; how many got no whole answer, and the
    99th percentile of the answers' times in seconds."""
    sel = selectors.DefaultSelector()
    start = time.monotonic()
    pending = {}
    for _ in range(count):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        pending[s] = b""
        sel.register(s, selectors.EVENT_WRITE)
    req = b"GET /assets/app.css HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n%s\r\n" % (port, proof())
    failed, done, times = 0, 0, []
    while pending and time.monotonic() - start < limit:
        for key, events in sel.select(timeout=1.0):
            s = key.fileobj
            if events & selectors.EVENT_WRITE:
                try:
                    s.send(req)
                    sel.modify(s, selectors.EVENT_READ)
                except OSError:
                    failed += 1
                    sel.unregister(s)
                    s.close()
                    del pending[s]
                continue
            try:
                chunk = s.recv(65536)
            except OSError:
                chunk = b""
            if chunk:
                pending[s] += chunk
                continue
            ok = pending[s].startswith(b"HTTP/1.1 200")
            failed += not ok
            done += ok
            times.append(time.monotonic() - start)
            sel.unregister(s)
            s.close()
            del pending[s]
    failed += len(pending)
    for s in pending:
        s.close()
    times.sort()
    return failed, (times[int(len(times) * 0.99) - 1] if times else 0.0)


def refused_body(port, chunked, total=512 << 20):
    """Sends a huge body to GET / without a token; the answer's status, how soon it came, in seconds."""
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    head = b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port
    head += b"Transfer-Encoding: chunked\r\n\r\n" if chunked else b"Content-Length: %d\r\n\r\n" % total
    s.sendall(head)
    block = b"x" * 65536
    piece = (b"10000\r\n" + block + b"\r\n") if chunked else block
    start = time.monotonic()
    answered_at, answer, sent = None, b"", 0
    s.setblocking(False)
    while sent < total and time.monotonic() - start < 60:
        try:
            got = s.recv(4096)
            if got and answered_at is None:
                answered_at = time.monotonic() - start
            answer += got
            if not got:
                break
        except BlockingIOError:
            pass
        except OSError:
            break
        try:
            sent += s.send(piece)
        except BlockingIOError:
            time.sleep(0.001)
        except OSError:
            break
    s.close()
    m = re.match(rb"HTTP/1\.1 (\d+)", answer)
    return (int(m.group(1)) if m else None), answered_at, sent


def start_app(lumiroll, root, preexec_fn=None):
    """The app on a free port, without a bus; (process, port, token)."""
    env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(root, "no-bus")
    app = subprocess.Popen([lumiroll, "settings", "--root", root, "--listen", "127.0.0.1:0"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env,
                           preexec_fn=preexec_fn)
    found = re.search(r"127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", app.stdout.readline())
    return app, int(found.group(1)), found.group(2).encode()


def hold(port, path, count):
    """`count` connections, each having asked for `path` with the token and reading nothing yet."""
    held = []
    for _ in range(count):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)  # a slow reader's small window
        s.connect(("127.0.0.1", port))
        s.setblocking(False)
        s.sendall(b"GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s\r\n" % (path.encode(), port, proof()))
        held.append(s)
    return held


def trickle(sockets, seconds):
    """Each socket read a little now and then, as a slow reader does, for `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for s in sockets:
            try:
                s.recv(1024)
            except OSError:
                pass
        time.sleep(0.25)


def slow_readers_and_streams(lumiroll, readers, streams, photo_mb):
    """Slow readers of a large photo and held event streams against the app at its own limits."""
    with tempfile.TemporaryDirectory() as root:
        album = os.path.join(root, "var/mobile/Media/Albums/Big")
        os.makedirs(album)
        with open(os.path.join(album, "big.jpg"), "wb") as f:
            for _ in range(photo_mb):
                f.write(os.urandom(1 << 20))
        app, port, token = start_app(lumiroll, root)
        global TOKEN
        TOKEN = token
        try:
            status, _ = request(port, "/assets/app.css")
            time.sleep(0.5)
            idle_rss = status_of(app.pid, "VmRSS")
            slow = hold(port, "/photo?album=Big&name=big.jpg", readers)
            trickle(slow, 2.0)
            held = hold(port, "/api/events", streams)
            trickle(slow + held, 2.0)
            start = time.monotonic()
            status, _ = request(port, "/assets/app.css", timeout=30)
            took = time.monotonic() - start
            check(f"with {readers} slow readers of a {photo_mb} MB photo and {streams} held event streams, "
                  "a normal request is answered within 1 s", status == 200 and took < 1.0, f"{status} after {took * 1000:.0f} ms")
            rss = status_of(app.pid, "VmRSS")
            check("and memory stays within 100 MB above idle", rss - idle_rss < 100 << 20,
                  f"{(rss - idle_rss) >> 20} MiB above idle (idle {idle_rss >> 20} MiB, peak {status_of(app.pid, 'VmHWM') >> 20} MiB)")
            # A reader that keeps reading gets the whole photo, however many others wait.
            start = time.monotonic()
            status, whole = request(port, "/photo?album=Big&name=big.jpg", timeout=60)
            body = whole.split(b"\r\n\r\n", 1)[-1]
            check("a reader that reads gets the whole photo meanwhile", status == 200 and len(body) == photo_mb << 20,
                  f"{status}, {len(body)} bytes in {time.monotonic() - start:.1f} s")
            for s in slow + held:
                s.close()
        finally:
            app.terminate()
            app.wait(timeout=30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumiroll", required=True)
    parser.add_argument("--idle", type=int, default=3000)
    parser.add_argument("--burst", type=int, default=2000)
    parser.add_argument("--limit", type=int, default=256, help="the app's descriptor limit")
    parser.add_argument("--slow-readers", type=int, default=520)
    parser.add_argument("--streams", type=int, default=600)
    parser.add_argument("--photo-mb", type=int, default=38)
    args = parser.parse_args()
    # This side holds the idle connections.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    def lowered():
        resource.setrlimit(resource.RLIMIT_NOFILE, (args.limit, args.limit))

    with tempfile.TemporaryDirectory() as root:
        env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(root, "no-bus")
        app = subprocess.Popen([args.lumiroll, "settings", "--root", root, "--listen", "127.0.0.1:0"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env,
                               preexec_fn=lowered)
        try:
            line = app.stdout.readline()
            found = re.search(r"127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", line)
            port = int(found.group(1))
            global TOKEN
            TOKEN = token = found.group(2).encode()
            pid = app.pid
            status, page = request(port, headers=b"")
            check("without the token, the page is refused", status == 403 and token not in page, status)
            status, page = request(port, "/?token=" + token.decode(), headers=b"")
            check("the page is served from the address printed", status == 200, status)
            base_rss = status_of(pid, "VmRSS")
            base_fds = descriptors(pid)

            idle = open_idle(port, args.idle)
            time.sleep(1.0)
            start = time.monotonic()
            status, _ = request(port, timeout=60)
            check(f"with {args.idle} idle connections open under a limit of {args.limit}, a request is answered",
                  status == 200, f"{status} after {time.monotonic() - start:.1f} s")
            check("the app stays within its descriptor limit", descriptors(pid) <= args.limit, descriptors(pid))
            for s in idle:
                s.close()
            time.sleep(0.5)
            status, _ = request(port)
            check("and after they close, too", status == 200, status)

            failed, p99 = burst(port, args.burst)
            check(f"{args.burst} concurrent requests are all answered", failed == 0,
                  f"{failed} failed, p99 {p99:.2f} s")

            for chunked in (False, True):
                kind = "chunked" if chunked else "Content-Length"
                status, answered_at, sent = refused_body(port, chunked)
                check(f"a 512 MiB {kind} body to GET / is refused before it is read", status in (411, 413) and
                      answered_at is not None and answered_at < 5, f"{status} after {answered_at} s, {sent >> 20} MiB sent")
            grown = status_of(pid, "VmHWM") - base_rss
            check("the huge bodies leave memory flat", grown < 64 << 20, f"peak {grown >> 20} MiB above the start")

            for what, head in (("two Host headers, a foreign one first", b"Host: evil.example\r\nHost: 127.0.0.1:%d\r\n" % port),
                               ("two Content-Lengths", b"Host: 127.0.0.1:%d\r\nContent-Length: 0\r\nContent-Length: 5\r\n" % port)):
                with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                    s.sendall(b"GET / HTTP/1.1\r\n" + head + b"\r\n")
                    answer = s.recv(100)
                check(f"{what}: 400", answer.startswith(b"HTTP/1.1 400"), answer[:20])

            # One connection says nothing, one sends its headers a byte a second: both are closed.
            silent = socket.create_connection(("127.0.0.1", port))
            slow = socket.create_connection(("127.0.0.1", port))
            start = time.monotonic()
            closed = {}
            trickle = b"GET / HTTP/1.1\r\nX-Slow: " + b"a" * 100
            while len(closed) < 2 and time.monotonic() - start < 20:
                for name, s in (("silent", silent), ("slow", slow)):
                    if name in closed:
                        continue
                    try:
                        if name == "slow":
                            s.send(trickle[:1])
                            trickle = trickle[1:]
                        s.settimeout(0.5)
                        if s.recv(100) == b"":
                            closed[name] = time.monotonic() - start
                    except socket.timeout:
                        pass
                    except OSError:
                        closed[name] = time.monotonic() - start
            check("an idle connection and a slow request are closed within 15 s",
                  len(closed) == 2 and max(closed.values()) < 15, closed)
            silent.close()
            slow.close()

            streams = []
            for _ in range(100):
                s = socket.create_connection(("127.0.0.1", port), timeout=10)
                s.sendall(b"GET /api/events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (token, port))
                streams.append(s)
            for s in streams:
                s.recv(4096)
            during = descriptors(pid)
            for s in streams:
                s.close()
            deadline = time.monotonic() + 5
            while descriptors(pid) > base_fds + 2 and time.monotonic() < deadline:
                time.sleep(0.1)
            check("100 dropped event streams give their descriptors back at once",
                  descriptors(pid) <= base_fds + 2, f"{during} open during, {descriptors(pid)} after, {base_fds} before")
        finally:
            app.terminate()
            app.wait(timeout=30)
    slow_readers_and_streams(args.lumiroll, args.slow_readers, args.streams, args.photo_mb)
    if FAILURES:
        sys.exit(f"{len(FAILURES)} failed")


if __name__ == "__main__":
    main()
