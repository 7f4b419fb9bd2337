#!/usr/bin/env python3
"""Writes the gallery's opening images into content/textures/ until real art exists:
gallery_banner.png (Chinese mode, red field) and gallery_banner_en.png (English mode,
blue field), a framed banner with a tank silhouette. Run: python3 tools/make_gallery_textures.py"""

import pathlib

from png_file import png

W, H = 256, 144


def banner(field):
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            frame = x < 6 or y < 6 or x >= W - 6 or y >= H - 6
            hull = 60 <= x < 196 and 80 <= y < 108
            turret = 100 <= x < 156 and 58 <= y < 80
            gun = 156 <= x < 224 and 64 <= y < 72
            wheels = 64 <= x < 192 and 108 <= y < 118 and (x // 12) % 2 == 0
            if frame:
                row.append((230, 190, 70, 255))
            elif hull or turret or gun or wheels:
                row.append((30, 32, 30, 255))
            else:
                row.append(field + (255,))
        rows.append(row)
    return png(W, H, rows)


out = pathlib.Path(__file__).resolve().parent.parent / "content" / "textures"
(out / "gallery_banner.png").write_bytes(banner((150, 40, 34)))
(out / "gallery_banner_en.png").write_bytes(banner((40, 70, 140)))
