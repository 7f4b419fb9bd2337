#!/usr/bin/env python3
"""Writes the gun's lock-on marks into content/textures/: lock_candidate.png (four
yellow corner brackets: a target inside the lock cone) and lock_locked.png (a red
bracketed square with a centre dot: the target held). Transparent elsewhere.
Run from anywhere: python3 tools/make_lock_textures.py"""

import pathlib

from png_file import png

SIZE = 48
CLEAR = (0, 0, 0, 0)


def brackets(colour, arm, thick, dot=0):
    """Corner brackets `arm` pixels long and `thick` wide, and a centre dot of radius `dot`."""
    rows = []
    c = (SIZE - 1) / 2
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            near_x = x < thick or x >= SIZE - thick
            near_y = y < thick or y >= SIZE - thick
            in_arm_x = x < arm or x >= SIZE - arm
            in_arm_y = y < arm or y >= SIZE - arm
            on = (near_x and in_arm_y) or (near_y and in_arm_x)
            if dot and (x - c) ** 2 + (y - c) ** 2 <= dot * dot:
                on = True
            row.append(colour if on else CLEAR)
        rows.append(row)
    return rows


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "content" / "textures"
    out.mkdir(parents=True, exist_ok=True)
    (out / "lock_candidate.png").write_bytes(png(SIZE, SIZE, brackets((250, 210, 40, 230), 12, 3)))
    (out / "lock_locked.png").write_bytes(png(SIZE, SIZE, brackets((235, 40, 30, 255), 18, 4, dot=3)))


if __name__ == "__main__":
    main()
