#!/usr/bin/python3
# Makes the images of tests/data/tiff/images: sources of every kind the sample
# streams read (grey of 1, 2, 4, 8 and 16 bits, RGB, palette, CMYK and
# subsampled YCbCr at an odd width), copied by tiffcp with every compression,
# tiled, planar and into several pages, and old-style JPEG files made by
# scattering the tables of tiffcp's JPEG data over the old tags or putting
# them in one piece of interchange data. Next to each file, NAME.raw holds the
# rows expected of every page (packed, in the file's byte order): the strip of
# libtiff's uncompressed, chunky, single-strip copy (tiffcp -c none) read
# through python3-tifffile, or, for YCbCr and JPEG data, the RGB rows of
# tiff2rgba. Wherever python3-tifffile decodes the original itself (no
# compression, Deflate, PackBits; 8 and 16 bits), its decode must equal those
# rows. Run from anywhere; needs libtiff-tools and python3-tifffile.
import pathlib
import struct
import subprocess
import tempfile

import numpy as np
import tifffile

HERE = pathlib.Path(__file__).resolve().parent / "images"
WIDTH, HEIGHT = 101, 37  # odd, and two tiles of 64 x 32 each way

rng = np.random.default_rng(7)


def pack_rows(values, bits):
    """Rows of samples (height x samples-per-row) packed MSB first, each row
    padded to whole bytes; 16-bit samples little-endian."""
    if bits == 16:
        return values.astype("<u2").tobytes()
    out = bytearray()
    for row in values:
        accumulator, count = 0, 0
        for value in row:
            accumulator = accumulator << bits | int(value)
            count += bits
            while count >= 8:
                out.append(accumulator >> (count - 8) & 0xFF)
                count -= 8
        if count:
            out.append(accumulator << (8 - count) & 0xFF)
    return bytes(out)


def write_tiff(path, width, height, bits, samples, photometric, strip, extra=(), strip_length=None,
               compression=1):
    """A little-endian file of one strip at offset 8 (its first strip_length
    bytes, all by default), further data after it."""
    tags = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * samples), (259, 3, [compression]),
            (262, 3, [photometric]), (273, 4, [0]), (277, 3, [samples]), (278, 4, [height]),
            (279, 4, [len(strip) if strip_length is None else strip_length]), (284, 3, [1])]
    # Extra tags replace the ones above.
    replaced = {tag for tag, _, _ in extra}
    tags = sorted([entry for entry in tags if entry[0] not in replaced] + list(extra))
    data = bytearray(strip)
    if len(data) % 2:
        data.append(0)
    out_of_line = bytearray()
    directory = 8 + len(data)
    entries_end = directory + 2 + 12 * len(tags) + 4
    fields = []
    for tag, kind, values in tags:
        size = {3: 2, 4: 4}[kind]
        raw = b"".join(struct.pack("<H" if size == 2 else "<I", v) for v in values)
        if tag == 273 and 273 not in replaced:
            raw = struct.pack("<I", 8)
        if len(raw) <= 4:
            fields.append((tag, kind, len(values), raw.ljust(4, b"\0")))
        else:
            fields.append((tag, kind, len(values), struct.pack("<I", entries_end + len(out_of_line))))
            out_of_line += raw
    head = b"II" + struct.pack("<HI", 42, directory)
    body = struct.pack("<H", len(fields)) + b"".join(
        struct.pack("<HHI", t, k, c) + v for t, k, c, v in fields) + struct.pack("<I", 0)
    path.write_bytes(head + bytes(data) + body + bytes(out_of_line))


