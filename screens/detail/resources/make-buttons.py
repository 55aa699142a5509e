#!/usr/bin/env python3
"""Draws the verification display's own button pictures into this folder as RGBA PNG files named
by their resource number, in the three sizes of the screen widths (other, 1600, 1920): the
"1st shot" and "2nd shot" badges (the point arrows are the exam pictures'). The drawing is the display
buttons' own (display/resources/make-buttons.py). Run it again after changing a design.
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


# Sides round(0.035 x screen width) for 1,280, 1,600 and 1,920 pixels.
SIZES = (45, 56, 67)
BUTTONS = [(one(), (244, 245, 246)), (two(), (247, 248, 249))]

for shapes, ids in BUTTONS:
    for number, size in zip(ids, SIZES):
        with open(os.path.join(here, '%d.png' % number), 'wb') as f:
            f.write(render(size, shapes))
