#!/usr/bin/env python3
"""Draws the depth-of-focus display's switch-button pictures into this folder as RGBA PNG files
named by their resource number: a globe for the absolute scale, a per-cent sign for the relative
one, in the sizes of the three screen widths and the small and large sets. Light strokes on a
transparent background, 4 x 4 supersampled; the build embeds whatever PNG files it finds here.
"""
import importlib.util
import math
import os

_spec = importlib.util.spec_from_file_location(
    'make_logos', os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tools', 'make-logos.py'))
_logos = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_logos)
png = _logos.png

INK = (0xE8, 0xEE, 0xF8)
ACCENT = (0x2E, 0x9C, 0xCA)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def globe(u, v):
    r = math.hypot(u - 0.5, v - 0.5)
    if abs(r - 0.36) <= 0.035:
        return INK
    if r < 0.36:
        # Meridian ellipse and two parallels inside the outline.
        e = math.hypot((u - 0.5) / 0.16, (v - 0.5) / 0.36)
        if abs(e - 1.0) <= 0.035 / 0.16 * 0.8 and abs(u - 0.5) <= 0.17:
            return ACCENT
        if abs(u - 0.5) <= 0.03:
            return ACCENT
        for y in (0.38, 0.5, 0.62):
            if abs(v - y) <= 0.025:
                return ACCENT
    return None


def percent(u, v):
    if seg_dist(u, v, 0.74, 0.2, 0.26, 0.8) <= 0.045:
        return INK
    for cx, cy in ((0.31, 0.3), (0.69, 0.7)):
        if abs(math.hypot(u - cx, v - cy) - 0.1) <= 0.035:
            return ACCENT
    return None


def render(size, design):
    n = 4
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(n):
                for sx in range(n):
                    c = design((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size)
                    if c:
                        cover += 1
                        for i in range(3):
                            acc[i] += c[i]
            row.append(tuple(int(a / cover) for a in acc) + (cover * 255 // (n * n),) if cover else (0, 0, 0, 0))
        pixels.append(row)
    return png(size, size, pixels)


# (design, small set ids other/1600/1920, large set ids other/1600/1920)
BUTTONS = [
    (globe, (432, 433, 434), (435, 436, 437)),
    (percent, (426, 427, 428), (429, 430, 431)),
]
SMALL_SIZES = (17, 20, 24)
LARGE_SIZES = (34, 40, 48)

here = os.path.dirname(os.path.abspath(__file__))
for design, small, large in BUTTONS:
    for ids, sizes in ((small, SMALL_SIZES), (large, LARGE_SIZES)):
        for number, size in zip(ids, sizes):
            with open(os.path.join(here, '%d.png' % number), 'wb') as f:
                f.write(render(size, design))
