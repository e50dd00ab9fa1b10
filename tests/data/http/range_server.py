#!/usr/bin/env python3
"""A keep-alive HTTP/1.1 server on 127.0.0.1 for the connection tests.

Usage: range_server.py ROOT LOG [CERT KEY]
Prints its port. With CERT and KEY it speaks TLS. Each request is appended
to LOG as one line "<connection> <method> <path> <Range or -> <Authorization
or -> <Cookie or ->", each new connection as "CONNECTION <n>".

  /files/NAME          the file ROOT/NAME, with HEAD, Accept-Ranges and Range
  /redirect/CODE?URL   status CODE with Location URL
  /auth                401 unless Authorization is Basic of user:pass
  /status/CODE         an empty answer with status CODE
  /lie/KIND/NAME       ROOT/NAME with a lying answer to ranges (KIND: total,
                       long, short, whole, past)
  /nolength/NAME       HEAD without Content-Length, GET whole
The server ends when its standard input closes.
"""
import base64
import http.server
import itertools
import os
import re
import ssl
import sys
import threading
import urllib.parse

ROOT, LOG = sys.argv[1], sys.argv[2]
COUNTER = itertools.count(1)
LOCK = threading.Lock()


def log(line):
    with LOCK, open(LOG, "a") as f:
        f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body are written apart: without this, the body would wait
    # for the client's delayed acknowledgement of the headers.
    disable_nagle_algorithm = True

    def setup(self):
        super().setup()
        self.number = next(COUNTER)
        log(f"CONNECTION {self.number}")

    def log_message(self, *args):
        pass

    def record(self):
        fields = [self.headers.get(name, "-") for name in ("Range", "Authorization", "Cookie")]
        log(" ".join([str(self.number), self.command, self.path] + [f.replace(" ", "_") for f in fields]))

    def answer(self, status, body=b"", fields=()):
        self.send_response(status)
        for name, value in fields:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        self.record()
        path = urllib.parse.urlsplit(self.path)
        parts = path.path.strip("/").split("/")
        if parts[0] == "files":
            self.serve_file(os.path.join(ROOT, parts[1]))
        elif parts[0] == "redirect":
            self.answer(int(parts[1]), fields=[("Location", urllib.parse.unquote(path.query))])
        elif parts[0] == "auth":
            expected = "Basic " + base64.b64encode(b"user:pass").decode()
            if self.headers.get("Authorization") == expected:
                self.answer(200, b"welcome")
            else:
                self.answer(401, fields=[("WWW-Authenticate", 'Basic realm="test"')])
        elif parts[0] == "status":
            self.answer(int(parts[1]))
        elif parts[0] == "lie":
            self.serve_lie(parts[1], os.path.join(ROOT, parts[2]))
        elif parts[0] == "nolength":
            self.serve_without_length(os.path.join(ROOT, parts[1]))
        else:
            self.answer(404)

    def serve_file(self, name):
        size = os.path.getsize(name)
        match = re.match(r"bytes=(\d+)-(\d+)", self.headers.get("Range", ""))
        first, last = (int(match[1]), min(int(match[2]), size - 1)) if match else (0, size - 1)
        with open(name, "rb") as f:
            f.seek(first)
            data = f.read(last + 1 - first) if self.command != "HEAD" else b""
        fields = [("Accept-Ranges", "bytes")]
        if match:
            fields.append(("Content-Range", f"bytes {first}-{last}/{size}"))
        self.send_response(206 if match else 200)
        for field, value in fields:
            self.send_header(field, value)
        self.send_header("Content-Length", str(last + 1 - first))
        self.end_headers()
        self.wfile.write(data)

    def serve_lie(self, kind, name):
        with open(name, "rb") as f:
            data = f.read()
        match = re.match(r"bytes=(\d+)-(\d+)", self.headers.get("Range", ""))
        if self.command == "HEAD" or not match:
            self.answer(200, data, [("Accept-Ranges", "bytes")])
            return
        first, last = int(match[1]), min(int(match[2]), len(data) - 1)
        body = data[first:last + 1]
        total = len(data)
        if kind == "total":
            total = 1000000000
        elif kind == "long":
            body = data[first:last + 1 + 1000]
        elif kind == "short":
            body = body[: len(body) // 2]
        elif kind == "whole":
            self.answer(200, data)
            return
        elif kind == "past":
            first, last = total + 10, total + 20
        self.answer(206, body, [("Content-Range", f"bytes {first}-{last}/{total}")])

    def serve_without_length(self, name):
        with open(name, "rb") as f:
            data = f.read()
        if self.command == "HEAD":
            self.send_response(200)
            self.send_header("Accept-Ranges", "bytes")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            return
        self.answer(200, data)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


main()
