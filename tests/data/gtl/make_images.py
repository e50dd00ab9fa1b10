#!/usr/bin/python3
"""Makes the image files the output document's image tests read.

Usage: make_images.py     (needs python3-pil; the outputs are committed)

  photo.jpg    32 x 24 RGB gradient, JPEG quality 90
  alpha.png    32 x 24 RGBA: the gradient with alpha rising left to right
  rgb.bmp      20 x 20 24-bit BMP of the gradient, uncompressed
  gray.tif     20 x 20 8-bit gray TIFF, uncompressed
  lzw.tif      the same, LZW
  bilevel.tif  24 x 16 one-bit checkerboard, uncompressed
"""
import os

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def gradient(width, height):
    image = Image.new("RGB", (width, height))
    image.putdata([(x * 255 // width, y * 255 // height, 128) for y in range(height) for x in range(width)])
    return image


def out(name):
    return os.path.join(HERE, name)


gradient(32, 24).save(out("photo.jpg"), quality=90)
rgba = gradient(32, 24).convert("RGBA")
rgba.putalpha(Image.linear_gradient("L").rotate(90).resize((32, 24)))
rgba.save(out("alpha.png"))
gradient(20, 20).save(out("rgb.bmp"))
gradient(20, 20).convert("L").save(out("gray.tif"), compression=None)
gradient(20, 20).convert("L").save(out("lzw.tif"), compression="tiff_lzw")
board = Image.new("1", (24, 16))
board.putdata([((x // 4 + y // 4) % 2) for y in range(16) for x in range(24)])
board.save(out("bilevel.tif"), compression=None)
