#!/usr/bin/env python3
# Makes the seeds of the httprange fuzz target: the answers a server gives a
# client that asks for a 4096-byte file in 512-byte blocks (HEAD, then one
# range answer for each block read at the start, middle and end), the same
# behind a relative redirect, a small file fetched whole, and a chunked
# answer to a HEAD without length.
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "httprange")
LENGTH, BLOCK = 4096, 512
DATA = bytes(i % 251 for i in range(LENGTH))


def answer(status, fields, body=b""):
    head = f"HTTP/1.1 {status}\r\n" + "".join(f"{n}: {v}\r\n" for n, v in fields)
    return head.encode() + f"Content-Length: {len(body)}\r\n\r\n".encode() + body


def head(length):
    return (f"HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: {length}\r\n\r\n").encode()


def ranged():
    out = head(LENGTH)
    for first in (0, LENGTH // 2, LENGTH - BLOCK):
        last = first + BLOCK - 1
        out += answer("206 Partial Content", [("Content-Range", f"bytes {first}-{last}/{LENGTH}")],
                      DATA[first:last + 1])
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "ranged": ranged(),
        "redirected": answer("302 Found", [("Location", "/moved.pdf")]) + ranged(),
        "small": head(100) + answer("200 OK", [], DATA[:100]),
        "chunked": b"HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
        + b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + DATA[:16] + b"\r\n0\r\n\r\n",
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


main()
