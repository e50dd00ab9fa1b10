"""Reads the files of c_api_images with poppler, pikepdf and PIL.

usage: check_images.py images OUT JPEG RGBA PALETTE BILEVEL MASK
         pdfimages -list of OUT/images.pdf shows each image three times with
         the size, depth and colour of its file (the RGBA PNG with an 8-bit
         soft mask, the mask as a stencil), the JPEG as DCT data kept byte
         for byte (but its application segments) and interpolated, the others losslessly compressed;
         pdfimages -png gives back the pixels PIL decodes from the files;
         OUT/NAME.samples are PIL's samples in the PDF layout, exactly, and
         OUT/NAME.redacted the same with exactly the rectangle's samples zero
         (the one-bit image refused it: unchanged); pdftoppm renders the
         pages of OUT/inverted.pdf as PIL draws the images and their
         inverted samples over white.
       check_images.py intent PDFA PROFILE
         the PDF/A file's only output intent is /GTS_PDFA1 with the profile,
         its bytes unchanged and /N its component count.
Exits 1 on any failure."""
import pathlib
import subprocess
import sys
import tempfile

import numpy
import pikepdf
from PIL import Image

LOSSY = ("jpeg", "jpx")
failures = []


def expect(condition, text):
    if not condition:
        failures.append(text)


def listed(pdf):
    lines = subprocess.run(["pdfimages", "-list", pdf], check=True, capture_output=True, text=True).stdout
    return [line.split() for line in lines.splitlines()[2:]]


def png_bits(path):
    with open(path, "rb") as png:
        return png.read(25)[24]


def expected_rows(files):
    """(type, width, height, color, bpc, lossy, interpolated) of each image, in painting order."""
    jpeg, rgba, palette, bilevel, mask = (Image.open(f) for f in files)
    return [("image", *jpeg.size, "rgb", "8", True, "yes"),
            ("image", *rgba.size, "rgb", "8", False, "no"), ("smask", *rgba.size, "gray", "8", False, "no"),
            ("image", *palette.size, "index", str(png_bits(files[2])), False, "no"),
            ("image", *bilevel.size, "gray", "1", False, "no"),
            ("stencil", *mask.size, "-", "1", False, "no")]


def check_list(pdf, files):
    rows = listed(pdf)
    expected = expected_rows(files)
    # Each image painted three times, the RGBA one with its soft mask.
    counts = [1, 2, 1, 1, 1]
    wanted = [row for start, count in zip((0, 1, 3, 4, 5), counts)
              for row in expected[start:start + count] * 3]
    expect(len(rows) == len(wanted), f"{len(rows)} images listed for {len(wanted)}")
    for row, (kind, width, height, color, bpc, lossy, interpolated) in zip(rows, wanted):
        got = (row[2], int(row[3]), int(row[4]), row[5], row[7], row[8] in LOSSY, row[9])
        expect(got == (kind, width, height, color, bpc, lossy, interpolated),
               f"listed {' '.join(row)} for {kind} {width}x{height} {color} {bpc}")
        if kind == "image" and not lossy:
            expect(row[8] in ("image", "ccitt", "jbig2", "flate", "lzw"), f"{' '.join(row)} not lossless")


def without_application_segments(jpeg):
    """The JPEG's bytes without its APPn segments (JFIF, Exif), which hold
    no image data."""
    kept, at = bytearray(jpeg[:2]), 2
    while at + 4 <= len(jpeg) and jpeg[at] == 0xFF and jpeg[at + 1] != 0xDA:
        length = 2 + int.from_bytes(jpeg[at + 2:at + 4], "big")
        if not 0xE0 <= jpeg[at + 1] <= 0xEF:
            kept += jpeg[at:at + length]
        at += length
    return bytes(kept + jpeg[at:])


