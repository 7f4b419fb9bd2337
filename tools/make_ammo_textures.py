#!/usr/bin/env python3
"""Writes the battle screen's ammunition and kill-notice images into content/textures/,
until real art exists: the kill notices kill_notice.png (Chinese) and kill_notice_en.png
(English), a dark banner with a red frame and the words in a small built-in pixel font,
the shell icons shell_ap.png and shell_he.png, and the aim ring aim_ring.png.
Run from anywhere: python3 tools/make_ammo_textures.py"""

import pathlib

from png_file import png

# 5 x 7 capitals used by the English notice.
LATIN = {
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10101", "10011", "10001", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    " ": ["00000"] * 7,
}

# 13 x 13 outlines of the two characters of the Chinese notice.
HAN = {
    "击": [
        "0000001000000",
        "0000001000000",
        "0111111111110",
        "0000001000000",
        "0000001000000",
        "1111111111111",
        "0000001000000",
        "0100001000010",
        "0100001000010",
        "0100001000010",
        "0100001000010",
        "0111111111110",
        "0000000000010",
    ],
    "毁": [
        "0111010011100",
        "0101010010100",
        "0111110010100",
        "0101010100011",
        "0111011000000",
        "0001000111100",
        "1111110100100",
        "0001000011000",
        "0001000011000",
        "0001010100100",
        "0001101000011",
        "0011000000000",
        "0000000000000",
    ],
}


def glyph_rows(text, font, gap):
    rows = ["" for _ in font[text[0]]]
    for i, ch in enumerate(text):
        for r, line in enumerate(font[ch]):
            rows[r] += line + ("0" * gap if i < len(text) - 1 else "")
    return rows


def stack(*lines):
    """Lines of glyph rows centred one above the other, a glyph row apart."""
    width = max(len(line[0]) for line in lines)
    rows = []
    for i, line in enumerate(lines):
        left = (width - len(line[0])) // 2
        rows += ["0" * left + r + "0" * (width - len(r) - left) for r in line]
        if i < len(lines) - 1:
            rows += ["0" * width] * 3
    return rows


# The notice is drawn over a fifth of the screen's width and height, so the images
# have the screen's 16:9 shape and are not stretched.
SIZE = (256, 144)


def banner(rows, scale):
    text_w, text_h = len(rows[0]) * scale, len(rows) * scale
    width, height = SIZE
    pad = ((width - text_w) // 2, (height - text_h) // 2)
    back, frame, ink = (25, 18, 18, 220), (200, 30, 25, 255), (255, 225, 120, 255)
    pixels = []
    for y in range(height):
        line = []
        for x in range(width):
            px = back
            if x < 3 or y < 3 or x >= width - 3 or y >= height - 3:
                px = frame
            tx, ty = x - pad[0], y - pad[1]
            if 0 <= tx < text_w and 0 <= ty < text_h and rows[ty // scale][tx // scale] == "1":
                px = ink
            line.append(px)
        pixels.append(line)
    return width, height, pixels


def shell_icon(body, tip, band):
    """A shell standing upright: a pointed nose of colour `tip`, a body with a band, a rim."""
    width, height = 40, 96
    cx = (width - 1) / 2
    clear, rim = (0, 0, 0, 0), (90, 70, 40, 255)
    pixels = []
    for y in range(height):
        line = []
        for x in range(width):
            px = clear
            half = 12
            if y < 34:  # the ogive narrows to the point
                half = 12 * (1 - ((34 - y) / 34) ** 2) ** 0.5
            if abs(x - cx) <= half and 2 <= y:
                px = tip if y < 30 else body
                if 54 <= y < 62:
                    px = band
                if y >= 86:
                    px = rim
                shade = 1 - 0.35 * max(0.0, (x - cx) / 12)
                px = tuple(int(c * shade) for c in px[:3]) + (255,)
            line.append(px)
        pixels.append(line)
    return width, height, pixels


def aim_ring(size=128, thickness=3.0):
    """A thin circle with four inward ticks; transparent elsewhere (tinted in the scene)."""
    c = (size - 1) / 2
    radius = size / 2 - thickness
    pixels = []
    for y in range(size):
        line = []
        for x in range(size):
            dx, dy = x - c, y - c
            r = (dx * dx + dy * dy) ** 0.5
            on = abs(r - radius) <= thickness / 2
            tick = (abs(dx) <= 1.5 or abs(dy) <= 1.5) and radius - 14 <= r <= radius
            line.append((255, 255, 255, 230) if on or tick else (0, 0, 0, 0))
        pixels.append(line)
    return size, size, pixels


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "content" / "textures"
    out.mkdir(parents=True, exist_ok=True)
    for name, rows, scale in (
        ("kill_notice_en", stack(glyph_rows("ENEMY", LATIN, 1), glyph_rows("DESTROYED", LATIN, 1)), 4),
        ("kill_notice", glyph_rows("击毁", HAN, 3), 6),
    ):
        w, h, px = banner(rows, scale)
        (out / (name + ".png")).write_bytes(png(w, h, px))
        print(f"{name}.png {w}x{h}")
    for name, colours in (
        ("shell_ap", ((205, 160, 70, 255), (40, 40, 45, 255), (170, 40, 30, 255))),
        ("shell_he", ((110, 120, 70, 255), (230, 190, 40, 255), (230, 190, 40, 255))),
    ):
        w, h, px = shell_icon(*colours)
        (out / (name + ".png")).write_bytes(png(w, h, px))
        print(f"{name}.png {w}x{h}")
    w, h, px = aim_ring()
    (out / "aim_ring.png").write_bytes(png(w, h, px))
    print(f"aim_ring.png {w}x{h}")


if __name__ == "__main__":
    main()
