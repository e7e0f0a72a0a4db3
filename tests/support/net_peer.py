#!/usr/bin/env python3
"""A loopback HTTP/1.1 peer for the network tests: prints its port, then
answers each request by its path with an exact, scripted reply. /echo
answers with the raw bytes of the request it received, so a test sees
exactly what a client wrote. /cors answers with the raw request too, under
the CORS headers its query names (o: Access-Control-Allow-Origin, c: -Allow-
Credentials, e: -Expose-Headers, m: -Allow-Methods, h: -Allow-Headers; s the
status, l a Location) beside X-Secret, Content-Language and Set-Cookie;
/last-preflight answers with the last OPTIONS request the peer received."""
import gzip
import socket
import sys
import threading
import time
import urllib.parse
import zlib

counter = [0]
my_port = [0]
last_preflight = [b"none"]
lock = threading.Lock()


def read_request(conn, buf):
    while b"\r\n\r\n" not in buf:
        data = conn.recv(65536)
        if not data:
            return None, buf
        buf += data
    head, rest = buf.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        data = conn.recv(65536)
        if not data:
            break
        rest += data
    return head + b"\r\n\r\n" + rest[:length], rest[length:]


def reply(conn, status, body=b"", headers=(), keep=True):
    lines = ["HTTP/1.1 %d X" % status]
    lines += ["%s: %s" % h for h in headers]
    if body is not None:
        lines.append("Content-Length: %d" % len(body))
    if not keep:
        lines.append("Connection: close")
    conn.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + (body or b""))


def serve(conn, ident):
    buf = b""
    while True:
        raw, buf = read_request(conn, buf)
        if raw is None:
            return
        line = raw.split(b"\r\n", 1)[0].decode()
        method, target, version = line.split(" ")
        keep = version == "HTTP/1.1" and b"\nconnection: close" not in raw.lower()
        u = urllib.parse.urlsplit(target)
        path, q = u.path, dict(urllib.parse.parse_qsl(u.query))
        if method == "OPTIONS":
            with lock:
                last_preflight[0] = raw
        if path == "/echo" or path.startswith("/echo/"):
            reply(conn, 200, raw, [("Content-Type", "application/octet-stream")], keep)
        elif path.startswith("/hop/"):
            n = int(path[5:])
            if n == 0:
                reply(conn, 200, b"landed", [("Content-Type", "text/plain")], keep)
            else:
                reply(conn, 302, b"moved body", [("Location", "/hop/%d" % (n - 1))], keep)
        elif path == "/rel/a/start":
            reply(conn, 302, b"", [("Location", "next")], keep)
        elif path == "/rel/a/next":
            reply(conn, 302, b"", [("Location", "last")], keep)
        elif path == "/rel/a/last":
            reply(conn, 200, b"relative ok", [], keep)
        elif path == "/to":
            reply(conn, int(q.get("s", "302")), b"redirect body", [("Location", q["l"])], keep)
        elif path == "/cors":
            names = {"o": "Access-Control-Allow-Origin", "c": "Access-Control-Allow-Credentials",
                     "e": "Access-Control-Expose-Headers", "m": "Access-Control-Allow-Methods",
                     "h": "Access-Control-Allow-Headers", "l": "Location"}
            headers = [(names[k], v) for k, v in q.items() if k in names]
            headers += [("X-Secret", "s3"), ("Content-Language", "en"), ("Set-Cookie", "a=1")]
            reply(conn, int(q.get("s", "200")), raw, headers, keep)
        elif path == "/last-preflight":
            with lock:
                reply(conn, 200, last_preflight[0], [], keep)
        elif path == "/nolocation":
            reply(conn, 302, b"", [], keep)
        elif path == "/chunked":
            conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                         b"5\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n")
        elif path == "/close":
            conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end")
            return
        elif path == "/garbage":
            conn.sendall(b"this is not http\r\n\r\n")
            return
        elif path == "/gzip":
            reply(conn, 200, gzip.compress(b"zipped " * 100), [("Content-Encoding", "gzip")], keep)
        elif path == "/deflate":
            reply(conn, 200, zlib.compress(b"deflated " * 100), [("Content-Encoding", "deflate")], keep)
        elif path == "/type":
            reply(conn, 200, b"typed", [("Content-Type", q["t"])], keep)
        elif path == "/big":
            n = int(q["n"])
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % n)
            chunk = b"x" * 65536
            try:
                while n > 0:
                    conn.sendall(chunk[:min(n, len(chunk))])
                    n -= len(chunk)
            except OSError:
                return
        elif path == "/silent":
            time.sleep(30)
            return
        elif path == "/conn":
            reply(conn, 200, ("%d:%d" % (my_port[0], ident)).encode(), [], keep)
        elif path == "/dupe":
            conn.sendall(b"HTTP/1.1 200 OK\r\nX-Twice: one\r\nX-Twice: two\r\nX-Empty:\r\n"
                         b"Content-Length: 2\r\n\r\nok")
        else:
            reply(conn, 404, b"missing", [], keep)
        if not keep:
            return


def main():
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(64)
    my_port[0] = srv.getsockname()[1]
    print("PORT %d" % my_port[0], flush=True)
    # The peer ends with the test: when its input closes.
    threading.Thread(target=lambda: (sys.stdin.read(), srv.close(), sys.exit(0)), daemon=True).start()
    while True:
        try:
            conn, _ = srv.accept()
        except OSError:
            return
        with lock:
            counter[0] += 1
            ident = counter[0]
        def run(c=conn, i=ident):
            try:
                serve(c, i)
            except (OSError, ValueError):
                pass
            finally:
                c.close()
        threading.Thread(target=run, daemon=True).start()


if __name__ == "__main__":
    main()
