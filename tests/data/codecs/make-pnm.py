#!/usr/bin/python3
"""Makes the portable bitmap files of the codec tests into the directory given
(the tests run it into a temporary directory): PAM images written here are
turned into binary files by pamtopnm (netpbm), those into text files by
pnmtoplainpnm, and the 16-bit ones into files of maximum value 1023 by
pamdepth.

  raw-bitmap, plain-bitmap     P4 and P1, 13 x 7
  raw-gray, plain-gray         P5 and P2, 8 bits
  raw-color, plain-color       P6 and P3, 8 bits
  raw-gray16, plain-gray16     P5 and P2, maximum 65535
  raw-color16, plain-color16   P6 and P3, maximum 65535
  raw-gray1023                 P5, maximum 1023

For each file NAME.pnm it writes NAME.samples, the rows the codec is to
deliver (1-bit rows packed with 1 white, 16-bit samples most significant
byte first, maximum 1023 scaled to 16 bits), and one line in manifest.txt:
NAME and the bits a component.
"""
import os
import subprocess
import sys

OUT = sys.argv[1]
WIDTH, HEIGHT = 13, 7


def values(components, maximum):
    return [(x * 37 + y * 101 + c * 53 + x * y * 7) % (maximum + 1)
            for y in range(HEIGHT) for x in range(WIDTH) for c in range(components)]


def pam(samples, depth, maximum, tuple_type):
    header = 'P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n' % (
        WIDTH, HEIGHT, depth, maximum, tuple_type)
    size = 2 if maximum > 255 else 1
    return header.encode() + b''.join(v.to_bytes(size, 'big') for v in samples)


def packed_rows(bits):
    """Rows of 1-bit samples, each padded to whole bytes."""
    out = bytearray()
    for y in range(HEIGHT):
        row = bits[y * WIDTH:(y + 1) * WIDTH] + [0] * (-WIDTH % 8)
        out += bytes(int(''.join(map(str, row[i:i + 8])), 2) for i in range(0, len(row), 8))
    return bytes(out)


def run(command, source, target):
    with open(source, 'rb') as data, open(target, 'wb') as out:
        subprocess.run(command, stdin=data, stdout=out, stderr=subprocess.DEVNULL, check=True)


def save(name, data):
    with open(os.path.join(OUT, name), 'wb') as out:
        out.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    manifest = []

    def made(name, bits, samples, source):
        raw, plain = os.path.join(OUT, 'raw-%s.pnm' % name), os.path.join(OUT, 'plain-%s.pnm' % name)
        run(['pamtopnm'], source, raw)
        run(['pnmtoplainpnm'], raw, plain)
        for form in ('raw', 'plain'):
            save('%s-%s.samples' % (form, name), samples)
            manifest.append('%s-%s %d' % (form, name, bits))

    # The bitmap's PAM 1 is white, as the codec's gray 1.
    white = values(1, 1)
    save('bitmap.pam', pam(white, 1, 1, 'BLACKANDWHITE'))
    made('bitmap', 1, packed_rows(white), os.path.join(OUT, 'bitmap.pam'))
    for name, depth, kind in (('gray', 1, 'GRAYSCALE'), ('color', 3, 'RGB')):
        for maximum, suffix in ((255, ''), (65535, '16')):
            samples = values(depth, maximum)
            save(name + suffix + '.pam', pam(samples, depth, maximum, kind))
            size = 2 if maximum > 255 else 1
            made(name + suffix, 8 * size, b''.join(v.to_bytes(size, 'big') for v in samples),
                 os.path.join(OUT, name + suffix + '.pam'))

    # pamdepth scales the 16-bit samples to 1023; the codec scales them back.
    deep = os.path.join(OUT, 'raw-gray1023.pnm')
    run(['pamdepth', '1023'], os.path.join(OUT, 'raw-gray16.pnm'), deep)
    with open(deep, 'rb') as data:
        text = data.read()
    fields, at = [], 0
    while len(fields) < 4:
        while text[at] in b' \n':
            at += 1
        end = at
        while text[end] not in b' \n':
            end += 1
        fields.append(text[at:end])
        at = end
    raster = text[at + 1:]
    scaled = [(int.from_bytes(raster[i:i + 2], 'big') * 65535 + 511) // 1023 for i in range(0, len(raster), 2)]
    save('raw-gray1023.samples', b''.join(v.to_bytes(2, 'big') for v in scaled))
    manifest.append('raw-gray1023 16')

    with open(os.path.join(OUT, 'manifest.txt'), 'w') as out:
        out.write('\n'.join(manifest) + '\n')


main()
