#!/usr/bin/env python3
"""Makes the damaged ICC profiles of the colour tests, and the seeds of the
profile fuzz target, from ghostscript's profiles (Debian libgs-common).

Run from this folder: python3 make.py
"""
import pathlib
import shutil
import struct

GS = pathlib.Path('/usr/share/color/icc/ghostscript')
HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE.parents[2] / 'fuzz' / 'corpus' / 'iccprofile'


def damaged():
    rgb = (GS / 'ps_rgb.icc').read_bytes()
    cmyk = (GS / 'ps_cmyk.icc').read_bytes()
    yield 'truncated.icc', rgb[:len(rgb) // 2]
    # Every tag's offset points beyond the end of the data.
    tag = bytearray(rgb)
    for i in range(struct.unpack_from('>I', rgb, 128)[0]):
        struct.pack_into('>I', tag, 132 + 12 * i + 4, len(rgb) + 4096)
    yield 'tag-past-end.icc', bytes(tag)
    # A colour space the library has no pixel format for.
    cmy = bytearray(cmyk)
    cmy[16:20] = b'CMY '
    yield 'cmy-space.icc', bytes(cmy)
    # The header claims 2 GB and thousands of tags.
    huge = bytearray(rgb)
    struct.pack_into('>I', huge, 0, 0x80000000)
    struct.pack_into('>I', huge, 128, 0x0FFFFFFF)
    yield 'claims-2gb.icc', bytes(huge)


def main():
    for name, data in damaged():
        (HERE / name).write_bytes(data)
    CORPUS.mkdir(parents=True, exist_ok=True)
    for name in ('ps_rgb.icc', 'ps_gray.icc', 'lab.icc', 'gray_to_k.icc'):
        shutil.copyfile(GS / name, CORPUS / name)


if __name__ == '__main__':
    main()
