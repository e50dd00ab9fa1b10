#!/usr/bin/env python3
"""A small HTTP proxy on 127.0.0.1 for the connection tests.

Usage: connect_proxy.py LOG [USER:PASSWORD]
Prints its port. CONNECT opens a tunnel; an absolute-form request is
relayed to its origin with the connection. With USER:PASSWORD, requests
without the matching Basic Proxy-Authorization get 407. Each request head
is appended to LOG as "<method> <target> <Proxy-Authorization or ->".
The proxy ends when its standard input closes.
"""
import base64
import socket
import sys
import threading
import urllib.parse

LOG = sys.argv[1]
EXPECTED = ("Basic " + base64.b64encode(sys.argv[2].encode()).decode()) if len(sys.argv) > 2 else None


def relay(source, target):
    try:
        while data := source.recv(65536):
            target.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def handle(client):
    head = b""
    while b"\r\n\r\n" not in head:
        data = client.recv(65536)
        if not data:
            client.close()
            return
        head += data
    lines = head.split(b"\r\n\r\n")[0].decode("latin-1").split("\r\n")
    method, target, _ = lines[0].split(" ", 2)
    fields = {l.split(":", 1)[0].strip().lower(): l.split(":", 1)[1].strip() for l in lines[1:] if ":" in l}
    authorization = fields.get("proxy-authorization")
    with open(LOG, "a") as f:
        f.write(f"{method} {target} {(authorization or '-').replace(' ', '_')}\n")
    if EXPECTED and authorization != EXPECTED:
        client.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n")
        client.close()
        return
    if method == "CONNECT":
        host, port = target.rsplit(":", 1)
        upstream = socket.create_connection((host, int(port)))
        client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        rest = head.split(b"\r\n\r\n", 1)[1]
    else:
        origin = urllib.parse.urlsplit(target)
        upstream = socket.create_connection((origin.hostname, origin.port or 80))
        rest = head
    if rest:
        upstream.sendall(rest)
    threading.Thread(target=relay, args=(upstream, client), daemon=True).start()
    relay(client, upstream)


def main():
    listener = socket.create_server(("127.0.0.1", 0))
    print(listener.getsockname()[1], flush=True)

    def accept():
        while True:
            client, _ = listener.accept()
            threading.Thread(target=handle, args=(client,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()


main()
