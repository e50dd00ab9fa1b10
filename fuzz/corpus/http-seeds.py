#!/usr/bin/env python3
# Makes the time-stamp reply seeds of the http fuzz target (first byte 3):
# the answers of a time-stamp server as the client receives them, a granted
# reply of openssl ts made as tests/data/cvrnsig/make_fixtures.sh makes it
# (its signer valid for 30 days), a rejection with a status text in a chunked
# body, and a bare rejection. The other seeds are written by hand. Needs
# python3 and openssl.
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "http")
FIXTURES = os.path.join(HERE, "..", "..", "tests", "data", "cvrnsig", "make_fixtures.sh")
REPLY_MODE = b"\x03"
HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: application/timestamp-reply\r\n"


def der(tag, body):
    assert len(body) < 0x80
    return bytes([tag, len(body)]) + body


def sized(body):
    return REPLY_MODE + HEAD + b"Content-Length: %d\r\n\r\n" % len(body) + body


def chunked(body):
    return REPLY_MODE + HEAD + b"Transfer-Encoding: chunked\r\n\r\n%x\r\n" % len(body) + body + b"\r\n0\r\n\r\n"


def granted_reply():
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["sh", FIXTURES, work, "ts"], check=True)
        with open(os.path.join(work, "reply.tsr"), "rb") as f:
            return f.read()


def main():
    rejection = bytes.fromhex("020102")
    seeds = {
        "reply-granted": sized(granted_reply()),
        "reply-rejected-with-text": chunked(der(0x30, der(0x30, rejection + der(0x30, der(0x0C, b"bad request"))))),
        "reply-rejected": sized(der(0x30, der(0x30, rejection))),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
