#!/usr/bin/env python3
"""A TLS echo server on 127.0.0.1 for the TLS tests.

Usage: echo_server.py CERT KEY [CLIENT_CA]
Prints the port it listens on, then serves each connection on its own thread:
it echoes what it reads. A line "BYE" makes it send the TLS close
notification and close; a line "DROP" makes it close the TCP connection
without one. With CLIENT_CA, clients must show a certificate it signed.
The server ends when its standard input closes.
"""
import socket
import ssl
import sys
import threading


def serve(connection):
    try:
        pending = b""
        while True:
            data = connection.recv(65536)
            if not data:
                break
            pending = (pending + data)[-8:]
            if pending.endswith(b"BYE\n"):
                connection.unwrap().close()
                return
            if pending.endswith(b"DROP\n"):
                connection.shutdown(socket.SHUT_RDWR)
                break
            connection.sendall(data)
    except (OSError, ssl.SSLError):
        pass
    finally:
        connection.close()


def accept(listener, context):
    while True:
        try:
            raw, _ = listener.accept()
        except OSError:
            return
        try:
            connection = context.wrap_socket(raw, server_side=True)
        except (OSError, ssl.SSLError):
            raw.close()
            continue
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


def main():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    if len(sys.argv) > 3:
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(sys.argv[3])
    listener = socket.create_server(("127.0.0.1", 0))
    print(listener.getsockname()[1], flush=True)
    threading.Thread(target=accept, args=(listener, context), daemon=True).start()
    sys.stdin.read()


main()
