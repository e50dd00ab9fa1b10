#!/usr/bin/env python3
# Makes the seeds of the tls_records fuzz target: what a server sends a
# client during a handshake (TLS 1.3 and TLS 1.2, each with the records of a
# few bytes of application data after it), captured between two in-memory
# endpoints of python3's ssl module with a throw-away certificate from
# tests/data/tls/make-certs.sh. Needs python3 and openssl.
import os
import ssl
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "tls_records")
MAKE_CERTS = os.path.join(HERE, "..", "..", "tests", "data", "tls", "make-certs.sh")


def server_flight(certs, version):
    server_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server_context.load_cert_chain(os.path.join(certs, "localhost.pem"), os.path.join(certs, "localhost.key"))
    server_context.maximum_version = version
    client_context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    client_context.check_hostname = False
    client_context.verify_mode = ssl.CERT_NONE
    pipes = [ssl.MemoryBIO() for _ in range(4)]
    client = client_context.wrap_bio(pipes[0], pipes[1], server_hostname="localhost")
    server = server_context.wrap_bio(pipes[2], pipes[3], server_side=True)
    sent = b""
    for _ in range(10):
        for endpoint in (client, server):
            try:
                endpoint.do_handshake()
            except ssl.SSLWantReadError:
                pass
        pipes[2].write(pipes[1].read())
        flight = pipes[3].read()
        sent += flight
        pipes[0].write(flight)
    server.write(b"hello")
    return sent + pipes[3].read()


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as certs:
        subprocess.run(["sh", MAKE_CERTS, certs], check=True, capture_output=True)
        for name, version in (("tls13", ssl.TLSVersion.TLSv1_3), ("tls12", ssl.TLSVersion.TLSv1_2)):
            with open(os.path.join(OUT, name), "wb") as f:
                f.write(server_flight(certs, version))


main()
