#!/usr/bin/env python3
"""A loopback HTTP peer for the script fetch tests, over Python's own
http.server: prints its port, then answers by path. /echo describes the
request it received as JSON (under any path that starts with /echo), /cors
too, under the CORS headers its query names (o: Access-Control-Allow-Origin,
e: -Expose-Headers, m: -Allow-Methods, h: -Allow-Headers) beside X-Peer;
/to redirects to its query's l with the status s (302 by default); /page
answers as an HTML page for a frame to show;
/form parses a multipart body with Python's email parser and describes its
parts, /fields prints its text fields on a line of its own and answers a page
that lists them. Bodies that test bounds: /sized?<n> is n bytes, /endless a
chunked body that never ends, /gzip?<n> n zero bytes sent gzipped
(Content-Encoding: gzip), /not-gzip a body so marked that is not gzip."""
import email
import email.policy
import hashlib
import html
import http.server
import json
import sys
import threading
import time
import urllib.parse


def tiny_png():
    """A 2 x 1 PNG: a red pixel, then a blue one."""
    import struct
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"\x00" + bytes([255, 0, 0, 255, 0, 0, 255, 255])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 1, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


GZIPPED = {}


def gzipped_zeros(n):
    """n zero bytes gzipped (made once per size)."""
    if n not in GZIPPED:
        import zlib
        z = zlib.compressobj(9, zlib.DEFLATED, 31)
        block = bytes(min(n, 1 << 20))
        out, left = [], n
        while left > 0:
            out.append(z.compress(block[:min(left, len(block))]))
            left -= len(block)
        out.append(z.flush())
        GZIPPED[n] = b"".join(out)
    return GZIPPED[n]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, ctype="text/plain", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def answer(self):
        data = self.body()
        # the target may come in absolute form, as servers must accept
        parts = urllib.parse.urlsplit(self.path)
        path = parts.path
        if path == "/sized":
            self.sized(int(parts.query))
        elif path == "/endless":
            self.endless()
        elif path == "/gzip":
            self.send(200, gzipped_zeros(int(parts.query)), "application/octet-stream", [("Content-Encoding", "gzip")])
        elif path == "/not-gzip":
            self.send(200, b"plain bytes, not gzip", "text/plain", [("Content-Encoding", "gzip")])
        elif path == "/text":
            self.send(200, "h\u00e9llo".encode(), "text/plain; charset=utf-8", [("X-Peer", "yes")])
        elif path == "/json":
            self.send(200, b'{"a": [1, 2], "b": "c"}', "application/json")
        elif path == "/trailing":
            self.send(200, b'{"a": 1} 2', "application/json")
        elif path == "/utf16":
            self.send(200, "h\u00e9llo".encode("utf-16-le"), "text/plain; charset=utf-16le")
        elif path == "/png":
            self.send(200, tiny_png(), "image/png")
        elif path == "/missing":
            self.send(404, b"not here")
        elif path == "/redirect":
            self.send(302, b"", "text/plain", [("Location", "/text")])
        elif path == "/big":
            self.send(200, bytes(range(256)) * 4096, "application/octet-stream")
        elif path == "/slow":
            time.sleep(1)
            self.send(200, b"late")
        elif path.startswith("/echo") or path == "/cors":
            desc = {"method": self.command, "path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()},
                    "body": data.decode("latin-1")}
            extra = []
            if path == "/cors":
                names = {"o": "Access-Control-Allow-Origin", "e": "Access-Control-Expose-Headers",
                         "m": "Access-Control-Allow-Methods", "h": "Access-Control-Allow-Headers"}
                q = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query))
                extra = [(names[k], v) for k, v in q.items() if k in names] + [("X-Peer", "yes")]
            self.send(200, json.dumps(desc).encode(), "application/json", extra)
        elif path == "/to":
            q = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query))
            self.send(int(q.get("s", "302")), b"", "text/plain", [("Location", q["l"])])
        elif path == "/page":
            text = html.escape("%s %s %s" % (self.command, self.path, data.decode("latin-1")))
            self.send(200, ("<html><body><h1>%s</h1></body></html>" % text).encode(), "text/html; charset=utf-8")
        elif path == "/form":
            head = ("Content-Type: %s\r\n\r\n" % self.headers.get("Content-Type")).encode()
            msg = email.message_from_bytes(head + data, policy=email.policy.HTTP)
            parts = []
            for part in msg.iter_parts():
                payload = part.get_payload(decode=True)
                parts.append({"name": part.get_param("name", header="content-disposition"),
                              "filename": part.get_filename(), "type": part.get_content_type(),
                              "md5": hashlib.md5(payload).hexdigest(), "size": len(payload)})
            self.send(200, json.dumps(parts).encode(), "application/json")
        elif path == "/fields":
            head = ("Content-Type: %s\r\n\r\n" % self.headers.get("Content-Type")).encode()
            msg = email.message_from_bytes(head + data, policy=email.policy.HTTP)
            fields = ["%s=%s" % (part.get_param("name", header="content-disposition"),
                                 part.get_payload(decode=True).decode("utf-8")) for part in msg.iter_parts()]
            print("FIELDS %s %s" % (self.command, "|".join(fields)), flush=True)
            title = html.escape("%s %s" % (self.command, "|".join(fields)))
            self.send(200, ("<html><head><title>%s</title></head><body><p>%s</p></body></html>" % (title, title)).encode(),
                      "text/html; charset=utf-8")
        else:
            self.send(404, b"unknown")

    def sized(self, n):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(n))
        self.end_headers()
        block = b"x" * 65536
        try:
            while n > 0:
                self.wfile.write(block[:min(n, len(block))])
                n -= len(block)
        except OSError:
            pass

    def endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        chunk = b"%x\r\n%s\r\n" % (65536, b"x" * 65536)
        try:
            # until the client hangs up (bounded: 64 GiB)
            for _ in range(1 << 20):
                self.wfile.write(chunk)
        except OSError:
            pass
        self.close_connection = True

    do_GET = answer
    do_POST = answer
    do_PUT = answer
    do_OPTIONS = answer


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
