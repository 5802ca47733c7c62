#!/usr/bin/python3
"""Checks that a window's icon, as the taskbar and the window switcher read
it (_NET_WM_ICON), holds each of the given images, in its size and with its
pixels: the program's own icon, not a stand-in of the same size.

Usage: window_icon.py WINDOW_ID IMAGE.png...

Prints the sizes the window offers.
"""
import subprocess
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

# Colours may differ by rounding: the images are 16 bits a channel, and
# Qt and GdkPixbuf each bring them to 8 bits their own way.
TOLERANCE = 3


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def window_icons(window):
    """The images of _NET_WM_ICON: {(width, height): [ARGB, ...]}."""
    out = subprocess.run(["xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+\n",
                          "_NET_WM_ICON"], check=True, capture_output=True, text=True).stdout
    _, _, numbers = out.partition("=")
    if "not found" in out or not numbers.strip():
        return {}
    values = [int(n) for n in numbers.replace("\n", "").split(",")]
    icons = {}
    at = 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        icons[(width, height)] = values[at + 2:at + 2 + width * height]
        at += 2 + width * height
    return icons


def premultiplied(red, green, blue, alpha):
    # Where a pixel is (nearly) transparent its colour cannot be seen, and
    # a premultiplied step on the way may have changed it.
    return (red * alpha // 255, green * alpha // 255, blue * alpha // 255, alpha)


def png_pixels(path):
    image = GdkPixbuf.Pixbuf.new_from_file(path)
    if not image.get_has_alpha() or image.get_n_channels() != 4:
        fail(f"{path} is not an RGBA image")
    data, stride = image.get_pixels(), image.get_rowstride()
    pixels = []
    for y in range(image.get_height()):
        for x in range(image.get_width()):
            at = y * stride + x * 4
            pixels.append(premultiplied(*data[at:at + 4]))
    return (image.get_width(), image.get_height()), pixels


def main():
    if len(sys.argv) < 3:
        fail(__doc__)
    window, images = sys.argv[1], sys.argv[2:]
    icons = window_icons(window)
    print("window icon sizes:", " ".join(f"{w}x{h}" for w, h in icons) or "none")
    for path in images:
        size, expected = png_pixels(path)
        if size not in icons:
            fail(f"the window's icon has no {size[0]}x{size[1]} image (the size of {path})")
        shown = [premultiplied((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, (p >> 24) & 0xFF)
                 for p in icons[size]]
        worst = max(max(abs(a - b) for a, b in zip(one, other)) for one, other in zip(shown, expected))
        if worst > TOLERANCE:
            fail(f"the window's {size[0]}x{size[1]} image is not {path}: a channel differs by {worst}")


if __name__ == "__main__":
    main()
