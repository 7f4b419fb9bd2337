"""A minimal PNG encoder for the placeholder-art tools (8-bit RGBA, no filtering)."""

import struct
import zlib


def png(width, height, pixels):
    """PNG bytes of `pixels`: `height` rows of `width` (r, g, b, a) tuples, top row first."""
    raw = bytearray()
    for line in pixels:
        raw.append(0)  # no filter
        for px in line:
            raw.extend(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))
