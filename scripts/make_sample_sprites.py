#!/usr/bin/env python3
"""Draws the sample sprites of content/base/sprites with pycairo (Debian's python3-cairo):
anti-aliased shapes in one style (a warm dark outline, flat colours, a soft highlight), one
picture per ingredient code, the plate, the pan and its fire, the burner of a pan place, the
customers' cats and moods, the recipes' menu pictures, the power-ups, the screens' icons, the
kitchen and its counter, and the interface atlas whose pieces stretch in nine slices.

The output is reproducible: nothing random, and the PNGs are written here (zlib level 9, one
filter per row), so the same drawing gives the same bytes.

    python3 scripts/make_sample_sprites.py [--out DIR]
"""
import argparse
import json
import math
import pathlib
import struct
import sys
import zlib

try:
    import cairo
except ImportError:
    sys.exit("make_sample_sprites.py: needs the Python module cairo: the Debian package "
             "python3-cairo (scripts/setup installs it)")

# Ingredient codes of the level table.
TOMATO, CHEESE, LETTUCE, BREAD, EGG, HAM, FISH, MUSHROOM, CARROT = range(1, 10)

# Dishes by recipe id: the ingredients shown on the menu picture.
DISHES = {
    101: [TOMATO, LETTUCE],              # tomato salad
    102: [BREAD, CHEESE],                # cheese toast
    201: [BREAD, HAM, LETTUCE],          # ham sandwich
    202: [EGG, EGG, CHEESE],             # omelette
    301: [BREAD, TOMATO, CHEESE],        # pizza
    302: [EGG, BREAD],                   # egg on toast
    401: [FISH, CARROT, LETTUCE],        # fish plate
    402: [MUSHROOM, MUSHROOM, CARROT],   # mushroom soup
    501: [BREAD, HAM, TOMATO, LETTUCE],  # club sandwich
    502: [CARROT, MUSHROOM, TOMATO],     # garden stew
    601: [FISH, EGG],                    # fish and eggs
    602: [EGG, HAM, MUSHROOM, BREAD],     # big breakfast
}


def rgb(hex_text, alpha=1.0):
    value = int(hex_text.lstrip("#"), 16)
    return ((value >> 16) / 255, ((value >> 8) & 255) / 255, (value & 255) / 255, alpha)


OUTLINE = rgb("#3E2723")
WHITE = rgb("#FFFFFF")
SHINE = rgb("#FFFFFF", 0.45)
SHADE = rgb("#000000", 0.16)


# ---------------------------------------------------------------------------------------------
# Pictures and PNG files


