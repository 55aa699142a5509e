#!/usr/bin/env python3
"""Draws the zone and switch button pictures of the simplified wavefront screens into this folder
as RGBA PNG files named by their resource number: 321 the 1 mm zone (a small sun), 322 the largest
zone (a pale square) and 355 the switch between maps and the acuity chart (a small map). The
drawing is the display buttons' own (display/resources/make-buttons.py). Run it again after
changing a design.
"""
import os

here = os.path.dirname(os.path.abspath(__file__))
# The display buttons' script draws its own pictures when loaded; only its helpers are wanted.
_source = open(os.path.join(here, '..', '..', '..', 'display', 'resources', 'make-buttons.py')).read()
_helpers = _source.split('# (designs, small set ids')[0]
_module = {'__file__': os.path.join(here, '..', '..', '..', 'display', 'resources', 'make-buttons.py')}
exec(compile(_helpers, 'make-buttons.py', 'exec'), _module)
INK, ACCENT, render = _module['INK'], _module['ACCENT'], _module['render']

SUN = (0xF2, 0xC2, 0x3A)
PALE = (0xD8, 0xDE, 0xE8)
WARM = (0xE8, 0x6A, 0x4A)
COOL = (0x3A, 0x8C, 0xE0)


def sun():
    rays = []
    for a, b, c, d in ((0.5, 0.06, 0.5, 0.2), (0.5, 0.8, 0.5, 0.94), (0.06, 0.5, 0.2, 0.5), (0.8, 0.5, 0.94, 0.5),
                       (0.19, 0.19, 0.29, 0.29), (0.71, 0.71, 0.81, 0.81), (0.19, 0.81, 0.29, 0.71),
                       (0.71, 0.29, 0.81, 0.19)):
        rays.append(('line', SUN, (a, b, c, d, 0.1)))
    return rays + [('disc', SUN, (0.5, 0.5, 0.2))]


def square():
    return [('line', PALE, (0.12, 0.5, 0.88, 0.5, 0.76))]


def small_map():
    return [('disc', COOL, (0.5, 0.5, 0.42)), ('disc', ACCENT, (0.5, 0.5, 0.3)), ('disc', WARM, (0.5, 0.5, 0.16)),
            ('ring', INK, (0.5, 0.5, 0.42, 0.05))]


for number, size, shapes in ((321, 18, sun()), (322, 18, square()), (355, 22, small_map())):
    with open(os.path.join(here, '%d.png' % number), 'wb') as f:
        f.write(render(size, shapes))
