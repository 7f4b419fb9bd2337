#!/usr/bin/env python3
"""Writes the small placeholder sprites of the localized HUD images into
content/texture/ (one flat colour with a darker frame each), until real art exists.
Run from anywhere: python3 tools/make_placeholder_textures.py"""

import pathlib

from png_file import png

# Sprite name, size, fill colour (RGBA).
SPRITES = [
    ("af2_0_en", (64, 32), (200, 60, 40, 255)),
    ("Play_Text_Aiming_en", (96, 24), (240, 200, 40, 255)),
    ("Play_Text_Aimed_en", (96, 24), (60, 200, 80, 255)),
    ("number_money_en", (48, 24), (230, 180, 30, 255)),
    ("number_kill_en", (48, 24), (210, 40, 40, 255)),
]


def framed(width, height, fill):
    """Rows of one flat colour with a frame of half its brightness."""
    frame = tuple(c // 2 for c in fill[:3]) + (255,)
    return [[frame if x in (0, width - 1) or y in (0, height - 1) else fill for x in range(width)]
            for y in range(height)]


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "content" / "texture"
    out.mkdir(parents=True, exist_ok=True)
    for name, (w, h), fill in SPRITES:
        (out / (name + ".png")).write_bytes(png(w, h, framed(w, h, fill)))


if __name__ == "__main__":
    main()
