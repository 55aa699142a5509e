#!/usr/bin/env python3
"""Draws the logo pictures into exam/resources/ as RGBA PNG files named by their resource number.

Our own simple artwork: block letters of a 5 x 7 font on a transparent background, in a dark
ink for white (printed) backgrounds and a light ink for the screen's dark backgrounds.
Run it again after changing a design; the build embeds whatever PNG files it finds there.
"""
import os
import struct
import sys
import zlib

FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'I': ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    '0': ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    '2': ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    '6': ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
}

DARK_INK = (0x1F, 0x3A, 0x6E)
LIGHT_INK = (0xE8, 0xEE, 0xF8)
ACCENT = (0x2E, 0x9C, 0xCA)


def png(width, height, pixels):
    """pixels: rows top first, each a list of (r, g, b, a)."""
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def draw(width, height, text, ink, emblem):
    pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]
    left = 0
    if emblem:
        # Concentric rings: the eye the instrument looks at.
        r = height * 0.45
        cx, cy = height / 2, height / 2
        for y in range(height):
            for x in range(int(height)):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if d <= r and int(d / (r / 4)) % 2 == 0:
                    pixels[y][x] = ACCENT + (255,)
        left = height + height // 8
    cells = 6 * len(text) - 1
    scale = min(height * 0.7 / 7, (width - left) * 0.92 / cells)
    tw, th = cells * scale, 7 * scale
    x0, y0 = left + (width - left - tw) / 2, (height - th) / 2
    for y in range(height):
        gy = int((y + 0.5 - y0) // scale)
        if not 0 <= gy < 7:
            continue
        for x in range(left, width):
            gx = int((x + 0.5 - x0) // scale)
            if not 0 <= gx < cells or gx % 6 == 5:
                continue
            if FONT[text[gx // 6]][gy][gx % 6] == '1':
                pixels[y][x] = ink + (255,)
    return png(width, height, pixels)


SIZES3 = [(285, 96), (236, 80), (202, 68)]
NAME3 = [(451, 96), (374, 80), (320, 68)]
MAKER3 = [(123, 30), (102, 25), (88, 22)]

# number: (width, height, text, ink, emblem); each trio is for screens 1920 / 1600 / other.
LOGOS = {}
for ids, sizes, text, emblem in [
        ((142, 141, 140), SIZES3, "620", True), ((139, 138, 137), SIZES3, "620", True),
        ((148, 147, 146), NAME3, "KORVANE", False), ((145, 144, 143), NAME3, "KORVANE", False),
        ((378, 383, 382), NAME3, "KORVANE", True), ((381, 380, 379), NAME3, "KORVANE", True),
        ((154, 153, 152), MAKER3, "HALDEN", False), ((151, 150, 149), MAKER3, "HALDEN", False)]:
    # The first trio of each pair is the white-background variant.
    light = ids[0] in (139, 145, 381, 151)
    for i, size in zip(ids, sizes):
        LOGOS[i] = size + (text, LIGHT_INK if light else DARK_INK, emblem)
LOGOS[156] = (200, 55, "LUMORA", DARK_INK, False)
LOGOS[155] = (200, 55, "LUMORA", LIGHT_INK, False)
for i in (159, 158, 157):
    LOGOS[i] = (172, 70, "MERRIN", DARK_INK, False)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'exam', 'resources')
    os.makedirs(out, exist_ok=True)
    for number, (w, h, text, ink, emblem) in sorted(LOGOS.items()):
        with open(os.path.join(out, f'{number}.png'), 'wb') as f:
            f.write(draw(w, h, text, ink, emblem))


if __name__ == '__main__':
    main()
