#!/usr/bin/python3
"""Makes the BMP files of the codec tests into the directory given (the tests
run it into a temporary directory). bmptopnm (netpbm) must read every one;
the tests compare the pixels the BMP codec reads with bmptopnm's.

  ppm-bpp1, -bpp4, -bpp8,  ppmtobmp (netpbm) with -bpp 1, 4, 8 and 24 from
  -bpp24                   PPM images of 2, 16, 256 and more colours (PIL)
  os2-bpp24                ppmtobmp -os2: the 12-byte core header

and, written byte by byte here (no other maker of these layouts is
installed):

  rle8, rle4               run-length data of 8 and 4 bits: runs, literal
                           runs with their pad bytes, end of line, end of
                           bitmap
  bitfields-565            16 bits, bit fields 5-6-5 in a 108-byte header
  bitfields-555            16 bits, bit fields 5-5-5 after a 40-byte header
                           (bmptopnm reads other masks there as 5-5-5)
  rgb-555                  16 bits without bit fields
  rgb32                    32 bits without bit fields, 40-byte header
  v4-alpha                 108-byte header, bit fields with an alpha mask
  v5-topdown               124-byte header, 24 bits, rows from the top
  topdown-8                8 bits, rows from the top
  padded-offset            8 bits, 37 bytes between the colour table and the
                           pixels, which the data offset names
  core-8                   the 12-byte core header with a colour table of
                           3-byte entries, as the oldest files have it
  info-4                   a 40-byte header, 4 bits
  v4-24                    a 108-byte header, 24 bits, no masks

manifest.txt has one line per file: NAME and "read" or "refused" (layouts
the codec does not take). v4-alpha.rgba holds the red, green, blue and alpha
bytes PIL reads from v4-alpha: straight alpha.
"""
import os
import struct
import subprocess
import sys

from PIL import Image

OUT = sys.argv[1]
WIDTH, HEIGHT = 13, 7


