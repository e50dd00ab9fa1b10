#!/usr/bin/env python3
# Makes the text seeds of the c_api_content fuzz target, as c_api_content_fuzz.h
# reads them (each call a point of two doubles, then its byte): a font made
# from each small font file of the creatorfont seeds, embedded and not, then
# text shown, measured and laid out in each part of the text state, painted
# and used as a clipping path. The image seeds make an image of each small
# image file of the imagecodec seeds, painted, its samples exchanged and a
# rectangle redacted, and a mask of each PBM file.
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "c_api_content")
FONTS = os.path.join(HERE, "creatorfont")
IMAGES = os.path.join(HERE, "imagecodec")
FONT, SHOW, STATE, IMAGE = 16, 17, 18, 19
SIZE, CHARS, WORDS, SCALE, LEADING, RISE, MOVE, FILL, STROKE, CLIP, PAINT = range(11)


def call(byte, x=0.0, y=0.0):
    return struct.pack("<dd", x, y) + bytes([byte])


def font(data, embedded):
    return call(FONT) + bytes([embedded]) + struct.pack("<H", len(data)) + data


def text(string, how=0):
    units = string.encode("utf-16-le")
    return call(SHOW) + bytes([how, len(units) // 2]) + units


def state(kind, x=0.0, y=0.0, extra=b""):
    return call(STATE, x, y) + bytes([kind]) + extra


def program(data, embedded):
    return (bytes([0]) + font(data, embedded) + state(MOVE, 20, 700) + text("Hello, world") +
            state(SIZE, 24) + state(CHARS, 1.5) + state(WORDS, 4) + state(SCALE, 0.5) + text("a b\r\nc", 1) +
            state(RISE, 3) + state(LEADING, 30) + text("width", 2) + state(STROKE, extra=b"\x01") +
            state(FILL, extra=b"\x00") + text("outlined") + state(PAINT) + state(CLIP))


def image(data, mask):
    target = struct.pack("<dd", 300, 400)
    redacted = b"" if mask else struct.pack("<dddd", 0, 0, 2, 1)
    return bytes([0]) + call(IMAGE, 20, 30) + bytes([mask]) + struct.pack("<H", len(data)) + data + target + redacted


def main():
    for name in sorted(os.listdir(IMAGES)):
        with open(os.path.join(IMAGES, name), "rb") as file:
            data = file.read()
        if len(data) > 2048:
            continue
        for mask in (0, 1) if name.endswith(".pbm") else (0,):
            with open(os.path.join(OUT, f"image-{name}{'-mask' if mask else ''}"), "wb") as out:
                out.write(image(data, mask))
    for name in sorted(os.listdir(FONTS)):
        with open(os.path.join(FONTS, name), "rb") as file:
            data = file.read()
        for embedded in (0, 1):
            with open(os.path.join(OUT, f"text-{name}-{'embedded' if embedded else 'plain'}"), "wb") as out:
                out.write(program(data, embedded))


if __name__ == "__main__":
    main()
