#!/usr/bin/env python3
# Makes the seeds of the gtl_content fuzz target: programs of generator calls
# as gtl_content_fuzz.h reads them (one byte per call, the 0x80 bit sending
# it to the group; numbers as a non-zero byte and a 16-bit count of
# sixteenths, or a zero byte and eight bytes of a double). Also writes the
# kept input the regression test replays: every number NaN or infinite.
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "gtl_content")
KEPT = os.path.join(HERE, "..", "..", "tests", "data", "fuzz", "gtl_content")

MOVE, LINE, CURVE, RECT, CLOSE, FILL, STROKE, BOTH, CLIP, SAVE, RESTORE, CTM = range(12)
SETFILL, SETSTROKE, TEXT, GROUP, ENDGROUP, CIRCLE = range(12, 18)


def n(value):
    return bytes([1]) + struct.pack(">h", int(value * 16))


def raw(value):
    return bytes([0]) + struct.pack(">d", value)


def paint(count, level, number=n):
    return bytes([count]) + b"".join(number(level) for _ in range(count)) + number(1) + bytes([0])


def stroke(number=n):
    return paint(3, 0.5, number) + number(2) + bytes([1, 1]) + number(10) + bytes([2]) + number(3) + number(1) + number(0)


def text(chars, flags, number=n):
    body = number(20) + number(30) + number(12) + number(1) + number(4) + number(0.5) + number(2)
    body += bytes([flags]) + paint(1, 0.2, number) + stroke(number)
    return body + bytes([len(chars)]) + b"".join(struct.pack(">H", ord(c)) for c in chars)


def program(number):
    calls = [bytes([1])]  # the group is a transparency group
    calls.append(bytes([2]))  # rotated by 180 degrees
    calls.append(bytes([SETFILL]) + paint(3, 0.7, number) + bytes([1]))
    calls.append(bytes([RECT]) + number(10) + number(10) + number(100) + number(50))
    calls.append(bytes([FILL]))
    calls.append(bytes([SETSTROKE]) + stroke(number))
    calls.append(bytes([MOVE]) + number(0) + number(0))
    calls.append(bytes([CURVE]) + number(10) + number(80) + number(40) + number(-20) + number(90) + number(30))
    calls.append(bytes([CLOSE, STROKE, SAVE]))
    calls.append(bytes([CTM]) + number(1) + number(0) + number(0) + number(1) + number(5) + number(5))
    calls.append(bytes([0x80 | CIRCLE]) + number(50) + number(50) + number(40))
    calls.append(bytes([0x80 | FILL, GROUP, ENDGROUP, GROUP, RESTORE]))
    calls.append(bytes([TEXT]) + text("Hello world\r\nnext", 3, number))
    calls.append(bytes([TEXT]) + text("clip", 16, number))
    calls.append(bytes([RECT]) + number(0) + number(0) + number(9) + number(9) + bytes([CLIP, 1]))
    return b"".join(calls)


os.makedirs(OUT, exist_ok=True)
os.makedirs(KEPT, exist_ok=True)
with open(os.path.join(OUT, "every-call"), "wb") as out:
    out.write(program(n))
with open(os.path.join(OUT, "huge-numbers"), "wb") as out:
    out.write(program(lambda value: raw(value * 1e300)))
with open(os.path.join(KEPT, "not-finite-numbers"), "wb") as out:
    out.write(program(lambda value: raw(float("nan") if value else float("inf"))))
