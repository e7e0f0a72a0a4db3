#!/usr/bin/env python3
"""A loopback WebSocket peer that writes its frames by hand, for what a
library peer will not send. It prints "PORT <n>", then serves connections
one after another; the request path picks what it does after the
handshake:
  /fragments  a text message in two fragments with a ping between them
  /badutf8    a text message that is not UTF-8
  /hold       nothing; it only answers the client's frames
Every text message it receives is echoed; every close frame is printed as
"CLOSE <code> <reason>" (code 0 for an empty payload) and answered."""
import base64
import hashlib
import socket
import struct
import sys
import threading

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def frame(opcode, payload, fin=True):
    head = bytes([(0x80 if fin else 0) | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([n])
    elif n < 65536:
        head += bytes([126]) + struct.pack(">H", n)
    else:
        head += bytes([127]) + struct.pack(">Q", n)
    return head + payload


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def read_frame(conn):
    b0, b1 = read_exact(conn, 2)
    n = b1 & 0x7F
    if n == 126:
        n = struct.unpack(">H", read_exact(conn, 2))[0]
    elif n == 127:
        n = struct.unpack(">Q", read_exact(conn, 8))[0]
    mask = read_exact(conn, 4) if b1 & 0x80 else b"\0\0\0\0"
    payload = bytes(c ^ mask[i % 4] for i, c in enumerate(read_exact(conn, n)))
    return b0 & 0x0F, payload


def serve(conn):
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = conn.recv(4096)
        if not chunk:
            return
        request += chunk
    lines = request.decode("latin-1").split("\r\n")
    path = lines[0].split(" ")[1]
    key = next(l.split(":", 1)[1].strip() for l in lines if l.lower().startswith("sec-websocket-key:"))
    accept = base64.b64encode(hashlib.sha1(key.encode() + GUID).digest()).decode()
    conn.sendall(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: %s\r\n\r\n" % accept).encode())
    if path == "/fragments":
        conn.sendall(frame(1, b"hel", fin=False) + frame(9, b"p") + frame(0, "lo \u00e9".encode()))
    elif path == "/badutf8":
        conn.sendall(frame(1, b"\xff\xfe"))
    while True:
        try:
            opcode, payload = read_frame(conn)
        except (EOFError, OSError):
            return
        if opcode == 1:
            conn.sendall(frame(1, payload))
        elif opcode == 8:
            code = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 0
            print("CLOSE %d %s" % (code, payload[2:].decode("utf-8", "replace")), flush=True)
            try:
                conn.sendall(frame(8, payload[:2]))
            except OSError:
                pass
            return


def main():
    listener = socket.create_server(("127.0.0.1", 0))
    print("PORT", listener.getsockname()[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), listener.close()), daemon=True).start()
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        with conn:
            serve(conn)


if __name__ == "__main__":
    main()
