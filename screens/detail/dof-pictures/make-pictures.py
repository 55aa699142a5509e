#!/usr/bin/env python3
"""Draws the depth-of-focus display's switch-button pictures into this folder with the display
buttons' renderer: a globe for the absolute scale, a per-cent sign for the relative one, in the
sizes of the three screen widths and the small and large sets. The build embeds whatever PNG
files it finds here.
"""
import importlib.util
import os

here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    'make_buttons', os.path.join(here, '..', '..', '..', 'display', 'resources', 'make-buttons.py'))
buttons = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(buttons)
INK, ACCENT = buttons.INK, buttons.ACCENT

GLOBE = [('ring', INK, (0.5, 0.5, 0.36, 0.07)), ('ring', ACCENT, (0.5, 0.5, 0.18, 0.05)),
         ('line', ACCENT, (0.5, 0.16, 0.5, 0.84, 0.05)), ('line', ACCENT, (0.16, 0.5, 0.84, 0.5, 0.05)),
         ('line', ACCENT, (0.22, 0.34, 0.78, 0.34, 0.04)), ('line', ACCENT, (0.22, 0.66, 0.78, 0.66, 0.04))]
PERCENT = [('line', INK, (0.74, 0.2, 0.26, 0.8, 0.09)), ('ring', ACCENT, (0.31, 0.3, 0.1, 0.07)),
           ('ring', ACCENT, (0.69, 0.7, 0.1, 0.07))]

# (design, small set ids other/1600/1920, large set ids other/1600/1920)
BUTTONS = [(GLOBE, (432, 433, 434), (435, 436, 437)), (PERCENT, (426, 427, 428), (429, 430, 431))]

if __name__ == '__main__':
    buttons.write(here, BUTTONS, (17, 20, 24), (34, 40, 48))