def check_extracted(pdf, files):
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdfimages", "-all", pdf, f"{folder}/x"], check=True)
        jpegs = sorted(pathlib.Path(folder).glob("x-*.jpg"))
        original = without_application_segments(pathlib.Path(files[0]).read_bytes())
        expect(len(jpegs) == 3 and all(without_application_segments(j.read_bytes()) == original for j in jpegs),
               "JPEG data not kept as they are")
        subprocess.run(["pdfimages", "-png", pdf, f"{folder}/p"], check=True)
        extracted = sorted(pathlib.Path(folder).glob("p-*.png"))
        rgba = Image.open(files[1])
        expected = {3: rgba.convert("RGB"), 4: rgba.getchannel("A"), 9: Image.open(files[2]).convert("RGB"),
                    12: Image.open(files[3]).convert("L")}
        for index, image in expected.items():
            got = numpy.asarray(Image.open(extracted[index]).convert(image.mode))
            expect(numpy.array_equal(got, numpy.asarray(image)), f"pdfimages' image {index} differs from PIL's")


def pdf_layout(image, bits, decode_inverted):
    """PIL's samples packed as the PDF lays them out."""
    if image.mode == "RGBA":
        samples = numpy.asarray(image.convert("RGB"))
        return samples.tobytes()
    if image.mode == "P":
        samples = numpy.asarray(image)
    else:
        samples = (numpy.asarray(image.convert("L")) > 127).astype(numpy.uint8)
        if decode_inverted:
            samples = 1 - samples
    if bits == 8:
        return samples.tobytes()
    # Each sample's bits from the most significant, every row padded.
    unpacked = numpy.unpackbits(samples.astype(numpy.uint8)[..., None], axis=-1)[..., 8 - bits:]
    rows = unpacked.reshape(samples.shape[0], -1)
    return numpy.packbits(rows, axis=1).tobytes()


def check_samples(out, pdf, files):
    paths = {"rgba": files[1], "palette": files[2], "bilevel": files[3]}
    with pikepdf.open(pdf) as document:
        images = [x for x in document.pages[0].images.values()]
        inverted = any(str(x.get("/Decode", "")) == "[1, 0]" or list(x.get("/Decode", [])) == [1, 0]
                       for x in images if x.get("/BitsPerComponent") == 1 and not x.get("/ImageMask", False))
    for line in (out / "samples.txt").read_text().splitlines():
        if line.startswith("redacted"):
            continue
        name, width, height, bits, count = line.split()
        image = Image.open(paths[name])
        expect(image.size == (int(width), int(height)), f"{name}: size {width}x{height}")
        expected = pdf_layout(image, int(bits), inverted and name == "bilevel")
        got = (out / f"{name}.samples").read_bytes()
        expect(len(got) == int(count) == len(expected), f"{name}: {len(got)} bytes, {count} told, {len(expected)}")
        expect(got == expected, f"{name}: samples differ from PIL's")


def unpacked(samples, width, height, bits, components):
    """The samples as an array of rows of pixels of components."""
    row = (width * components * bits + 7) // 8
    data = numpy.frombuffer(samples, dtype=numpy.uint8).reshape(height, row)
    if bits == 8:
        return data[:, :width * components].reshape(height, width, components)
    values = numpy.unpackbits(data, axis=1)[:, :width * components * bits].reshape(height, -1, bits)
    weights = 1 << numpy.arange(bits - 1, -1, -1)
    return (values * weights).sum(axis=2).reshape(height, width, components)


def check_redacted(out):
    lines = (out / "samples.txt").read_text().splitlines()
    sizes = {line.split()[0]: [int(v) for v in line.split()[1:4]] for line in lines if not line.startswith("redacted")}
    for line in (line for line in lines if line.startswith("redacted")):
        name = line.split()[1]
        left, bottom, right, top = (int(float(v)) for v in line.split()[2:])
        width, height, bits = sizes[name]
        components = 3 if name == "rgba" else 1
        before = unpacked((out / f"{name}.samples").read_bytes(), width, height, bits, components)
        after = unpacked((out / f"{name}.redacted").read_bytes(), width, height, bits, components)
        expected = before.copy()
        if name != "bilevel":
            # Rows are counted from the bottom, the right and top sides left out.
            expected[height - top:height - bottom, left:right] = 0
        expect(numpy.array_equal(after, expected), f"{name}: the redaction left other samples than the rectangle's")
        print(f"{name}: {int(numpy.count_nonzero(before != after))} samples redacted")


