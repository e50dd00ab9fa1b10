#!/usr/bin/env python3
"""A time-stamp server on 127.0.0.1 for the time-stamp client's tests.

    tsa_server.py FOLDER

Makes in FOLDER a CA and, issued by it, a time-stamping certificate (critical
extended key usage timeStamping), one without extended key usage, one that
expired yesterday and a server certificate for 127.0.0.1 (ca.pem, tsa.pem,
noeku.pem, expired.pem, server.pem with their .key files), then serves plain
HTTP and HTTPS on ports the system chooses, writes them into FOLDER/ports
and prints "READY <http> <https>", until its standard input ends. Each POST body is kept as request-N.der with its headers in
request-N.txt; openssl ts -reply answers it as the path asks:

    /ok            a reply to the query
    /status1       that reply with status 1 (granted with modifications)
    /status2       status 2 with the status string "bad request"
    /status2-bare  status 2 alone
    /401 /402 /500 that HTTP status, no body
    /garbage       a body that is no time-stamp reply
    /empty         an empty body
    /other-imprint a reply to a query for other data
    /other-nonce   a reply to the query's imprint with another nonce
    /no-eku        the token's TSTInfo signed by noeku.pem instead
    /expired       a reply signed by expired.pem
    /truncated     the reply to the query without its last 40 bytes
    /padded        the reply to the query followed by 40 zero bytes
"""

import datetime
import http.server
import ipaddress
import os
import ssl
import subprocess
import sys
import threading

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

FOLDER = os.path.abspath(sys.argv[1])
NOW = datetime.datetime.utcnow()


def path(name):
    return os.path.join(FOLDER, name)


def write_key(name, key):
    with open(path(name + ".key"), "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))


def certificate(name, common, issuer, issuer_key, start, end, usage=None, ca=False, san=None):
    key = ec.generate_private_key(ec.SECP256R1())
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common)])
    builder = (x509.CertificateBuilder().subject_name(subject)
               .issuer_name(subject if issuer is None else issuer.subject)
               .public_key(key.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(start).not_valid_after(end)
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if usage is not None:
        builder = builder.add_extension(x509.ExtendedKeyUsage([usage]), critical=True)
    if san is not None:
        builder = builder.add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address(san))]),
                                        critical=False)
    made = builder.sign(key if issuer_key is None else issuer_key, hashes.SHA256())
    with open(path(name + ".pem"), "wb") as f:
        f.write(made.public_bytes(serialization.Encoding.PEM))
    write_key(name, key)
    return made, key


def make_certificates():
    day = datetime.timedelta(days=1)
    ca, ca_key = certificate("ca", "Test TSA CA", None, None, NOW - 10 * day, NOW + 30 * day, ca=True)
    certificate("tsa", "Test TSA", ca, ca_key, NOW - day, NOW + 30 * day, ExtendedKeyUsageOID.TIME_STAMPING)
    certificate("noeku", "No EKU", ca, ca_key, NOW - day, NOW + 30 * day)
    certificate("expired", "Expired TSA", ca, ca_key, NOW - 30 * day, NOW - day, ExtendedKeyUsageOID.TIME_STAMPING)
    certificate("server", "127.0.0.1", ca, ca_key, NOW - day, NOW + 30 * day,
                ExtendedKeyUsageOID.SERVER_AUTH, san="127.0.0.1")
    with open(path("tsa.cnf"), "w") as f:
        f.write("[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\nserial = %s\nsigner_digest = sha256\n"
                "default_policy = 1.2.3.4.1\ndigests = sha256, sha512\naccuracy = secs:1\n"
                "ess_cert_id_alg = sha256\n" % path("tsaserial"))
    with open(path("tsaserial"), "w") as f:
        f.write("01\n")


def der(tag, body):
    size = len(body)
    if size < 0x80:
        return bytes([tag, size]) + body
    digits = size.to_bytes((size.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(digits)]) + digits + body


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout


