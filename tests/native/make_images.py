#!/usr/bin/env python3
"""Writes the PIL-made image files of c_api_images into the folder given:
rgba.png   40 x 30 RGB gradient whose alpha falls from opaque at the top to
           a quarter at the bottom;
palette.png 36 x 20 image of a 16-colour palette, stored at 4 bits;
mask.png   33 x 17 one-bit image: a disc of black on white."""
import pathlib
import sys

from PIL import Image, ImageDraw

folder = pathlib.Path(sys.argv[1])

rgba = Image.new("RGBA", (40, 30))
rgba.putdata([(x * 6, y * 8, 255 - x * 6, 255 - y * 6) for y in range(30) for x in range(40)])
rgba.save(folder / "rgba.png")

palette = Image.new("P", (36, 20))
palette.putpalette([channel for i in range(16) for channel in (i * 16, 255 - i * 16, (i * 80) % 256)])
palette.putdata([(x // 3 + y) % 16 for y in range(20) for x in range(36)])
palette.save(folder / "palette.png", bits=4)

mask = Image.new("1", (33, 17), 1)
ImageDraw.Draw(mask).ellipse((4, 1, 28, 15), fill=0)
mask.save(folder / "mask.png")
