#!/usr/bin/env python3
"""A loopback HTTP peer of the paste tests: prints "PORT <n>", then serves
the files of the folder it is given and prints "ASKED <path>" for every
request, so that a test sees everything a pasted carrier made the engine
fetch (frames, modules, the requests of scripts in frames). Ends when its
standard input closes.
"""
import functools
import http.server
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        print("ASKED", self.path, flush=True)
        super().do_GET()


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT", server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


main()
