#!/usr/bin/env python3
"""Writes the sample sprites of content/base/sprites: small solid PNGs, one per ingredient
code, the plate, the customers' cats, the recipes' menu pictures and the customers' moods."""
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
    "cats/1": (230, 150, 60),
    "cats/2": (120, 120, 120),
    "cats/3": (40, 40, 40),
    "cats/4": (245, 245, 245),
    "cats/5": (190, 140, 100),
    "emoji/Neutral": (250, 220, 90),
    "emoji/Happy": (120, 220, 90),
    "emoji/Angry": (230, 70, 60),
    "menu/101": (200, 90, 60),
    "menu/102": (210, 170, 80),
    "menu/201": (100, 160, 80),
    "menu/202": (160, 110, 70),
    "menu/301": (240, 230, 200),
    "menu/302": (190, 110, 150),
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
