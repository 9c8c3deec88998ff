#!/usr/bin/env python3
"""Writes the sample ingredient sprites of content/base/sprites: small solid PNGs, one per
ingredient code, and the plate."""
import pathlib
import struct
import zlib

SIZE = 16
COLOURS = {
    "ingredients/1": (220, 60, 50),    # tomato
    "ingredients/2": (240, 200, 60),   # cheese
    "ingredients/3": (90, 170, 70),    # lettuce
    "ingredients/4": (150, 90, 50),    # bread
    "ingredients/5": (250, 240, 230),  # egg
    "ingredients/6": (200, 120, 160),  # ham
    "plate": (235, 235, 240),
}


def chunk(kind: bytes, data: bytes) -> bytes:
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png(rgb) -> bytes:
    row = b"\x00" + bytes(rgb + (255,)) * SIZE
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(row * SIZE, 9)) + chunk(b"IEND", b""))


root = pathlib.Path(__file__).resolve().parent.parent / "content" / "base" / "sprites"
for name, rgb in COLOURS.items():
    path = root / (name + ".png")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png(rgb))