class Picture:
    """A transparent picture of the given size; `c` is its cairo context."""

    def __init__(self, width, height=None):
        self.width, self.height = width, height or width
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, self.width, self.height)
        self.c = cairo.Context(self.surface)
        self.c.set_line_join(cairo.LINE_JOIN_ROUND)
        self.c.set_line_cap(cairo.LINE_CAP_ROUND)

    def rgba_rows(self):
        """The pixels as rows of straight (not premultiplied) RGBA bytes."""
        self.surface.flush()
        data, stride = bytes(self.surface.get_data()), self.surface.get_stride()
        rows = []
        for y in range(self.height):
            row = bytearray(self.width * 4)
            line = data[y * stride:y * stride + self.width * 4]
            for x in range(self.width):
                b, g, r, a = line[4 * x:4 * x + 4]  # native little-endian ARGB32
                if 0 < a < 255:
                    r, g, b = (min(255, (v * 255 + a // 2) // a) for v in (r, g, b))
                row[4 * x:4 * x + 4] = bytes((r, g, b, a))
            rows.append(bytes(row))
        return rows

    def png(self):
        rows = self.rgba_rows()
        opaque = all(row[3::4] == b"\xff" * self.width for row in rows)
        if opaque:
            rows = [bytes(b for i, b in enumerate(row) if i % 4 != 3) for row in rows]
        return encode_png(self.width, self.height, rows, 3 if opaque else 4)


def encode_png(width, height, rows, channels):
    """A PNG of 8-bit RGB or RGBA rows; each row takes the filter whose bytes add up least."""
    def filtered(kind, row, up):
        out = bytearray(len(row))
        for i, value in enumerate(row):
            left = row[i - channels] if i >= channels else 0
            above = up[i]
            corner = up[i - channels] if i >= channels else 0
            if kind == 0:
                pred = 0
            elif kind == 1:
                pred = left
            elif kind == 2:
                pred = above
            elif kind == 3:
                pred = (left + above) // 2
            else:
                p = left + above - corner
                pa, pb, pc = abs(p - left), abs(p - above), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else above if pb <= pc else corner
            out[i] = (value - pred) & 255
        return bytes(out)

    raw = bytearray()
    up = bytes(len(rows[0]))
    for row in rows:
        options = [(kind, filtered(kind, row, up)) for kind in range(5)]
        kind, data = min(options, key=lambda o: sum(b if b < 128 else 256 - b for b in o[1]))
        raw += bytes((kind,)) + data
        up = row

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data +
                struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

    colour_type = 6 if channels == 4 else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------------------------------------
# Drawing helpers: every shape is filled, then outlined with the same warm dark line.


def rounded_rect(c, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    c.new_sub_path()
    c.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    c.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    c.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    c.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    c.close_path()


def ellipse(c, cx, cy, rx, ry):
    c.save()
    c.translate(cx, cy)
    c.scale(rx, ry)
    c.new_sub_path()
    c.arc(0, 0, 1, 0, 2 * math.pi)
    c.restore()


def polygon(c, points):
    c.move_to(*points[0])
    for p in points[1:]:
        c.line_to(*p)
    c.close_path()


def paint(c, fill, line=None, width=0.0):
    """Fills the current path, then strokes it when a line colour is given; clears the path."""
    c.set_source_rgba(*fill)
    if line and width > 0:
        c.fill_preserve()
        c.set_source_rgba(*line)
        c.set_line_width(width)
        c.stroke()
    else:
        c.fill()


def stroke(c, colour, width):
    c.set_source_rgba(*colour)
    c.set_line_width(width)
    c.stroke()


def vertical_gradient(y0, y1, top, bottom):
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgba(0, *top)
    g.add_color_stop_rgba(1, *bottom)
    return g


def fill_gradient(c, gradient, line=None, width=0.0):
    c.set_source(gradient)
    if line and width > 0:
        c.fill_preserve()
        c.set_source_rgba(*line)
        c.set_line_width(width)
        c.stroke()
    else:
        c.fill()


def shadow(c, cx, cy, rx, ry):
    """The soft shadow that a shape casts under itself."""
    ellipse(c, cx, cy, rx, ry)
    paint(c, SHADE)


def shine(c, cx, cy, rx, ry, angle=-0.6):
    """The soft highlight that every round shape carries at its upper left."""
    c.save()
    c.translate(cx, cy)
    c.rotate(angle)
    ellipse(c, 0, 0, rx, ry)
    c.restore()
    paint(c, SHINE)


# ---------------------------------------------------------------------------------------------
# Ingredients, each drawn around (cx, cy) with half size s, so that the menu pictures can show
# them small. Each has its own outline, so that they are told apart without their colours:
# round, wedge, ruffled leaf, slice, fried egg, drumstick, fish, dome and stalk, long cone.


def wavy(c, cx, cy, points, radius, squash, bulge_x, bulge_y):
    """A closed wavy outline through `points` points around (cx, cy), the i-th `radius(i)` out
    (its height times `squash`), bulging out to (bulge_x, bulge_y) between them."""
    c.new_path()
    for i in range(points + 1):
        a = i * 2 * math.pi / points
        r = radius(i)
        x, y = cx + math.cos(a) * r, cy + math.sin(a) * r * squash
        if i == 0:
            c.move_to(x, y)
        else:
            pa = (i - 0.5) * 2 * math.pi / points
            bx, by = cx + math.cos(pa) * bulge_x, cy + math.sin(pa) * bulge_y
            c.curve_to(bx, by, bx, by, x, y)
    c.close_path()


def tomato(c, cx, cy, s):
    w = s * 0.07
    ellipse(c, cx, cy + 0.1 * s, 0.82 * s, 0.74 * s)
    paint(c, rgb("#E53935"), OUTLINE, w)
    shine(c, cx - 0.38 * s, cy - 0.15 * s, 0.2 * s, 0.12 * s)
    leaves = []
    for i in range(5):
        a = -math.pi / 2 + i * 2 * math.pi / 5
        leaves += [(cx + math.cos(a) * 0.42 * s, cy - 0.52 * s + math.sin(a) * 0.2 * s),
                   (cx + math.cos(a + math.pi / 5) * 0.14 * s,
                    cy - 0.52 * s + math.sin(a + math.pi / 5) * 0.08 * s)]
    polygon(c, leaves)
    paint(c, rgb("#43A047"), OUTLINE, w * 0.8)
    c.move_to(cx, cy - 0.55 * s)
    c.curve_to(cx, cy - 0.75 * s, cx + 0.1 * s, cy - 0.85 * s, cx + 0.2 * s, cy - 0.9 * s)
    stroke(c, OUTLINE, w * 1.6)


def cheese(c, cx, cy, s):
    w = s * 0.07
    wedge = [(cx - 0.88 * s, cy + 0.62 * s), (cx + 0.88 * s, cy + 0.62 * s),
             (cx + 0.88 * s, cy - 0.12 * s), (cx - 0.88 * s, cy + 0.16 * s)]
    polygon(c, wedge)
    paint(c, rgb("#FBC02D"), OUTLINE, w)
    polygon(c, [(cx - 0.88 * s, cy + 0.16 * s), (cx + 0.88 * s, cy - 0.12 * s),
                (cx + 0.2 * s, cy - 0.7 * s)])
    paint(c, rgb("#FFE082"), OUTLINE, w)
    for hx, hy, hr in ((-0.45, 0.36, 0.13), (0.18, 0.3, 0.17), (0.6, 0.12, 0.1), (0.25, -0.28, 0.09)):
        ellipse(c, cx + hx * s, cy + hy * s, hr * s, hr * s * 0.85)
        paint(c, rgb("#E0A800"), OUTLINE, w * 0.5)


def lettuce(c, cx, cy, s):
    w = s * 0.07
    # A ruffled leaf: a wavy outline around an oval, with its rib.
    wavy(c, cx, cy, 14, lambda i: 0.8 * s if i % 2 == 0 else 0.66 * s, 0.92, 0.9 * s, 0.85 * s)
    paint(c, rgb("#7CB342"), OUTLINE, w)
    ellipse(c, cx, cy, 0.45 * s, 0.4 * s)
    paint(c, rgb("#C5E1A5"))
    c.move_to(cx, cy + 0.62 * s)
    c.curve_to(cx - 0.1 * s, cy + 0.2 * s, cx + 0.1 * s, cy - 0.2 * s, cx, cy - 0.6 * s)
    stroke(c, rgb("#F1F8E9"), w * 1.3)
    for side in (-1, 1):
        for t in (-0.25, 0.15):
            c.move_to(cx, cy + t * s)
            c.line_to(cx + side * 0.35 * s, cy + (t - 0.22) * s)
            stroke(c, rgb("#F1F8E9"), w * 0.8)


def bread(c, cx, cy, s):
    w = s * 0.07
    # A slice of toast: a square with a domed top.
    c.new_path()
    c.move_to(cx - 0.7 * s, cy + 0.72 * s)
    c.line_to(cx - 0.7 * s, cy - 0.2 * s)
    c.curve_to(cx - 1.0 * s, cy - 0.45 * s, cx - 0.8 * s, cy - 0.9 * s, cx - 0.3 * s, cy - 0.82 * s)
    c.curve_to(cx - 0.1 * s, cy - 0.95 * s, cx + 0.1 * s, cy - 0.95 * s, cx + 0.3 * s, cy - 0.82 * s)
    c.curve_to(cx + 0.8 * s, cy - 0.9 * s, cx + 1.0 * s, cy - 0.45 * s, cx + 0.7 * s, cy - 0.2 * s)
    c.line_to(cx + 0.7 * s, cy + 0.72 * s)
    c.close_path()
    paint(c, rgb("#A1662F"), OUTLINE, w)
    rounded_rect(c, cx - 0.55 * s, cy - 0.62 * s, 1.1 * s, 1.2 * s, 0.25 * s)
    paint(c, rgb("#F3D9A4"))
    for dx, dy in ((-0.25, -0.2), (0.2, 0.1), (-0.1, 0.35), (0.28, -0.35)):
        ellipse(c, cx + dx * s, cy + dy * s, 0.05 * s, 0.035 * s)
        paint(c, rgb("#D7B47A"))


def egg(c, cx, cy, s):
    w = s * 0.07
    # A fried egg: a wavy white around a round yolk.
    wavy(c, cx, cy, 9, lambda i: (0.86 if i % 3 else 0.72) * s, 0.85, 0.98 * s, 0.85 * s)
    paint(c, rgb("#FFFDF5"), OUTLINE, w)
    ellipse(c, cx + 0.08 * s, cy + 0.02 * s, 0.36 * s, 0.34 * s)
    paint(c, rgb("#FFA000"), OUTLINE, w)
    shine(c, cx - 0.04 * s, cy - 0.1 * s, 0.12 * s, 0.07 * s)


def ham(c, cx, cy, s):
    w = s * 0.07
    # A drumstick: the meat and its bone end.
    c.save()
    c.translate(cx, cy)
    c.rotate(-0.7)
    rounded_rect(c, 0.2 * s, -0.1 * s, 0.62 * s, 0.2 * s, 0.08 * s)
    paint(c, rgb("#FFF8E1"), OUTLINE, w)
    for dy in (-0.14, 0.14):
        ellipse(c, 0.86 * s, dy * s, 0.14 * s, 0.14 * s)
        paint(c, rgb("#FFF8E1"), OUTLINE, w)
    ellipse(c, -0.2 * s, 0, 0.62 * s, 0.52 * s)
    paint(c, rgb("#D4786A"), OUTLINE, w)
    ellipse(c, -0.28 * s, 0.06 * s, 0.42 * s, 0.34 * s)
    paint(c, rgb("#F4A9A0"))
    ellipse(c, -0.4 * s, -0.22 * s, 0.16 * s, 0.08 * s)
    paint(c, SHINE)
    c.restore()


def fish(c, cx, cy, s):
    w = s * 0.07
    polygon(c, [(cx + 0.42 * s, cy), (cx + 0.95 * s, cy - 0.5 * s), (cx + 0.82 * s, cy),
                (cx + 0.95 * s, cy + 0.5 * s)])
    paint(c, rgb("#1E88E5"), OUTLINE, w)
    c.new_path()
    c.move_to(cx - 0.92 * s, cy)
    c.curve_to(cx - 0.6 * s, cy - 0.62 * s, cx + 0.2 * s, cy - 0.62 * s, cx + 0.55 * s, cy)
    c.curve_to(cx + 0.2 * s, cy + 0.62 * s, cx - 0.6 * s, cy + 0.62 * s, cx - 0.92 * s, cy)
    c.close_path()
    paint(c, rgb("#42A5F5"), OUTLINE, w)
    c.new_path()
    c.move_to(cx - 0.75 * s, cy + 0.12 * s)
    c.curve_to(cx - 0.4 * s, cy + 0.42 * s, cx + 0.15 * s, cy + 0.4 * s, cx + 0.4 * s, cy + 0.1 * s)
    stroke(c, rgb("#BBDEFB"), w * 1.4)
    c.move_to(cx - 0.38 * s, cy - 0.3 * s)
    c.curve_to(cx - 0.3 * s, cy - 0.1 * s, cx - 0.3 * s, cy + 0.1 * s, cx - 0.38 * s, cy + 0.28 * s)
    stroke(c, OUTLINE, w * 0.8)
    ellipse(c, cx - 0.6 * s, cy - 0.1 * s, 0.09 * s, 0.09 * s)
    paint(c, OUTLINE)


def mushroom(c, cx, cy, s):
    w = s * 0.07
    rounded_rect(c, cx - 0.26 * s, cy - 0.1 * s, 0.52 * s, 0.9 * s, 0.16 * s)
    paint(c, rgb("#F5E6CC"), OUTLINE, w)
    c.new_path()
    c.move_to(cx - 0.92 * s, cy + 0.08 * s)
    c.curve_to(cx - 0.92 * s, cy - 0.95 * s, cx + 0.92 * s, cy - 0.95 * s, cx + 0.92 * s, cy + 0.08 * s)
    c.curve_to(cx + 0.5 * s, cy + 0.2 * s, cx - 0.5 * s, cy + 0.2 * s, cx - 0.92 * s, cy + 0.08 * s)
    c.close_path()
    paint(c, rgb("#C62828"), OUTLINE, w)
    for dx, dy, r in ((-0.48, -0.2, 0.13), (0.05, -0.52, 0.15), (0.5, -0.18, 0.11), (0.05, -0.1, 0.08)):
        ellipse(c, cx + dx * s, cy + dy * s, r * s, r * s * 0.85)
        paint(c, WHITE)


def carrot(c, cx, cy, s):
    w = s * 0.07
    c.save()
    c.translate(cx, cy)
    c.rotate(0.6)
    for dx, top in ((-0.18, -1.0), (0.0, -1.08), (0.18, -0.98)):
        c.move_to(0, -0.45 * s)
        c.curve_to(dx * s * 0.5, -0.7 * s, dx * s * 1.6, -0.85 * s, dx * s * 1.4, top * s)
        stroke(c, OUTLINE, w * 3.2)
        c.move_to(0, -0.45 * s)
        c.curve_to(dx * s * 0.5, -0.7 * s, dx * s * 1.6, -0.85 * s, dx * s * 1.4, top * s)
        stroke(c, rgb("#66BB6A"), w * 1.8)
    c.new_path()
    c.move_to(-0.34 * s, -0.48 * s)
    c.curve_to(-0.34 * s, -0.62 * s, 0.34 * s, -0.62 * s, 0.34 * s, -0.48 * s)
    c.curve_to(0.3 * s, 0.2 * s, 0.1 * s, 0.7 * s, 0, 0.95 * s)
    c.curve_to(-0.1 * s, 0.7 * s, -0.3 * s, 0.2 * s, -0.34 * s, -0.48 * s)
    c.close_path()
    paint(c, rgb("#FB8C00"), OUTLINE, w)
    for y, x0 in ((-0.2, -0.28), (0.15, 0.2), (0.45, -0.13)):
        c.move_to(x0 * s, y * s)
        c.line_to(x0 * s * 0.2, (y + 0.04) * s)
        stroke(c, rgb("#E65100"), w)
    c.restore()


INGREDIENTS = {TOMATO: tomato, CHEESE: cheese, LETTUCE: lettuce, BREAD: bread, EGG: egg, HAM: ham,
               FISH: fish, MUSHROOM: mushroom, CARROT: carrot}


def ingredient(code):
    p = Picture(128)
    INGREDIENTS[code](p.c, 64, 64, 56)
    return p


def plate_on(c, cx, cy, r):
    shadow(c, cx, cy + r * 0.05, r * 0.97, r * 0.97)
    ellipse(c, cx, cy, r * 0.94, r * 0.94)
    paint(c, rgb("#ECEFF4"), rgb("#8D99AE"), r * 0.05)
    ellipse(c, cx, cy, r * 0.7, r * 0.7)
    fill_gradient(c, vertical_gradient(cy - r, cy + r, rgb("#FFFFFF"), rgb("#E3E8F0")))
    c.arc(cx, cy, r * 0.7, 0, 2 * math.pi)
    stroke(c, rgb("#C9D1DD"), r * 0.025)


def plate():
    p = Picture(144)
    plate_on(p.c, 72, 72, 72)
    return p


def frying_pan():
    """A pan seen from above: a dark rim around its cooking face."""
    p = Picture(128)
    c = p.c
    shadow(c, 64, 67, 60, 60)
    ellipse(c, 64, 64, 58, 58)
    paint(c, rgb("#37474F"), OUTLINE, 4)
    ellipse(c, 64, 64, 46, 46)
    g = cairo.RadialGradient(52, 50, 4, 64, 64, 48)
    g.add_color_stop_rgba(0, *rgb("#78909C"))
    g.add_color_stop_rgba(1, *rgb("#455A64"))
    fill_gradient(c, g)
    c.arc(64, 64, 52, math.pi * 1.1, math.pi * 1.45)
    stroke(c, rgb("#FFFFFF", 0.35), 3)
    return p


def flames(c, tongues, base, half_width, inner):
    """Tongues of fire standing on the line y = base, each (x, height), yellow inside orange."""
    for x, h in tongues:
        for colour, scale in ((rgb("#F4511E"), 1.0), (rgb("#FFCA28"), inner)):
            w = half_width * scale
            c.new_path()
            c.move_to(x - w, base)
            c.curve_to(x - w * 1.1, base - h * scale * 0.5, x - w * 0.1, base - h * scale * 0.7,
                       x, base - h * scale)
            c.curve_to(x + w * 0.1, base - h * scale * 0.7, x + w * 1.1, base - h * scale * 0.5,
                       x + w, base)
            c.close_path()
            paint(c, colour)


def fire():
    """The flames under a pan: three tongues."""
    p = Picture(128, 40)
    flames(p.c, ((34, 30), (64, 36), (94, 30)), 39, 16, 0.6)
    return p


def burner():
    """A pan place on the counter: the ring of a gas burner on a dark plate."""
    p = Picture(144)
    c = p.c
    rounded_rect(c, 4, 4, 136, 136, 22)
    paint(c, rgb("#263238"), OUTLINE, 4)
    rounded_rect(c, 10, 10, 124, 124, 18)
    stroke(c, rgb("#455A64"), 2)
    for r, colour in ((46, rgb("#546E7A")), (30, rgb("#37474F"))):
        c.arc(72, 72, r, 0, 2 * math.pi)
        stroke(c, colour, 8)
    for i in range(8):
        a = i * math.pi / 4
        c.move_to(72 + math.cos(a) * 34, 72 + math.sin(a) * 34)
        c.line_to(72 + math.cos(a) * 42, 72 + math.sin(a) * 42)
        stroke(c, rgb("#FF8A65"), 4)
    return p


def menu(ingredients):
    """The dish on a plate: its ingredients side by side, small."""
    p = Picture(96)
    plate_on(p.c, 48, 48, 46)
    spots = {2: [(33, 50), (63, 50)], 3: [(30, 58), (66, 58), (48, 30)],
             4: [(31, 32), (65, 32), (31, 64), (65, 64)]}[len(ingredients)]
    size = 17 if len(ingredients) == 2 else 15
    for code, (x, y) in zip(ingredients, spots):
        INGREDIENTS[code](p.c, x, y, size)
    return p


# ---------------------------------------------------------------------------------------------
# Customers and their moods

CATS = {
    1: {"fur": "#F5A04C", "stripes": "#C9711F", "eyes": "#7CB342"},   # ginger tabby
    2: {"fur": "#9EA7AD", "stripes": "#6E777D", "eyes": "#FBC02D"},   # grey
    3: {"fur": "#3B3535", "stripes": None, "eyes": "#FFD54F"},        # black
    4: {"fur": "#FAF7F2", "stripes": None, "eyes": "#4FC3F7", "patch": "#F0B27A"},  # white
    5: {"fur": "#E9D5B9", "stripes": None, "eyes": "#29B6F6", "mask": "#6D4C41"},   # point
}


def cat(look):
    p = Picture(160)
    c = p.c
    fur = rgb(look["fur"])
    dark = look["fur"] == "#3B3535"
    line = rgb("#1B1212") if dark else OUTLINE
    for side in (-1, 1):
        polygon(c, [(80 + side * 62, 14), (80 + side * 18, 46), (80 + side * 60, 76)])
        paint(c, rgb(look.get("mask", look["fur"])), line, 5)
        polygon(c, [(80 + side * 54, 28), (80 + side * 28, 48), (80 + side * 52, 64)])
        paint(c, rgb("#F8BBD0"))
    ellipse(c, 80, 92, 66, 56)
    paint(c, fur, line, 5)
    if look.get("patch"):
        ellipse(c, 108, 72, 22, 18)
        paint(c, rgb(look["patch"]))
    if look.get("mask"):
        ellipse(c, 80, 104, 34, 28)
        paint(c, rgb(look["mask"], 0.85))
    if look.get("stripes"):
        for dx in (-14, 0, 14):
            c.move_to(80 + dx, 38)
            c.line_to(80 + dx * 0.8, 56)
            stroke(c, rgb(look["stripes"]), 5)
        for side in (-1, 1):
            for dy in (0, 12):
                c.move_to(80 + side * 64, 88 + dy)
                c.line_to(80 + side * 48, 92 + dy)
                stroke(c, rgb(look["stripes"]), 4)
    for side in (-1, 1):
        ellipse(c, 80 + side * 24, 86, 13, 15)
        paint(c, rgb(look["eyes"]), line, 3)
        ellipse(c, 80 + side * 24, 87, 4.5, 11)
        paint(c, rgb("#1B1212"))
        ellipse(c, 80 + side * 24 - 4, 81, 3.5, 3.5)
        paint(c, WHITE)
    polygon(c, [(72, 104), (88, 104), (80, 113)])
    paint(c, rgb("#F06292"), line, 2)
    c.move_to(80, 113)
    c.curve_to(78, 121, 70, 123, 65, 118)
    c.move_to(80, 113)
    c.curve_to(82, 121, 90, 123, 95, 118)
    stroke(c, line, 3)
    whisker = rgb("#FFFFFF") if dark else rgb("#5D4037")
    for side in (-1, 1):
        for dy, tilt in ((-2, -8), (6, 0), (14, 8)):
            c.move_to(80 + side * 26, 108 + dy)
            c.line_to(80 + side * 62, 108 + dy + tilt)
            stroke(c, whisker, 2)
    return p


MOODS = {"Neutral": "#FFCA28", "Happy": "#66BB6A", "Angry": "#EF5350"}


def mood(name):
    p = Picture(64)
    c = p.c
    ellipse(c, 32, 33, 29, 29)
    paint(c, rgb(MOODS[name]), OUTLINE, 3)
    shine(c, 22, 20, 8, 4.5)
    for side in (-1, 1):
        if name == "Happy":
            c.arc(32 + side * 10, 28, 5, math.pi * 1.1, math.pi * 1.9)
            stroke(c, OUTLINE, 3.4)
        else:
            ellipse(c, 32 + side * 10, 27, 3.6, 4.6)
            paint(c, OUTLINE)
        if name == "Angry":
            c.move_to(32 + side * 4, 20)
            c.line_to(32 + side * 16, 16)
            stroke(c, OUTLINE, 3.4)
    if name == "Happy":
        c.arc(32, 36, 12, math.pi * 0.15, math.pi * 0.85)
        stroke(c, OUTLINE, 3.4)
    elif name == "Angry":
        c.arc(32, 52, 11, math.pi * 1.2, math.pi * 1.8)
        stroke(c, OUTLINE, 3.4)
    else:
        c.move_to(22, 44)
        c.line_to(42, 44)
        stroke(c, OUTLINE, 3.4)
    return p


# ---------------------------------------------------------------------------------------------
# Icons: a round coloured button with a white sign on it.


def icon(size, colour):
    """A picture with the round button of an icon drawn on it."""
    p = Picture(size)
    c = p.c
    h = size / 2
    shadow(c, h, h + size * 0.03, h * 0.94, h * 0.94)
    ellipse(c, h, h, h * 0.9, h * 0.9)
    paint(c, rgb(colour), OUTLINE, size * 0.035)
    c.arc(h, h, h * 0.78, math.pi * 1.08, math.pi * 1.42)
    stroke(c, rgb("#FFFFFF", 0.4), size * 0.035)
    return p


def darker(hex_text, factor):
    r, g, b, a = rgb(hex_text)
    return (r * factor, g * factor, b * factor, a)


def arrow_head(c, points):
    polygon(c, points)
    paint(c, WHITE)


def sign(c, width):
    """Strokes the current path as the white sign of an icon, on a dark edge."""
    path = c.copy_path()
    stroke(c, rgb("#1A237E", 0.35), width * 1.5)
    c.append_path(path)
    stroke(c, WHITE, width)


def undo_icon():
    """An arrow that turns back to the left."""
    p = icon(144, "#1E88E5")
    c = p.c
    c.arc_negative(78, 74, 30, math.pi * 0.4, -math.pi * 0.98)
    sign(c, 11)
    arrow_head(c, [(30, 68), (66, 68), (48, 92)])
    return p


def shuffle_icon():
    p = icon(144, "#8E24AA")
    c = p.c
    for y0, y1 in ((48, 96), (96, 48)):
        c.move_to(34, y0)
        c.curve_to(62, y0, 74, y1, 98, y1)
        sign(c, 10)
        arrow_head(c, [(96, y1 - 14), (116, y1), (96, y1 + 14)])
    return p


def reserve_icon():
    """Three plates lifted out into a tray: the reserve keeps the first pans aside."""
    p = icon(144, "#43A047")
    c = p.c
    rounded_rect(c, 30, 84, 84, 22, 8)
    paint(c, WHITE, rgb("#1B5E20", 0.5), 3)
    for x in (46, 72, 98):
        ellipse(c, x, 80, 11, 11)
        paint(c, rgb("#FFF3E0"), rgb("#1B5E20", 0.6), 3)
    c.move_to(72, 62)
    c.line_to(72, 34)
    sign(c, 9)
    arrow_head(c, [(58, 44), (72, 26), (86, 44)])
    return p


def gear_icon():
    p = icon(128, "#607D8B")
    c = p.c
    teeth = 8
    c.new_path()
    for i in range(teeth * 2):
        a0 = i * math.pi / teeth
        r = 38 if i % 2 == 0 else 28
        c.arc(64, 64, r, a0 - 0.2 if i % 2 == 0 else a0 - 0.12, a0 + 0.2 if i % 2 == 0 else a0 + 0.12)
    c.close_path()
    paint(c, WHITE, rgb("#263238", 0.4), 3)
    ellipse(c, 64, 64, 13, 13)
    paint(c, rgb("#546E7A"))
    return p


def trash_icon():
    p = Picture(128)
    c = p.c
    shadow(c, 64, 118, 40, 7)
    c.new_path()
    c.move_to(28, 40)
    c.line_to(36, 114)
    c.line_to(92, 114)
    c.line_to(100, 40)
    c.close_path()
    fill_gradient(c, vertical_gradient(40, 114, rgb("#90A4AE"), rgb("#607D8B")), OUTLINE, 4)
    for x in (48, 64, 80):
        c.move_to(x, 52)
        c.line_to(x + (x - 64) * 0.08, 104)
        stroke(c, rgb("#455A64"), 5)
    rounded_rect(c, 20, 26, 88, 16, 6)
    paint(c, rgb("#B0BEC5"), OUTLINE, 4)
    rounded_rect(c, 52, 14, 24, 14, 5)
    paint(c, rgb("#B0BEC5"), OUTLINE, 4)
    return p


def hand_icon():
    """The tutorial's pointing hand: a finger that points at the customer to serve."""
    p = Picture(96)
    c = p.c
    c.save()
    c.translate(48, 52)
    c.rotate(-0.35)
    rounded_rect(c, -10, -44, 18, 46, 9)  # the finger
    paint(c, rgb("#FFE0B2"), OUTLINE, 3.5)
    rounded_rect(c, -26, -8, 52, 42, 16)  # the fist
    paint(c, rgb("#FFE0B2"), OUTLINE, 3.5)
    for x in (-12, 2):
        c.move_to(x + 7, -6)
        c.line_to(x + 7, 6)
        stroke(c, rgb("#BF8F63"), 2.5)
    rounded_rect(c, -30, 28, 60, 14, 5)  # the cuff
    paint(c, rgb("#42A5F5"), OUTLINE, 3.5)
    c.restore()
    return p


def chat_icon():
    """A speech bubble: the help chat."""
    p = icon(128, "#039BE5")
    c = p.c
    c.new_path()
    ellipse(c, 64, 58, 34, 27)
    c.move_to(44, 76)
    c.line_to(38, 96)
    c.line_to(60, 82)
    c.close_path()
    c.set_source_rgba(*WHITE)
    c.fill()
    for x in (50, 64, 78):
        ellipse(c, x, 58, 5, 5)
        paint(c, rgb("#039BE5"))
    return p


def mail_icon():
    """An envelope: the support mail."""
    p = icon(128, "#E53935")
    c = p.c
    rounded_rect(c, 30, 40, 68, 48, 6)
    paint(c, WHITE)
    c.move_to(33, 44)
    c.line_to(64, 68)
    c.line_to(95, 44)
    stroke(c, rgb("#E53935"), 5)
    return p


def trophy_icon():
    p = Picture(128)
    c = p.c
    for side in (-1, 1):
        c.arc(64 + side * 30, 44, 14, 0, 2 * math.pi)
        stroke(c, OUTLINE, 9)
        c.arc(64 + side * 30, 44, 14, 0, 2 * math.pi)
        stroke(c, rgb("#FFC107"), 5)
    c.new_path()
    c.move_to(34, 22)
    c.line_to(94, 22)
    c.curve_to(94, 70, 78, 80, 64, 82)
    c.curve_to(50, 80, 34, 70, 34, 22)
    c.close_path()
    fill_gradient(c, vertical_gradient(22, 82, rgb("#FFE082"), rgb("#FFA000")), OUTLINE, 4)
    rounded_rect(c, 56, 80, 16, 18, 3)
    paint(c, rgb("#FFB300"), OUTLINE, 4)
    rounded_rect(c, 40, 96, 48, 16, 5)
    paint(c, rgb("#8D6E63"), OUTLINE, 4)
    shine(c, 48, 38, 7, 14, 0.2)
    return p


def logo():
    """The game's own sign: a pan on a flame with an egg in it."""
    p = Picture(320, 200)
    c = p.c
    flames(c, ((120, 44), (160, 58), (200, 44)), 196, 26, 0.55)
    rounded_rect(c, 226, 92, 88, 20, 9)
    paint(c, rgb("#5D4037"), OUTLINE, 5)
    ellipse(c, 150, 104, 96, 58)
    paint(c, rgb("#37474F"), OUTLINE, 6)
    ellipse(c, 150, 98, 80, 44)
    fill_gradient(c, vertical_gradient(54, 142, rgb("#78909C"), rgb("#455A64")))
    egg(c, 150, 96, 40)
    return p


# ---------------------------------------------------------------------------------------------
# The kitchen and its counter


def kitchen():
    """The wall behind the game: cream tiles, a window with shelves of jars, and a wooden floor
    strip; drawn at half the design size and stretched."""
    p = Picture(540, 960)
    c = p.c
    c.rectangle(0, 0, 540, 960)
    fill_gradient(c, vertical_gradient(0, 960, rgb("#FBEFD9"), rgb("#F1DDBD")))
    tile = 45
    for row in range(0, 960 // tile + 1):
        for col in range(0, 540 // tile + 1):
            rounded_rect(c, col * tile + 2, row * tile + 2, tile - 4, tile - 4, 5)
            paint(c, rgb("#FFFFFF", 0.28) if (row + col) % 2 else rgb("#E8CFA6", 0.22))
    # A window with a sky and curtains at the top of the wall, shelves with jars beside it.
    rounded_rect(c, 170, 8, 200, 130, 14)
    paint(c, rgb("#8D6E63"), OUTLINE, 4)
    rounded_rect(c, 182, 20, 176, 106, 8)
    fill_gradient(c, vertical_gradient(20, 126, rgb("#B3E5FC"), rgb("#E1F5FE")))
    c.move_to(270, 20)
    c.line_to(270, 126)
    c.move_to(182, 73)
    c.line_to(358, 73)
    stroke(c, rgb("#8D6E63"), 6)
    for x0, x1 in ((160, 205), (380, 335)):
        c.new_path()
        c.move_to(x0, 2)
        c.curve_to(x0, 80, x1, 110, x1, 150)
        c.line_to(x0, 150)
        c.close_path()
        paint(c, rgb("#E57373"), OUTLINE, 3)
    for x, y in ((14, 120), (396, 120)):
        rounded_rect(c, x, y, 130, 12, 4)
        paint(c, rgb("#A1887F"), OUTLINE, 3)
        for i, colour in enumerate(("#FFB74D", "#AED581", "#F06292")):
            rounded_rect(c, x + 10 + i * 40, y - 44 + (i % 2) * 8, 30, 44 - (i % 2) * 8, 6)
            paint(c, rgb(colour, 0.9), OUTLINE, 2.5)
            rounded_rect(c, x + 8 + i * 40, y - 50 + (i % 2) * 8, 34, 8, 3)
            paint(c, rgb("#8D6E63"), OUTLINE, 2.5)
    # The floor below the counter.
    c.rectangle(0, 880, 540, 80)
    fill_gradient(c, vertical_gradient(880, 960, rgb("#A1887F"), rgb("#8D6E63")))
    for x in range(0, 540, 60):
        c.move_to(x, 880)
        c.line_to(x, 960)
        stroke(c, rgb("#6D4C41", 0.5), 2)
    return p


def counter():
    """The stove's counter top: steel with a lit front edge; the pan places stand on it."""
    p = Picture(1080, 200)
    c = p.c
    c.rectangle(0, 0, 1080, 200)
    fill_gradient(c, vertical_gradient(0, 200, rgb("#B0BEC5"), rgb("#78909C")))
    c.rectangle(0, 0, 1080, 10)
    paint(c, rgb("#ECEFF1"))
    c.rectangle(0, 10, 1080, 4)
    paint(c, rgb("#546E7A"))
    c.rectangle(0, 176, 1080, 24)
    fill_gradient(c, vertical_gradient(176, 200, rgb("#546E7A"), rgb("#37474F")))
    return p


# ---------------------------------------------------------------------------------------------
# The interface atlas: pieces that stretch in nine slices (the border stays, the middle grows).
# Colours come from the images' tints where a piece is white.


def atlas_pieces():
    pieces = []

    def piece(name, width, height, border, draw):
        p = Picture(width, height)
        draw(p.c, width, height)
        pieces.append((name, p, border))

    def button(c, w, h):
        rounded_rect(c, 2, 6, w - 4, h - 8, 26)
        paint(c, rgb("#000000", 0.25))
        rounded_rect(c, 2, 2, w - 4, h - 8, 26)
        fill_gradient(c, vertical_gradient(2, h - 6, rgb("#FFFFFF"), rgb("#E6E6E6")),
                      rgb("#000000", 0.35), 3)
        rounded_rect(c, 10, 6, w - 20, 6, 3)
        paint(c, rgb("#FFFFFF", 0.5))

    def panel(c, w, h):
        rounded_rect(c, 2, 4, w - 4, h - 4, 30)
        paint(c, rgb("#000000", 0.2))
        rounded_rect(c, 2, 2, w - 4, h - 6, 30)
        paint(c, rgb("#FFF6E5"), rgb("#8D6E63"), 4)
        rounded_rect(c, 12, 12, w - 24, h - 26, 22)
        stroke(c, rgb("#E8D3B0"), 2)

    def band(c, w, h):
        c.rectangle(0, 0, w, h)
        fill_gradient(c, vertical_gradient(0, h, rgb("#5D4037"), rgb("#4E342E")))
        c.rectangle(0, 0, w, 3)
        paint(c, rgb("#3E2723"))
        c.rectangle(0, h - 3, w, 3)
        paint(c, rgb("#3E2723"))

    def tag(c, w, h):
        """A chalkboard price tag: dark enough for any price colour to read on it."""
        rounded_rect(c, 1, 1, w - 2, h - 2, 12)
        paint(c, rgb("#141414"))

    def card(c, w, h):
        rounded_rect(c, 2, 2, w - 4, h - 4, 14)
        paint(c, rgb("#FFFFFF"), rgb("#000000", 0.3), 3)

    def bubble(c, w, h):
        ellipse(c, w / 2, h / 2 - 4, w / 2 - 4, h / 2 - 10)
        c.move_to(w * 0.62, h - 20)
        c.line_to(w * 0.8, h - 2)
        c.line_to(w * 0.78, h - 24)
        c.close_path()
        paint(c, rgb("#FFFFFF"), OUTLINE, 3)

    def ribbon(c, w, h):
        polygon(c, [(0, 10), (40, 10), (40, h - 2), (0, h - 2), (14, (h + 8) / 2)])
        paint(c, darker("#FFFFFF", 0.75), rgb("#000000", 0.35), 2)
        polygon(c, [(w, 10), (w - 40, 10), (w - 40, h - 2), (w, h - 2), (w - 14, (h + 8) / 2)])
        paint(c, darker("#FFFFFF", 0.75), rgb("#000000", 0.35), 2)
        rounded_rect(c, 24, 2, w - 48, h - 12, 8)
        paint(c, rgb("#FFFFFF"), rgb("#000000", 0.35), 2)

    def badge(c, w, h):
        ellipse(c, w / 2, h / 2, w / 2 - 2, h / 2 - 2)
        paint(c, rgb("#C62828"), rgb("#FFFFFF"), 3)

    def bar(c, w, h):
        rounded_rect(c, 1, 1, w - 2, h - 2, h / 2 - 1)
        paint(c, rgb("#FFFFFF"), rgb("#000000", 0.3), 2)

    piece("Button", 96, 96, (32, 36, 32, 32), button)
    piece("Panel", 96, 96, (40, 40, 40, 40), panel)
    piece("Band", 32, 48, (4, 6, 4, 6), band)
    piece("Tag", 40, 40, (14, 14, 14, 14), tag)
    piece("Card", 48, 48, (18, 18, 18, 18), card)
    piece("Bubble", 96, 96, None, bubble)
    piece("Ribbon", 128, 64, (48, 16, 48, 16), ribbon)
    piece("Badge", 48, 48, None, badge)
    piece("Bar", 40, 24, (12, 10, 12, 10), bar)
    return pieces


def atlas():
    """The pieces in one row of one texture, and the atlas file that names them."""
    pieces = atlas_pieces()
    gap = 2
    width = sum(p.width for _, p, _ in pieces) + gap * (len(pieces) - 1)
    height = max(p.height for _, p, _ in pieces)
    sheet = Picture(width, height)
    sprites, x = [], 0
    for name, p, border in pieces:
        sheet.c.set_source_surface(p.surface, x, 0)
        sheet.c.paint()
        sprite = {"name": name, "rect": [x, 0, p.width, p.height]}
        if border:
            sprite["border"] = list(border)
        sprites.append(sprite)
        x += p.width + gap
    return sheet, {"texture": "sprites/ui.png", "sprites": sprites}


# ---------------------------------------------------------------------------------------------

SPRITES = {
    "plate": plate, "pan": frying_pan, "fire": fire, "burner": burner,
    "powerups/Undo": undo_icon, "powerups/Shuffle": shuffle_icon, "powerups/Reserve": reserve_icon,
    "screens/Background": kitchen, "screens/Counter": counter, "screens/Logo": logo,
    "screens/Gear": gear_icon, "screens/Trash": trash_icon, "screens/Hand": hand_icon,
    "screens/Chat": chat_icon, "screens/Mail": mail_icon, "screens/Trophy": trophy_icon,
}
SPRITES.update({"ingredients/%d" % code: (lambda code=code: ingredient(code))
                for code in INGREDIENTS})
SPRITES.update({"menu/%d" % dish: (lambda parts=parts: menu(parts)) for dish, parts in DISHES.items()})
SPRITES.update({"cats/%d" % n: (lambda look=look: cat(look)) for n, look in CATS.items()})
SPRITES.update({"emoji/" + name: (lambda name=name: mood(name)) for name in MOODS})


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default = pathlib.Path(__file__).resolve().parent.parent / "content" / "base" / "sprites"
    parser.add_argument("--out", type=pathlib.Path, default=default,
                        help="the sprites folder to write (default: the sample content's)")
    out = parser.parse_args().out
    for name, draw in SPRITES.items():
        path = out / (name + ".png")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(draw().png())
    sheet, description = atlas()
    (out / "ui.png").write_bytes(sheet.png())
    (out / "ui.atlas.json").write_text(json.dumps(description, indent=1) + "\n")


if __name__ == "__main__":
    main()