def sources(folder):
    made = {}
    for bits in (1, 2, 4, 8, 16):
        values = rng.integers(0, 1 << bits, size=(HEIGHT, WIDTH))
        # One-bit images are WhiteIsZero: CCITT decoders give 1 for black.
        path = folder / f"grey{bits}.tif"
        write_tiff(path, WIDTH, HEIGHT, bits, 1, 0 if bits == 1 else 1, pack_rows(values, bits))
        made[f"grey{bits}"] = path
    rgb = rng.integers(0, 256, size=(HEIGHT, WIDTH * 3))
    made["rgb"] = folder / "rgb.tif"
    write_tiff(made["rgb"], WIDTH, HEIGHT, 8, 3, 2, pack_rows(rgb, 8))
    cmyk = rng.integers(0, 256, size=(HEIGHT, WIDTH * 4))
    made["cmyk"] = folder / "cmyk.tif"
    write_tiff(made["cmyk"], WIDTH, HEIGHT, 8, 4, 5, pack_rows(cmyk, 8))
    for bits in (4, 8):
        indices = rng.integers(0, 1 << bits, size=(HEIGHT, WIDTH))
        colour_map = [int(v) for v in rng.integers(0, 65536, size=3 << bits)]
        made[f"palette{bits}"] = folder / f"palette{bits}.tif"
        write_tiff(made[f"palette{bits}"], WIDTH, HEIGHT, bits, 1, 3, pack_rows(indices, bits),
                   [(320, 3, colour_map)])
    # YCbCr 4:2:0 blocks: four luma values, Cb, Cr; the last block column is
    # half outside the odd width, the last block row half below the height.
    blocks = rng.integers(16, 240, size=((HEIGHT + 1) // 2, (WIDTH + 1) // 2 * 6))
    made["ycbcr"] = folder / "ycbcr.tif"
    write_tiff(made["ycbcr"], WIDTH, HEIGHT, 8, 3, 6, pack_rows(blocks, 8),
               [(530, 3, [2, 2])])
    return made


VARIANTS = {
    "none": ["-c", "none"],
    "lzw": ["-c", "lzw:2", "-r", "8"],
    "zip": ["-c", "zip:2", "-r", "8"],
    "packbits": ["-c", "packbits", "-r", "8"],
    "g3": ["-c", "g3:2d"],
    "g4": ["-c", "g4"],
    "jpeg": ["-c", "jpeg", "-r", "16"],
    "tiled": ["-c", "lzw:2", "-t", "-w", "64", "-l", "32"],
    "planar": ["-c", "zip:2", "-p", "separate", "-r", "8"],
    "tiled-planar": ["-c", "packbits", "-p", "separate", "-t", "-w", "64", "-l", "32"],
}
# What each source is copied with: CCITT is for one bit, JPEG for 8 bits.
CODINGS = {
    "grey1": ["none", "lzw", "zip", "packbits", "g3", "g4", "tiled"],
    "grey2": ["none", "lzw", "zip", "packbits", "tiled"],
    "grey4": ["none", "lzw", "packbits", "tiled"],
    "grey8": ["none", "lzw", "zip", "packbits", "jpeg", "tiled"],
    "grey16": ["none", "lzw", "zip", "packbits", "tiled"],
    "rgb": ["none", "lzw", "zip", "packbits", "jpeg", "tiled", "planar", "tiled-planar"],
    "cmyk": ["lzw", "tiled", "planar"],
    "palette4": ["lzw", "packbits"],
    "palette8": ["lzw", "zip", "tiled"],
    # tiffcp copies no subsampled data: the source stands as it is.
    "ycbcr": ["none"],
}

# Horizontal differencing (":2") exists for samples of 8 bits and more.
NARROW = {"grey1", "grey2", "grey4", "palette4"}


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def strip_bytes(path):
    """The rows of every page of an uncompressed, chunky, single-strip file."""
    rows = b""
    with tifffile.TiffFile(path) as tiff, open(path, "rb") as handle:
        for page in tiff.pages:
            for offset, count in zip(page.dataoffsets, page.databytecounts):
                handle.seek(offset)
                rows += handle.read(count)
    return rows


def rgb_rows(path, scratch):
    """RGB rows of every page as libtiff's RGBA interface converts them."""
    rgba = scratch / "rgba.tif"
    run("tiff2rgba", "-c", "none", str(path), str(rgba))
    with tifffile.TiffFile(rgba) as tiff:
        return b"".join(page.asarray()[..., :3].tobytes() for page in tiff.pages)


def expected_rows(path, scratch, rgb):
    if rgb:
        return rgb_rows(path, scratch)
    # Planes are joined only from uncompressed data.
    uncompressed = scratch / "uncompressed.tif"
    plain = scratch / "plain.tif"
    run("tiffcp", "-c", "none", str(path), str(uncompressed))
    run("tiffcp", "-c", "none", "-p", "contig", "-s", "-r", "100000", str(uncompressed), str(plain))
    rows = strip_bytes(plain)
    with tifffile.TiffFile(path) as tiff:
        page = tiff.pages[0]
        if page.compression in (1, 8, 32773, 32946) and page.bitspersample in (8, 16) \
                and page.photometric != 6 and len(tiff.pages) == 1:
            decoded = page.asarray()
            if page.planarconfig == 2:
                decoded = np.moveaxis(decoded, 0, -1)
            assert decoded.astype("<u2" if page.bitspersample == 16 else "u1").tobytes() == rows, path
    return rows


def jpeg_segments(data):
    """(marker, body) of the segments of JPEG data up to the scan, and the
    entropy-coded data after it (without the end of image)."""
    segments, position = [], 2
    while position < len(data):
        marker = data[position + 1]
        if marker == 0xD9:
            break
        length = struct.unpack(">H", data[position + 2:position + 4])[0]
        body = data[position + 4:position + 2 + length]
        position += 2 + length
        segments.append((marker, body))
        if marker == 0xDA:
            return segments, data[position:data.rindex(b"\xff\xd9")]
    return segments, b""


def split_tables(segments, marker, size_of):
    tables = {}
    for code, body in segments:
        if code != marker:
            continue
        at = 0
        while at < len(body):
            size = size_of(body, at)
            tables[body[at]] = body[at + 1:at + size]
            at += size
    return tables


def make_old_jpeg(source, target, interchange=False):
    """An old-style JPEG image with the tables and strips of a JPEG-compressed
    image, each table at its own offset, the strips' entropy-coded data
    first, without a restart interval (one is computed for several strips).
    With interchange, the tables, frame and scan header stand instead as one
    piece of JPEG data through the scan header (JPEGInterchangeFormat)."""
    with tifffile.TiffFile(source) as tiff:
        page = tiff.pages[0]
        tables = page.jpegtables
        with open(source, "rb") as handle:
            strips = []
            for offset, count in zip(page.dataoffsets, page.databytecounts):
                handle.seek(offset)
                strips.append(handle.read(count))
        width, height, samples, photometric = page.imagewidth, page.imagelength, page.samplesperpixel, page.photometric
        rows_per_strip = page.rowsperstrip
    segments, _ = jpeg_segments(strips[0])
    entropies = [jpeg_segments(strip)[1] for strip in strips]
    table_segments, _ = jpeg_segments(tables)
    segments = table_segments + segments
    quantisation = split_tables(segments, 0xDB, lambda b, at: 65)
    huffman = split_tables(segments, 0xC4, lambda b, at: 17 + sum(b[at + 1:at + 17]))
    frame = next(body for code, body in segments if code == 0xC0)
    scan = next(body for code, body in segments if code == 0xDA)
    components = frame[5]
    q_ids = [frame[8 + 3 * i] for i in range(components)]
    dc_ids = [scan[2 + 2 * i] >> 4 for i in range(components)]
    ac_ids = [scan[2 + 2 * i] & 15 for i in range(components)]
    blob = bytearray(b"".join(entropies))
    starts = [8 + sum(len(e) for e in entropies[:i]) for i in range(len(entropies))]
    offsets = {}

    def place(key, data):
        offsets[key] = 8 + len(blob)
        blob.extend(data)

    if interchange:
        header = b"\xff\xd8" + b"".join(
            b"\xff" + bytes([code]) + struct.pack(">H", len(body) + 2) + body for code, body in segments)
        place("interchange", header)
        extra = [(512, 3, [1]), (513, 4, [offsets["interchange"]]), (514, 4, [len(header)])]
    else:
        for i in sorted(set(q_ids)):
            place(("q", i), quantisation[i])
        for i in sorted(set(dc_ids)):
            place(("dc", i), huffman[i])
        for i in sorted(set(ac_ids)):
            place(("ac", i), huffman[0x10 + i])
        extra = [(512, 3, [1]), (519, 4, [offsets[("q", i)] for i in q_ids]),
                 (520, 4, [offsets[("dc", i)] for i in dc_ids]), (521, 4, [offsets[("ac", i)] for i in ac_ids])]
    if photometric == 6:
        extra.append((530, 3, [frame[7] >> 4, frame[7] & 15]))
    if len(strips) > 1:
        extra += [(273, 4, starts), (279, 4, [len(e) for e in entropies]), (278, 4, [rows_per_strip])]
    write_tiff(target, width, height, 8, samples, photometric, bytes(blob), extra, len(entropies[0]), 6)


def hostile(folder):
    """Directories that once passed for images; each must be refused or
    decoded at once."""
    folder.mkdir(exist_ok=True)
    strip = bytes(range(256)) * 4
    cases = {
        "width-ffffffff": (1, 1, [(256, 4, [0xFFFFFFFF])]),
        # The arrays' values lie beyond the end of the file.
        "strips-2e31-1": (8, 1, [(273, 4, [8, 0]), (279, 4, [0x7FFFFFFF, 0])]),
        "rows-per-strip-2e31": (8, 1, [(278, 4, [0x80000000])]),
        "palette-12-bits": (12, 1, [(262, 3, [3])]),
        "palette-40-bits": (40, 1, [(262, 3, [3])]),
        "ycbcr-0x2": (8, 3, [(262, 3, [6]), (530, 3, [0, 2])]),
        "ycbcr-2x2-width-101": (8, 3, [(262, 3, [6]), (530, 3, [2, 2])]),
        "planes-9-one-bit": (1, 9, [(262, 3, [5]), (284, 3, [2]), (273, 4, [8] * 9), (279, 4, [4] * 9)]),
        "oldjpeg-5-components": (8, 5, [(259, 3, [6]), (262, 3, [5]), (519, 4, [8] * 5), (520, 4, [8] * 5),
                                        (521, 4, [8] * 5)]),
    }
    for name, (bits, samples, extra) in cases.items():
        write_tiff(folder / f"{name}.tif", 101, 8, bits, samples, 1, strip, extra)
    # A count of 2^31 - 1 strips whose values are not in the file.
    data = bytearray((folder / "strips-2e31-1.tif").read_bytes())
    directory = struct.unpack("<I", data[4:8])[0]
    for index in range(struct.unpack("<H", data[directory:directory + 2])[0]):
        at = directory + 2 + 12 * index
        if struct.unpack("<H", data[at:at + 2])[0] in (273, 279):
            data[at + 4:at + 8] = struct.pack("<I", 0x7FFFFFFF)
    (folder / "strips-2e31-1.tif").write_bytes(bytes(data))


def main():
    hostile(HERE.parent / "hostile-images")
    HERE.mkdir(exist_ok=True)
    for old in HERE.iterdir():
        old.unlink()
    with tempfile.TemporaryDirectory() as temporary:
        scratch = pathlib.Path(temporary)
        made = sources(scratch)
        for name, codings in CODINGS.items():
            for coding in codings:
                target = HERE / f"{name}-{coding}.tif"
                options = VARIANTS[coding]
                if name in NARROW:
                    options = [option.removesuffix(":2") for option in options]
                if name == "ycbcr":
                    target.write_bytes(made[name].read_bytes())
                else:
                    run("tiffcp", *options, str(made[name]), str(target))
                # JPEG data of RGB images is YCbCr, which comes out as RGB.
                rgb = name == "ycbcr" or (name == "rgb" and coding == "jpeg")
                (HERE / f"{name}-{coding}.raw").write_bytes(expected_rows(target, scratch, rgb))
        pages = HERE / "pages-grey8-rgb-grey1.tif"
        run("tiffcp", "-c", "lzw", str(made["grey8"]), str(made["rgb"]), str(made["grey1"]), str(pages))
        (HERE / "pages-grey8-rgb-grey1.raw").write_bytes(expected_rows(pages, scratch, False))
        for name in ("grey8", "rgb"):
            single = scratch / f"{name}-jpeg-one-strip.tif"
            run("tiffcp", "-c", "jpeg", "-r", "100000", str(made[name]), str(single))
            if name == "rgb":
                # JPEG data in one strip tell the colour layout of a
                # directory without SamplesPerPixel.
                (HERE / single.name).write_bytes(single.read_bytes())
                (HERE / single.with_suffix(".raw").name).write_bytes(expected_rows(single, scratch, True))
            for suffix, interchange in (("", False), ("-interchange", True)):
                make_old_jpeg(single, HERE / f"{name}-oldjpeg{suffix}.tif", interchange)
                (HERE / f"{name}-oldjpeg{suffix}.raw").write_bytes(expected_rows(single, scratch, name == "rgb"))
        # Strips of 16 rows joined by restart markers: decoded as one image,
        # chroma is upsampled across the strips, which tiffcp's JPEG strips
        # decoded one by one do not, so the rows next to strip boundaries
        # differ from theirs.
        make_old_jpeg(HERE / "rgb-jpeg.tif", HERE / "rgb-oldjpeg-strips.tif")
        (HERE / "rgb-oldjpeg-strips.raw").write_bytes((HERE / "rgb-jpeg.raw").read_bytes())


if __name__ == "__main__":
    main()
