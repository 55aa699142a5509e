#!/usr/bin/env python3
"""Draws the verification display's own button pictures into this folder as RGBA PNG files named
by their resource number, in the three sizes of the screen widths (other, 1600, 1920): the point
arrows, "Accept point" and "Reject point", and the "1st shot" and "2nd shot" badges. The main
window and the exam pictures give some of these numbers to other artwork; the display looks its
pictures up in this folder's table only. The drawing is the display buttons' own
(display/resources/make-buttons.py). Run it again after changing a design.
"""
import importlib.util
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
# The display buttons' script draws its own pictures when loaded; only its helpers are wanted.
_source = open(os.path.join(here, '..', '..', '..', 'display', 'resources', 'make-buttons.py')).read()
_helpers = _source.split('# (designs, small set ids')[0]
_module = {'__file__': os.path.join(here, '..', '..', '..', 'display', 'resources', 'make-buttons.py')}
exec(compile(_helpers, 'make-buttons.py', 'exec'), _module)
INK, ACCENT, render = _module['INK'], _module['ACCENT'], _module['render']


def dots():
    return [('ring', ACCENT, (0.5, 0.5, 0.4, 0.05))]


def one():
    return dots() + [('line', INK, (0.52, 0.28, 0.52, 0.72, 0.09)), ('line', INK, (0.52, 0.28, 0.4, 0.38, 0.08))]


def two():
    return dots() + [('line', INK, (0.38, 0.34, 0.5, 0.28, 0.08)), ('line', INK, (0.5, 0.28, 0.62, 0.34, 0.08)),
                     ('line', INK, (0.62, 0.34, 0.62, 0.44, 0.08)), ('line', INK, (0.62, 0.44, 0.38, 0.7, 0.08)),
                     ('line', INK, (0.38, 0.7, 0.64, 0.7, 0.08))]


def arrow(right):
    tip, tail = (0.7, 0.3) if right else (0.3, 0.7)
    return dots() + [('line', INK, (tail, 0.5, tip, 0.5, 0.09)), ('line', INK, (tip, 0.5, 0.5, 0.32, 0.09)),
                     ('line', INK, (tip, 0.5, 0.5, 0.68, 0.09))]


GOOD = (0x5C, 0xC8, 0x6E)
BAD = (0xE8, 0x5A, 0x5A)


def tick():
    return dots() + [('line', GOOD, (0.3, 0.52, 0.44, 0.66, 0.1)), ('line', GOOD, (0.44, 0.66, 0.71, 0.36, 0.1))]


def cross():
    return dots() + [('line', BAD, (0.34, 0.34, 0.66, 0.66, 0.1)), ('line', BAD, (0.66, 0.34, 0.34, 0.66, 0.1))]


# Sides round(0.035 x screen width) for 1,280, 1,600 and 1,920 pixels.
SIZES = (45, 56, 67)
BUTTONS = [(arrow(True), (160, 161, 162)), (arrow(False), (163, 164, 165)), (tick(), (178, 179, 180)),
           (cross(), (181, 182, 183)), (one(), (244, 245, 246)), (two(), (247, 248, 249))]

for shapes, ids in BUTTONS:
    for number, size in zip(ids, SIZES):
        with open(os.path.join(here, '%d.png' % number), 'wb') as f:
            f.write(render(size, shapes))
