#!/usr/bin/env python3
"""Draws the display windows' button pictures into this folder as RGBA PNG files named by their
resource number, in the three sizes of the screen widths (other, 1600, 1920) and the small and
large sets. Our own simple artwork: light strokes on a transparent background, 4 x 4 supersampled.
Run it again after changing a design; the build embeds whatever PNG files it finds here.
"""
import importlib.util
import math
import os

# The PNG writer of the logo pictures.
_spec = importlib.util.spec_from_file_location(
    'make_logos', os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'make-logos.py'))
_logos = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_logos)
png = _logos.png

INK = (0xE8, 0xEE, 0xF8)
ACCENT = (0x2E, 0x9C, 0xCA)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def in_triangle(px, py, a, b, c):
    def s(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = s((px, py), a, b), s((px, py), b, c), s((px, py), c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


# Shapes in a unit square (0..1, y down): (kind, colour, parameters).
def plus(cx, cy, r, w):
    return [('line', INK, (cx - r, cy, cx + r, cy, w)), ('line', INK, (cx, cy - r, cx, cy + r, w))]


def minus(cx, cy, r, w):
    return [('line', INK, (cx - r, cy, cx + r, cy, w))]


def zone(sign):
    shapes = [('ring', ACCENT, (0.5, 0.5, 0.36, 0.07))]
    return shapes + (plus(0.5, 0.5, 0.2, 0.08) if sign > 0 else minus(0.5, 0.5, 0.2, 0.08))


def chevron(up):
    y0, y1 = (0.62, 0.38) if up else (0.38, 0.62)
    return [('line', INK, (0.22, y0, 0.5, y1, 0.09)), ('line', INK, (0.5, y1, 0.78, y0, 0.09)),
            ('line', ACCENT, (0.2, 0.84, 0.8, 0.84, 0.05))]


def glasses(crossed, single=False):
    shapes = []
    if single:
        shapes.append(('ring', INK, (0.5, 0.55, 0.26, 0.07)))
    else:
        shapes += [('ring', INK, (0.27, 0.55, 0.18, 0.06)), ('ring', INK, (0.73, 0.55, 0.18, 0.06)),
                   ('line', INK, (0.42, 0.5, 0.58, 0.5, 0.05))]
    if crossed:
        shapes.append(('line', ACCENT, (0.12, 0.88, 0.88, 0.22, 0.07)))
    return shapes


def triangle(up):
    a, b, c = ((0.5, 0.22), (0.2, 0.74), (0.8, 0.74)) if up else ((0.5, 0.78), (0.2, 0.26), (0.8, 0.26))
    return [('tri', INK, (a, b, c))]


def step(sign):
    shapes = [('line', ACCENT, (0.18, 0.2, 0.18, 0.8, 0.05)), ('line', ACCENT, (0.82, 0.2, 0.82, 0.8, 0.05))]
    return shapes + (plus(0.5, 0.5, 0.22, 0.09) if sign > 0 else minus(0.5, 0.5, 0.22, 0.09))


def lens():
    return [('ring', INK, (0.5, 0.5, 0.34, 0.06)), ('disc', ACCENT, (0.5, 0.5, 0.12)),
            ('line', INK, (0.5, 0.1, 0.5, 0.22, 0.05)), ('line', INK, (0.5, 0.78, 0.5, 0.9, 0.05))]


def render(size, shapes):
    n = 4
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(n):
                for sx in range(n):
                    u, v = (x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size
                    colour = None
                    for kind, c, p in shapes:
                        if kind == 'line' and seg_dist(u, v, *p[:4]) <= p[4] / 2:
                            colour = c
                        elif kind == 'ring' and abs(math.hypot(u - p[0], v - p[1]) - p[2]) <= p[3] / 2:
                            colour = c
                        elif kind == 'disc' and math.hypot(u - p[0], v - p[1]) <= p[2]:
                            colour = c
                        elif kind == 'tri' and in_triangle(u, v, *p):
                            colour = c
                    if colour:
                        cover += 1
                        for i in range(3):
                            acc[i] += colour[i]
            if cover:
                row.append(tuple(int(a / cover) for a in acc) + (cover * 255 // (n * n),))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return png(size, size, pixels)


# (designs, small set ids other/1600/1920, large set ids other/1600/1920)
BUTTONS = [
    (zone(+1), (262, 263, 264), (265, 266, 267)),
    (zone(-1), (268, 269, 270), (271, 272, 273)),
    (chevron(True), (390, 391, 392), (396, 397, 398)),
    (chevron(False), (387, 388, 389), (393, 394, 395)),
    (glasses(True), (345, 346, 347), (348, 349, 350)),
    (glasses(False), (339, 341, 342), (340, 343, 344)),
    (glasses(False, single=True), (439, 440, 441), (442, 443, 444)),
    (triangle(True), (169, 170, 171), (253, 254, 255)),
    (triangle(False), (166, 167, 168), (250, 251, 252)),
    (step(+1), (175, 176, 177), (259, 260, 261)),
    (step(-1), (172, 173, 174), (256, 257, 258)),
    (lens(), (361, 362, 368), (369, 370, 371)),
]
SMALL_SIZES = (22, 26, 30)
LARGE_SIZES = (28, 34, 40)



def write(folder, buttons, small_sizes, large_sizes):
    for shapes, small, large in buttons:
        for ids, sizes in ((small, small_sizes), (large, large_sizes)):
            for number, size in zip(ids, sizes):
                with open(os.path.join(folder, '%d.png' % number), 'wb') as f:
                    f.write(render(size, shapes))


if __name__ == '__main__':
    write(os.path.dirname(os.path.abspath(__file__)), BUTTONS, SMALL_SIZES, LARGE_SIZES)