def indices(colours):
    # Runs of equal values and stretches of changing ones in every row.
    return [[(x // 3 + y) % colours if x < 8 else (x * 5 + y * 3) % colours for x in range(WIDTH)]
            for y in range(HEIGHT)]


def palette(colours):
    return [((i * 37) % 256, (i * 91 + 7) % 256, (255 - i * 13) % 256) for i in range(colours)]


def colours_rgb():
    return [[((x * 20) % 256, (y * 35) % 256, (x * y * 9) % 256) for x in range(WIDTH)] for y in range(HEIGHT)]


def pad(row):
    return row + bytes(-len(row) % 4)


def packed(values, bits):
    out, byte, used = bytearray(), 0, 0
    for value in values:
        byte = byte << bits | value
        used += bits
        if used == 8:
            out.append(byte)
            byte, used = 0, 0
    if used:
        out.append(byte << (8 - used))
    return bytes(out)


def table(entries, size=4):
    return b''.join(bytes((b, g, r) + (0,) * (size - 3)) for r, g, b in entries)


def info(size, width, height, bits, compression=0, image=b'', colours=0, tail=b''):
    header = struct.pack('<IiiHHIIiiII', size, width, height, 1, bits, compression, len(image), 2835, 2835,
                         colours, 0)
    return header + tail + bytes(max(size - 40 - len(tail), 0))


def bmp(header, colour_table, pixels, gap=b''):
    offset = 14 + len(header) + len(colour_table) + len(gap)
    return b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + header + colour_table + gap + pixels


def rows_of(values_rows, bits, top_down=False):
    rows = [pad(packed(row, bits)) for row in values_rows]
    return b''.join(rows if top_down else reversed(rows))


def run_length(values_rows, four_bits):
    """Encodes rows bottom-up: runs of 2 or more equal pixels, literals of 3
    or more, lone pixels as runs of 1."""
    out = bytearray()
    for row in reversed(values_rows):
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and row[x + run] == row[x] and run < 255:
                run += 1
            if run >= 2:
                value = row[x] << 4 | row[x] if four_bits else row[x]
                out += bytes((run, value))
                x += run
                continue
            end = x + 1
            while end < len(row) and (end + 1 >= len(row) or row[end] != row[end + 1]) and end - x < 255:
                end += 1
            literal = row[x:end]
            if len(literal) < 3:
                for value in literal:
                    out += bytes((1, value << 4 if four_bits else value))
            else:
                data = packed(literal, 4) if four_bits else bytes(literal)
                out += bytes((0, len(literal))) + data + bytes(len(data) % 2)
            x = end
        out += b'\x00\x00'
    return bytes(out[:-2]) + b'\x00\x01'


def pixels16(rgb_rows, masks):
    def pack(r, g, b):
        value = 0
        for component, mask in zip((r, g, b), masks):
            shift = (mask & -mask).bit_length() - 1
            maximum = mask >> shift
            value |= (component * maximum // 255) << shift
        return struct.pack('<H', value)
    return b''.join(pad(b''.join(pack(*p) for p in row)) for row in reversed(rgb_rows))


def pixels_bgr(rgb_rows, alpha=None, top_down=False):
    rows = []
    for y, row in enumerate(rgb_rows):
        data = b''
        for x, (r, g, b) in enumerate(row):
            data += bytes((b, g, r)) + (bytes((alpha(x, y),)) if alpha else b'')
        rows.append(pad(data))
    return b''.join(rows if top_down else reversed(rows))


def netpbm_files(files):
    for bits, colours in ((1, 2), (4, 16), (8, 256), (24, None)):
        if colours:
            image = Image.new('P', (WIDTH, HEIGHT))
            image.putpalette([c for entry in palette(colours) for c in entry])
            image.putdata([v for row in indices(colours) for v in row])
            image = image.convert('RGB')
        else:
            image = Image.new('RGB', (WIDTH, HEIGHT))
            image.putdata([p for row in colours_rgb() for p in row])
        source = os.path.join(OUT, 'source-%d.ppm' % bits)
        image.save(source)
        for name, options in (('ppm-bpp%d' % bits, []), ('os2-bpp24', ['-os2'])):
            if options and bits != 24:
                continue
            with open(os.path.join(OUT, name + '.bmp'), 'wb') as out:
                subprocess.run(['ppmtobmp', '-bpp', str(bits)] + options + [source], stdout=out,
                               stderr=subprocess.DEVNULL, check=True)
            files.append((name, 'read'))


def written_files(files):
    sixteen, full = palette(16), palette(256)
    rgb = colours_rgb()
    made = {
        'rle8': bmp(info(40, WIDTH, HEIGHT, 8, 1, run_length(indices(256), False)), table(full),
                    run_length(indices(256), False)),
        'rle4': bmp(info(40, WIDTH, HEIGHT, 4, 2, run_length(indices(16), True)), table(sixteen),
                    run_length(indices(16), True)),
        'bitfields-565': bmp(info(108, WIDTH, HEIGHT, 16, 3, tail=struct.pack('<IIII', 0xF800, 0x07E0, 0x001F, 0)),
                             b'', pixels16(rgb, (0xF800, 0x07E0, 0x001F))),
        'bitfields-555': bmp(info(40, WIDTH, HEIGHT, 16, 3, tail=struct.pack('<III', 0x7C00, 0x03E0, 0x001F)),
                             b'', pixels16(rgb, (0x7C00, 0x03E0, 0x001F))),
        'rgb-555': bmp(info(40, WIDTH, HEIGHT, 16), b'', pixels16(rgb, (0x7C00, 0x03E0, 0x001F))),
        'rgb32': bmp(info(40, WIDTH, HEIGHT, 32), b'', pixels_bgr(rgb, alpha=lambda x, y: 0x5A)),
        'v4-alpha': bmp(info(108, WIDTH, HEIGHT, 32, 3,
                             tail=struct.pack('<IIIII', 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x73524742)),
                        b'', pixels_bgr(rgb, alpha=lambda x, y: 255 - 9 * x)),
        'v5-topdown': bmp(info(124, WIDTH, -HEIGHT, 24), b'', pixels_bgr(rgb, top_down=True)),
        'topdown-8': bmp(info(40, WIDTH, -HEIGHT, 8, colours=256), table(full),
                         rows_of(indices(256), 8, top_down=True)),
        'padded-offset': bmp(info(40, WIDTH, HEIGHT, 8, colours=256), table(full), rows_of(indices(256), 8),
                             gap=bytes(range(37))),
        'core-8': bmp(struct.pack('<IHHHH', 12, WIDTH, HEIGHT, 1, 8), table(full, 3), rows_of(indices(256), 8)),
        'info-4': bmp(info(40, WIDTH, HEIGHT, 4, colours=16), table(sixteen), rows_of(indices(16), 4)),
        'v4-24': bmp(info(108, WIDTH, HEIGHT, 24), b'', pixels_bgr(rgb)),
    }
    for name, data in made.items():
        with open(os.path.join(OUT, name + '.bmp'), 'wb') as out:
            out.write(data)
        files.append((name, 'read'))


def main():
    os.makedirs(OUT, exist_ok=True)
    files = []
    netpbm_files(files)
    written_files(files)
    for name, _ in files:
        # Every file is one bmptopnm reads.
        subprocess.run(['bmptopnm', os.path.join(OUT, name + '.bmp')], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
    rgba = Image.open(os.path.join(OUT, 'v4-alpha.bmp')).convert('RGBA').tobytes()
    with open(os.path.join(OUT, 'v4-alpha.rgba'), 'wb') as out:
        out.write(rgba)
    with open(os.path.join(OUT, 'manifest.txt'), 'w') as manifest:
        for name, expected in files:
            manifest.write('%s %s\n' % (name, expected))


main()