def reply(query, signer="tsa"):
    with open(path("query.tsq"), "wb") as f:
        f.write(query)
    return run("openssl", "ts", "-reply", "-config", path("tsa.cnf"), "-queryfile", path("query.tsq"),
               "-inkey", path(signer + ".key"), "-signer", path(signer + ".pem"), "-chain", path("ca.pem"))


def query_for(digest_hex):
    return run("openssl", "ts", "-query", "-digest", digest_hex, "-sha256", "-cert")


def elements(body):
    """The (tag, contents) of the DER elements one after another in body."""
    found, at = [], 0
    while at < len(body):
        tag, size, at = body[at], body[at + 1], at + 2
        if size & 0x80:
            count = size & 0x7F
            size, at = int.from_bytes(body[at:at + count], "big"), at + count
        found.append((tag, body[at:at + size]))
        at += size
    return found


def imprint_of(query):
    """The hashedMessage of a TimeStampReq, in hexadecimal."""
    (_, request), = elements(query)
    _, imprint = elements(request)[1]
    return elements(imprint)[1][1].hex()


def no_eku_reply(query):
    good = reply(query)
    with open(path("good.tsr"), "wb") as f:
        f.write(good)
    run("openssl", "ts", "-reply", "-in", path("good.tsr"), "-token_out", "-out", path("good.tok"))
    run("openssl", "cms", "-verify", "-noverify", "-inform", "DER", "-in", path("good.tok"), "-out",
        path("tstinfo.der"))
    run("openssl", "cms", "-sign", "-binary", "-nodetach", "-econtent_type", "1.2.840.113549.1.9.16.1.4", "-in",
        path("tstinfo.der"), "-signer", path("noeku.pem"), "-inkey", path("noeku.key"), "-outform", "DER", "-out",
        path("noeku.tok"))
    with open(path("noeku.tok"), "rb") as f:
        token = f.read()
    return der(0x30, der(0x30, bytes.fromhex("020100")) + token)


def answer(route, query):
    if route == "/ok":
        return 200, reply(query)
    if route == "/status1":
        granted = bytearray(reply(query))
        at = granted.index(bytes.fromhex("3003020100"))
        granted[at + 4] = 1
        return 200, bytes(granted)
    if route == "/status2":
        return 200, der(0x30, der(0x30, bytes.fromhex("020102") + der(0x30, der(0x0C, b"bad request"))))
    if route == "/status2-bare":
        return 200, der(0x30, der(0x30, bytes.fromhex("020102")))
    if route in ("/401", "/402", "/500"):
        return int(route[1:]), b""
    if route == "/garbage":
        return 200, b"this is no time-stamp reply"
    if route == "/empty":
        return 200, b""
    if route == "/other-imprint":
        return 200, reply(query_for("00" * 32))
    if route == "/other-nonce":
        return 200, reply(query_for(imprint_of(query)))
    if route == "/no-eku":
        return 200, no_eku_reply(query)
    if route == "/expired":
        return 200, reply(query, "expired")
    if route == "/truncated":
        return 200, reply(query)[:-40]
    if route == "/padded":
        return 200, reply(query) + bytes(40)
    return 404, b""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    count = 0
    lock = threading.Lock()

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with Handler.lock:
            Handler.count += 1
            number = Handler.count
        with open(path("request-%d.der" % number), "wb") as f:
            f.write(body)
        with open(path("request-%d.txt" % number), "w") as f:
            f.write(self.path + "\n" + str(self.headers))
        route = self.path.split("?")[0]
        try:
            status, content = answer(route, body)
        except subprocess.CalledProcessError as error:
            status, content = 500, error.stderr
        self.send_response(status)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        self.wfile.write(content)

    def log_message(self, *arguments):
        pass


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    os.makedirs(FOLDER, exist_ok=True)
    make_certificates()
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(path("server.pem"), path("server.key"))
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    serve(plain)
    serve(secure)
    ports = "%d %d" % (plain.server_address[1], secure.server_address[1])
    with open(path("ports.tmp"), "w") as f:
        f.write(ports + "\n")
    os.replace(path("ports.tmp"), path("ports"))
    print("READY " + ports, flush=True)
    # Serves until its standard input ends.
    sys.stdin.read()


if __name__ == "__main__":
    main()
