#!/usr/bin/python3
"""Writes a PDF file with pikepdf (python3-pikepdf) whose pages paint inline
images: every abbreviated key and colour space, the filters ASCIIHex,
ASCII85, Flate and RunLength by their abbreviations, "EI" inside the data,
and widths that do not match the data. With "encrypted" after OUT the file is
encrypted (AES-128, empty user password), which leaves the strings of inline
images in clear. Usage: make_inline.py OUT [encrypted]."""

import base64
import sys
import zlib

import pikepdf


def run_length(data):
    out = b""
    for start in range(0, len(data), 128):
        chunk = data[start:start + 128]
        out += bytes([len(chunk) - 1]) + chunk
    return out + b"\x80"


PAGES = [
    # Every abbreviated key, a decode array and the interpolation flag.
    b"q 20 0 0 10 5 5 cm BI /W 2 /H 2 /BPC 8 /CS /G /D [1 0] /I true ID \x00\x01\x02\x03 EI Q",
    b"q 9 0 0 9 30 30 cm BI /W 1 /H 1 /BPC 8 /CS /RGB /F /AHx ID 0a0b0c> EI Q",
    b"q 9 0 0 9 30 30 cm BI /W 2 /H 1 /BPC 8 /CS /CMYK /F /A85 ID "
    + base64.a85encode(bytes(range(8))) + b"~> EI Q",
    b"BI /W 4 /H 2 /BPC 8 /CS /G /F /Fl ID " + zlib.compress(b"abcdefgh") + b" EI",
    b"BI /W 3 /H 1 /BPC 8 /CS /RGB /F [/RL] ID " + run_length(b"abcdefghi") + b" EI",
    b"BI /W 8 /H 1 /IM true /D [1 0] ID \xaa EI 0 0 m 5 5 l S",
    b"BI /W 2 /H 1 /BPC 4 /CS [/I /RGB 1 <000000ffffff>] ID \x01 EI",
    b"BI /W 1 /H 1 /BPC 8 /CS [/I /RGB 1 (abcdef)] ID \x01 EI BT (text) Tj ET",
    # "EI" inside the data, followed by bytes that are no content.
    b"q 4 0 0 4 1 1 cm BI /W 7 /H 1 /BPC 8 /CS /G ID x EI \x80\x81\xff EI Q",
    # Widths too large and too small for the data.
    b"BI /W 9 /H 1 /BPC 8 /CS /G ID abcd EI 1 w BI /W 2 /H 1 /BPC 8 /CS /G ID abcd EI 2 w",
]


def main():
    pdf = pikepdf.new()
    for content in PAGES:
        pdf.add_blank_page(page_size=(100, 100))
        pdf.pages[-1].Contents = pdf.make_stream(content)
    encryption = pikepdf.Encryption(owner="owner", user="", aes=True) if sys.argv[2:] == ["encrypted"] else None
    pdf.save(sys.argv[1], static_id=True, encryption=encryption)


main()
