"""A TLS 1.2 server for the stream tests, on a loopback address.

Usage: tls_peer.py CERT KEY HOST MODE [SIZE]
Prints "PORT <n>" once listening, then serves one client:
  exchange  reads SIZE bytes, prints "GOT <count> EQUAL" when they are the
            pattern below (else "GOT <count> DIFFERENT"), sends SIZE bytes
            of it, then waits for the client's close alert, answers it
            and prints "CLIENT CLOSE_NOTIFY" (or "CLIENT EOF WITHOUT
            CLOSE_NOTIFY").
  closes    sends "bye", then its own close alert, and prints
            "SERVER CLOSED" once the client's alert has come back.
  hangup    takes the TCP connection, reads the client's first bytes and
            ends its side of the stream without a handshake.
  serve     serves clients one after another until it is ended: prints "SNI <name>" (or "SNI none") for each handshake,
            then answers a request with "HTTP/1.1 200 OK" and "ok"; a
            handshake that fails is printed ("REFUSED <why>") and the next
            client is taken.
  serve-old as serve, but speaking TLS 1.0 and 1.1 only.
"""
import socket
import ssl
import sys
import time
import warnings


def pattern(n):
    block = bytes((i * 7 + 3) % 251 for i in range(251))
    return (block * (n // 251 + 1))[:n]


def serve(listener, cert, key, old):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if old:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
            ctx.minimum_version = ssl.TLSVersion.TLSv1
            ctx.maximum_version = ssl.TLSVersion.TLSv1_1
    else:
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert, key)

    def seen(conn, name, _ctx):
        print("SNI", name if name else "none", flush=True)

    ctx.sni_callback = seen
    while True:
        raw, _ = listener.accept()
        try:
            conn = ctx.wrap_socket(raw, server_side=True)
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                request += chunk
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n"
                         b"Connection: close\r\n\r\nok")
            conn.close()
        except (ssl.SSLError, OSError) as e:
            print("REFUSED", e, flush=True)
            raw.close()


def main():
    cert, key, host, mode = sys.argv[1:5]
    size = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((host, 0))
    listener.listen(8)
    print("PORT", listener.getsockname()[1], flush=True)
    if mode in ("serve", "serve-old"):
        serve(listener, cert, key, mode == "serve-old")
        return
    raw, _ = listener.accept()
    if mode == "hangup":
        raw.recv(65536)
        raw.shutdown(socket.SHUT_WR)  # the end of the stream, not a reset
        time.sleep(0.5)
        raw.close()
        print("HUNG UP", flush=True)
        return
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.maximum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert, key)
    conn = ctx.wrap_socket(raw, server_side=True, suppress_ragged_eofs=False)
    if mode == "exchange":
        got = bytearray()
        while len(got) < size:
            chunk = conn.recv(65536)
            if not chunk:
                break
            got += chunk
        same = "EQUAL" if bytes(got) == pattern(size) else "DIFFERENT"
        print("GOT", len(got), same, flush=True)
        conn.sendall(pattern(size))
        try:
            rest = conn.recv(1)
            if rest == b"":
                conn.unwrap()
                print("CLIENT CLOSE_NOTIFY", flush=True)
        except ssl.SSLEOFError:
            print("CLIENT EOF WITHOUT CLOSE_NOTIFY", flush=True)
    elif mode == "closes":
        conn.sendall(b"bye")
        try:
            conn.unwrap()
            print("SERVER CLOSED", flush=True)
        except (ssl.SSLError, OSError) as e:
            print("UNWRAP FAILED", e, flush=True)


if __name__ == "__main__":
    main()
