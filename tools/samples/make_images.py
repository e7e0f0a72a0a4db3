#!/usr/bin/env python3
"""Draws the pictures of the samples (samples/showcase/images): one small
picture in each format the engine decodes - PNG with transparency, JPEG,
lossless WebP and a palette GIF - so that the samples carry nothing made
elsewhere. Run it with a Python that has Pillow (Debian's python3-pil):

  /usr/bin/python3 tools/samples/make_images.py samples/showcase/images
"""
import os
import sys

from PIL import Image, ImageDraw


def badge(path):
    # A disc with a light bar, on a transparent square.
    im = Image.new("RGBA", (96, 96), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.ellipse((8, 8, 88, 88), fill=(40, 110, 200, 255), outline=(20, 50, 120, 255), width=4)
    d.rectangle((40, 26, 56, 70), fill=(250, 250, 250, 255))
    im.save(path)


def sunset(path, width=160, height=96):
    # A sky gradient over a green hill with a pale sun.
    im = Image.new("RGB", (width, height))
    px = im.load()
    for y in range(height):
        t = y / (height - 1)
        for x in range(width):
            px[x, y] = (int(250 - 90 * t), int(170 - 100 * t), int(60 + 120 * t))
    d = ImageDraw.Draw(im)
    d.ellipse((-width // 4, height * 5 // 8, width * 5 // 4, height * 15 // 8), fill=(40, 120, 60))
    d.ellipse((width * 11 // 16, height // 7, width * 7 // 8, height * 11 // 24), fill=(255, 236, 150))
    im.save(path, quality=92)


def tiles(path):
    # Four colours in a 4 x 4 checker.
    im = Image.new("RGB", (96, 96))
    d = ImageDraw.Draw(im)
    colours = [(220, 60, 60), (60, 180, 90), (240, 200, 40), (70, 90, 200)]
    for i in range(4):
        for j in range(4):
            d.rectangle((j * 24, i * 24, j * 24 + 23, i * 24 + 23), fill=colours[(i + j) % 4])
    im.save(path, lossless=True)


def triangle(path):
    # A three-colour palette picture.
    im = Image.new("P", (96, 96), 0)
    im.putpalette([255, 255, 255, 200, 40, 120, 30, 30, 30] + [0] * (253 * 3))
    d = ImageDraw.Draw(im)
    d.polygon([(48, 8), (90, 86), (6, 86)], fill=1, outline=2)
    im.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    badge(os.path.join(out, "badge.png"))
    sunset(os.path.join(out, "sunset.jpg"))
    tiles(os.path.join(out, "tiles.webp"))
    triangle(os.path.join(out, "triangle.gif"))


if __name__ == "__main__":
    main()