def over_white(image):
    rgba = numpy.asarray(image.convert("RGBA"), dtype=numpy.float64)
    alpha = rgba[..., 3:] / 255
    return rgba[..., :3] * alpha + 255 * (1 - alpha)


def renders(pdf, folder):
    """The pages as pdftoppm and as mutool draw them, at three pixels a
    sample, each read at its middle pixel."""
    subprocess.run(["pdftoppm", "-r", "216", pdf, f"{folder}/p"], check=True)
    subprocess.run(["mutool", "draw", "-q", "-r", "216", "-o", f"{folder}/m-%d.ppm", pdf], check=True)
    for prefix in ("p-", "m-"):
        pages = sorted(pathlib.Path(folder).glob(f"{prefix}*.ppm"), key=lambda path: int(path.stem[2:]))
        yield [numpy.asarray(Image.open(page), dtype=numpy.float64)[1::3, 1::3] for page in pages]


def check_inverted(pdf, files):
    rgba = Image.open(files[1])
    inverted_rgba = Image.merge("RGBA", [*(channel.point(lambda v: 255 - v) for channel in rgba.split()[:3]),
                                         rgba.getchannel("A")])
    palette = Image.open(files[2])
    inverted_palette = palette.point(lambda v: 15 - v)
    inverted_palette.putpalette(palette.getpalette())
    expected = [over_white(image) for image in (rgba, inverted_rgba, palette, inverted_palette)]
    with tempfile.TemporaryDirectory() as folder:
        poppler, mupdf = renders(pdf, folder)
    # poppler smooths between the samples of the palette image, whose
    # neighbours differ by far more than 16 levels: only mutool is held to it.
    for renderer, pages, held in (("pdftoppm", poppler, (1, 2)), ("mutool", mupdf, (1, 2, 3, 4))):
        expect(len(pages) == len(expected), f"{renderer}: {len(pages)} pages of inverted.pdf")
        for number, (drawn, image) in enumerate(zip(pages, expected), 1):
            share = 1.0 if drawn.shape != image.shape else float(numpy.mean(numpy.abs(drawn - image) > 16))
            print(f"{renderer} inverted.pdf page {number}: {share:.4f} of the samples differ from PIL's")
            expect(number not in held or share <= 0.005, f"{renderer} page {number}: {share:.4f} differ")


def check_intent(pdf, profile):
    data = pathlib.Path(profile).read_bytes()
    components = {b"GRAY": 1, b"RGB ": 3, b"CMYK": 4}[data[16:20]]
    with pikepdf.open(pdf) as document:
        intents = document.Root.get("/OutputIntents", [])
        expect(len(intents) == 1, f"{len(intents)} output intents")
        for intent in intents:
            expect(intent.S == "/GTS_PDFA1", f"output intent /S {intent.S}")
            stream = intent.DestOutputProfile
            expect(int(stream.N) == components, f"/N {stream.N} for {components}")
            expect(stream.read_bytes() == data, "the profile's bytes changed")
            print(f"/S {intent.S} /N {stream.N} profile {len(data)} bytes")


def main(command, *arguments):
    if command == "images":
        out, files = pathlib.Path(arguments[0]), arguments[1:6]
        pdf = str(out / "images.pdf")
        check_list(pdf, files)
        check_extracted(pdf, files)
        check_samples(out, pdf, files)
        check_redacted(out)
        check_inverted(str(out / "inverted.pdf"), files)
    else:
        check_intent(*arguments)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
