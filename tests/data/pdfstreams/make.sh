#!/usr/bin/env bash
# Makes the stream fixtures: a PDF whose streams carry the general filters
# alone and in chains, rewritten by qpdf three times (with object and
# cross-reference streams, with every stream compressed again, and with every
# stream as it was). For each
# stream object N of each rewrite <variant> it keeps <variant>-N.raw (the
# stored bytes) and <variant>-N.out (the bytes qpdf decodes from them), and
# lists in manifest.txt its filters and decode parameters:
#   <variant>-N <filter>... | <parameters>...
# one parameters word per filter, "-" for none, else Key=value,... with
# integer or boolean values. Run it from any folder.
# Debian packages it needs: qpdf python3 (apt-get install qpdf python3).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/plain.pdf" "$here/.." <<'PY'
import base64, sys, zlib
sys.path.insert(0, sys.argv[2])
from pdfwriter import write_pdf

def ahx(data):
    return data.hex().upper().encode() + b">"

def a85(data):
    return base64.a85encode(data) + b"~>"

def rl(data):
    out = bytearray()
    for i in range(0, len(data), 128):
        chunk = data[i:i + 128]
        out += bytes([len(chunk) - 1]) + chunk
    return bytes(out + b"\x80")

def lzw(data, early):
    out, bits, count = bytearray(), 0, 0
    def emit(code, width):
        nonlocal bits, count
        bits, count = bits << width | code, count + width
        while count >= 8:
            count -= 8
            out.append(bits >> count & 0xFF)
        bits &= (1 << count) - 1
    table = {bytes([i]): i for i in range(256)}
    next_code, width = 258, 9
    emit(256, width)
    word = b""
    for byte in data:
        longer = word + bytes([byte])
        if longer in table:
            word = longer
            continue
        emit(table[word], width)
        # The reader's table is one entry behind the writer's.
        if next_code + early >= 1 << width and width < 12:
            width += 1
        table[longer] = next_code
        next_code += 1
        word = bytes([byte])
    if word:
        emit(table[word], width)
        if next_code + early >= 1 << width and width < 12:
            width += 1
    emit(257, width)
    if count:
        out.append(bits << (8 - count) & 0xFF)
    return bytes(out)

def png_up(data, columns):
    rows = [data[i:i + columns] for i in range(0, len(data), columns)]
    out, above = bytearray(), bytes(columns)
    for row in rows:
        out += b"\x02" + bytes((b - a) & 0xFF for a, b in zip(above, row))
        above = row
    return bytes(out)

text = b"".join(b"%d %d m %d %d l S %% line %d\n" % (i, i * 7 % 200, i * 13 % 200, i, i) for i in range(150))
samples = bytes((i * 37 + (i // 4) * 11) & 0xFF for i in range(64))
streams = [
    (b"", text),
    (b"/Filter [/AHx /Fl]", ahx(zlib.compress(text))),
    (b"/Filter [/A85 /LZW] /DecodeParms [null << /EarlyChange 1 >>]", a85(lzw(text, 1))),
    (b"/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>", lzw(text, 0)),
    (b"/Filter /RunLengthDecode", rl(text)),
    (b"/Filter [/ASCIIHexDecode /RunLengthDecode] /DecodeParms [null null]", ahx(rl(text))),
    (b"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>", zlib.compress(png_up(samples, 4))),
]
bodies = [b"<< /Type /Catalog /Pages 2 0 R >>",
          b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [%s] >>"
          % b" ".join(b"%d 0 R" % (4 + i) for i in range(len(streams)))]
for entries, data in streams:
    bodies.append(b"<< /Length %d %s >>\nstream\n%s\nendstream" % (len(data), entries, data))
write_pdf(sys.argv[1], bodies)
PY

# qpdf must read every stream of the original as it was meant.
qpdf --check "$work/plain.pdf" > /dev/null

rm -f "$here"/*.raw "$here"/*.out "$here/manifest.txt"
qpdf --compress-streams=y --object-streams=generate --static-id "$work/plain.pdf" "$work/objstm.pdf"
qpdf --stream-data=compress --static-id "$work/plain.pdf" "$work/compress.pdf"
qpdf --stream-data=preserve --static-id "$work/plain.pdf" "$work/preserve.pdf"
for variant in objstm compress preserve; do
    file="$work/$variant.pdf"
    qpdf --json --json-key=qpdf --json-stream-data=none "$file" > "$work/$variant.json"
    python3 - "$work/$variant.json" "$variant" >> "$here/manifest.txt" <<'PY'
import json, sys
objects = json.load(open(sys.argv[1]))["qpdf"][1]
def parameters(value):
    if not isinstance(value, dict):
        return "-"
    return ",".join("%s=%s" % (key[1:], str(v).lower()) for key, v in sorted(value.items())) or "-"
for key, value in sorted(objects.items(), key=lambda item: int(item[0].split()[0][4:]) if item[0].startswith("obj:") else 0):
    if not key.startswith("obj:") or "stream" not in value:
        continue
    entries = value["stream"]["dict"]
    filters = entries.get("/Filter", [])
    filters = [filters] if isinstance(filters, str) else filters
    parms = entries.get("/DecodeParms", [None] * len(filters))
    parms = [parms] if isinstance(parms, dict) else parms
    number = key.split()[0][4:]
    print("%s-%s %s | %s" % (sys.argv[2], number, " ".join(f[1:] for f in filters),
                            " ".join(parameters(p) for p in parms)))
PY
    for number in $(grep "^$variant-" "$here/manifest.txt" | cut -d' ' -f1 | cut -d- -f2); do
        qpdf --show-object="$number" --raw-stream-data "$file" > "$here/$variant-$number.raw"
        qpdf --show-object="$number" --filtered-stream-data "$file" > "$here/$variant-$number.out"
    done
done
