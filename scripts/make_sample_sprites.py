#!/usr/bin/env python3
"""Writes the sample sprites of content/base/sprites: small pictures drawn from plain shapes,
one per ingredient code, the plate, the customers' cats and moods, the recipes' menu pictures,
the power-ups and the pieces of the screens. Standard library only: the PNGs are written with
zlib and struct."""
import math
import pathlib
import struct
import zlib

SIZE = 64

# Ingredient codes of the level table, with the colours their pictures are drawn in.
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

CATS = {1: (230, 150, 60), 2: (120, 120, 120), 3: (45, 45, 45), 4: (245, 245, 245),
        5: (190, 140, 100)}

WHITE = (255, 255, 255)
DARK = (40, 30, 30)


class Canvas:
    """An RGBA picture, transparent at first; shapes are filled by testing each pixel's centre."""

    def __init__(self, width=SIZE, height=SIZE):
        self.width, self.height = width, height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def fill(self, inside, colour):
        rgba = tuple(colour) + (255,) if len(colour) == 3 else tuple(colour)
        for y in range(self.height):
            for x in range(self.width):
                if inside(x + 0.5, y + 0.5):
                    self.pixels[y][x] = rgba

    def rect(self, x0, y0, x1, y1, colour, radius=0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
        self.fill(inside, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        self.fill(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, colour)

    def circle(self, cx, cy, r, colour):
        self.ellipse(cx, cy, r, r, colour)

    def ring(self, cx, cy, r0, r1, colour, start=0.0, end=360.0):
        """The band between the radii, from angle start to end (degrees, clockwise from east)."""
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            a = math.degrees(math.atan2(y - cy, x - cx)) % 360
            return r0 <= d <= r1 and (start <= a <= end if start <= end else a >= start or a <= end)
        self.fill(inside, colour)

    def polygon(self, points, colour):
        def inside(x, y):
            hit = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit
        self.fill(inside, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        def inside(x, y):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
            return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= width / 2
        self.fill(inside, colour)

    def png(self):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.pixels)
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def chunk(kind: bytes, data: bytes) -> bytes:
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


# Ingredients, each drawn around (cx, cy) at size s (the half width), so that the menu
# pictures can show them small.
def tomato(c, cx, cy, s):
    c.circle(cx, cy + 0.1 * s, 0.8 * s, (220, 50, 40))
    c.circle(cx - 0.3 * s, cy - 0.2 * s, 0.18 * s, (245, 120, 110))
    c.polygon([(cx - 0.4 * s, cy - 0.75 * s), (cx, cy - 0.5 * s), (cx + 0.4 * s, cy - 0.75 * s),
               (cx, cy - 0.95 * s)], (60, 150, 50))


def cheese(c, cx, cy, s):
    c.polygon([(cx - 0.85 * s, cy + 0.6 * s), (cx + 0.85 * s, cy + 0.6 * s),
               (cx + 0.85 * s, cy - 0.2 * s), (cx - 0.85 * s, cy + 0.1 * s)], (245, 200, 60))
    c.polygon([(cx - 0.85 * s, cy + 0.1 * s), (cx + 0.85 * s, cy - 0.2 * s),
               (cx + 0.3 * s, cy - 0.65 * s)], (255, 225, 110))
    for hx, hy, hr in ((-0.4, 0.3, 0.14), (0.3, 0.25, 0.18), (0.55, -0.05, 0.1)):
        c.circle(cx + hx * s, cy + hy * s, hr * s, (215, 160, 40))


def lettuce(c, cx, cy, s):
    for dx, dy in ((-0.45, 0.15), (0.45, 0.15), (0, -0.35), (0, 0.35), (-0.3, -0.2), (0.3, -0.2)):
        c.circle(cx + dx * s, cy + dy * s, 0.45 * s, (80, 170, 60))
    c.circle(cx, cy + 0.05 * s, 0.35 * s, (150, 215, 100))
    c.line(cx, cy + 0.6 * s, cx, cy - 0.5 * s, 0.12 * s, (225, 245, 200))


def bread(c, cx, cy, s):
    c.rect(cx - 0.85 * s, cy - 0.35 * s, cx + 0.85 * s, cy + 0.6 * s, (170, 105, 50), 0.25 * s)
    c.ellipse(cx, cy - 0.3 * s, 0.85 * s, 0.4 * s, (200, 135, 70))
    for dx in (-0.45, 0, 0.45):
        c.line(cx + dx * s - 0.12 * s, cy - 0.1 * s, cx + dx * s + 0.12 * s, cy - 0.45 * s,
               0.1 * s, (235, 190, 120))


def egg(c, cx, cy, s):
    c.ellipse(cx, cy, 0.9 * s, 0.7 * s, (252, 250, 240))
    c.circle(cx + 0.05 * s, cy + 0.02 * s, 0.32 * s, (250, 180, 30))
    c.circle(cx - 0.05 * s, cy - 0.08 * s, 0.1 * s, (255, 230, 140))


def ham(c, cx, cy, s):
    c.circle(cx, cy, 0.85 * s, (235, 235, 225))
    c.circle(cx, cy, 0.72 * s, (230, 120, 140))
    c.ellipse(cx - 0.2 * s, cy - 0.15 * s, 0.25 * s, 0.15 * s, (245, 170, 185))
    c.ellipse(cx + 0.3 * s, cy + 0.25 * s, 0.18 * s, 0.12 * s, (245, 170, 185))


def fish(c, cx, cy, s):
    c.polygon([(cx + 0.45 * s, cy), (cx + 0.95 * s, cy - 0.45 * s), (cx + 0.95 * s, cy + 0.45 * s)],
              (60, 120, 190))
    c.ellipse(cx - 0.15 * s, cy, 0.7 * s, 0.42 * s, (80, 150, 220))
    c.ellipse(cx - 0.1 * s, cy + 0.15 * s, 0.5 * s, 0.18 * s, (170, 210, 240))
    c.circle(cx - 0.5 * s, cy - 0.1 * s, 0.1 * s, DARK)


def mushroom(c, cx, cy, s):
    c.rect(cx - 0.25 * s, cy - 0.05 * s, cx + 0.25 * s, cy + 0.8 * s, (240, 225, 195), 0.12 * s)
    c.fill(lambda x, y: y <= cy + 0.05 * s and
           ((x - cx) / (0.9 * s)) ** 2 + ((y - cy - 0.05 * s) / (0.8 * s)) ** 2 <= 1,
           (200, 50, 45))
    for dx, dy, r in ((-0.45, -0.2, 0.13), (0.1, -0.5, 0.14), (0.5, -0.15, 0.11)):
        c.circle(cx + dx * s, cy + dy * s, r * s, WHITE)


def carrot(c, cx, cy, s):
    c.polygon([(cx - 0.4 * s, cy - 0.45 * s), (cx + 0.4 * s, cy - 0.45 * s), (cx, cy + 0.9 * s)],
              (240, 130, 30))
    for dx in (-0.2, 0.05, 0.3):
        c.line(cx + dx * s - 0.2 * s, cy - 0.05 * s + dx * s, cx + dx * s, cy + dx * s,
               0.06 * s, (200, 95, 20))
    for dx in (-0.25, 0, 0.25):
        c.line(cx, cy - 0.45 * s, cx + dx * s, cy - 0.95 * s, 0.16 * s, (70, 160, 60))


INGREDIENTS = {TOMATO: tomato, CHEESE: cheese, LETTUCE: lettuce, BREAD: bread, EGG: egg, HAM: ham,
               FISH: fish, MUSHROOM: mushroom, CARROT: carrot}


def ingredient(code):
    c = Canvas()
    INGREDIENTS[code](c, 32, 32, 28)
    return c


def plate_on(c, cx, cy, r):
    c.circle(cx, cy, r, (205, 205, 215))
    c.circle(cx, cy, 0.9 * r, (248, 248, 252))
    c.circle(cx, cy, 0.65 * r, (236, 236, 244))


def plate():
    c = Canvas()
    plate_on(c, 32, 32, 31)
    return c


def menu(ingredients):
    """The dish on a plate: its ingredients side by side, small."""
    c = Canvas()
    plate_on(c, 32, 32, 31)
    spots = {2: [(22, 32), (42, 32)], 3: [(21, 38), (43, 38), (32, 21)],
             4: [(21, 22), (43, 22), (21, 42), (43, 42)]}[len(ingredients)]
    for code, (x, y) in zip(ingredients, spots):
        INGREDIENTS[code](c, x, y, 11)
    return c


def cat(fur):
    c = Canvas()
    inner = (240, 170, 170)
    for side in (-1, 1):
        c.polygon([(32 + side * 26, 6), (32 + side * 8, 20), (32 + side * 26, 30)], fur)
        c.polygon([(32 + side * 22, 12), (32 + side * 12, 21), (32 + side * 22, 26)], inner)
    c.ellipse(32, 38, 26, 22, fur)
    eye = (90, 180, 80) if fur != CATS[3] else (230, 200, 60)
    for side in (-1, 1):
        c.ellipse(32 + side * 10, 34, 5, 6, eye)
        c.ellipse(32 + side * 10, 34, 1.8, 5, DARK)
        c.line(32 + side * 8, 46, 32 + side * 28, 43, 1.2, DARK if fur == CATS[4] else WHITE)
        c.line(32 + side * 8, 48, 32 + side * 28, 50, 1.2, DARK if fur == CATS[4] else WHITE)
    c.polygon([(28, 42), (36, 42), (32, 47)], (235, 120, 130))
    return c


def face(skin, mood):
    c = Canvas()
    c.circle(32, 32, 30, skin)
    for side in (-1, 1):
        c.ellipse(32 + side * 10, 24, 4, 6, DARK)
        if mood == "Angry":
            c.line(32 + side * 4, 14, 32 + side * 17, 10, 3, DARK)
    if mood == "Happy":
        c.ring(32, 36, 13, 17, DARK, 20, 160)
    elif mood == "Angry":
        c.ring(32, 54, 13, 17, DARK, 200, 340)
    else:
        c.rect(20, 41, 44, 45, DARK, 2)
    return c


def button_base(c, colour):
    c.circle(32, 33, 30, (120, 70, 30))
    c.circle(32, 31, 29, colour)


def undo():
    c = Canvas()
    button_base(c, (90, 160, 230))
    c.ring(32, 34, 11, 17, WHITE, 200, 90)
    c.polygon([(8, 34), (22, 34), (15, 22)], WHITE)
    return c


def shuffle():
    c = Canvas()
    button_base(c, (160, 110, 220))
    for y0, y1 in ((22, 42), (42, 22)):
        c.line(14, y0, 42, y1, 6, WHITE)
        c.polygon([(40, y1 - 8), (52, y1), (40, y1 + 8)], WHITE)
    return c


def reserve():
    c = Canvas()
    button_base(c, (90, 190, 120))
    c.rect(14, 36, 50, 48, (250, 240, 220), 3)
    c.rect(22, 16, 42, 36, WHITE, 4)
    c.circle(32, 26, 6, (220, 50, 40))
    return c


def button():
    c = Canvas(96, 40)
    c.rect(0, 2, 96, 40, (170, 90, 30), 12)
    c.rect(0, 0, 96, 36, (245, 150, 50), 12)
    c.rect(8, 4, 88, 14, (250, 190, 110), 5)
    return c


def panel():
    c = Canvas(96, 96)
    c.rect(0, 0, 96, 96, (140, 90, 50), 14)
    c.rect(4, 4, 92, 92, (252, 240, 215), 11)
    return c


def background():
    """Kitchen wall tiles: light and pale squares with grout between them."""
    c = Canvas()
    c.rect(0, 0, 64, 64, (200, 190, 175))
    for row in range(2):
        for col in range(2):
            shade = (245, 238, 225) if (row + col) % 2 == 0 else (225, 236, 240)
            c.rect(col * 32 + 1, row * 32 + 1, col * 32 + 31, row * 32 + 31, shade)
    return c


def logo():
    """A pan on a flame: the game's sign."""
    c = Canvas(128, 64)
    for dx, h in ((-14, 14), (0, 20), (14, 14)):
        c.polygon([(52 + dx - 7, 60), (52 + dx + 7, 60), (52 + dx, 60 - h)], (245, 130, 30))
        c.polygon([(52 + dx - 3, 60), (52 + dx + 3, 60), (52 + dx, 60 - h / 2)], (255, 220, 80))
    c.rect(82, 22, 124, 30, (90, 60, 40), 4)
    c.ellipse(52, 28, 34, 14, (60, 60, 70))
    c.ellipse(52, 25, 28, 9, (100, 100, 115))
    egg(c, 52, 25, 11)
    return c


SPRITES = {"plate": plate, "powerups/Undo": undo, "powerups/Shuffle": shuffle,
           "powerups/Reserve": reserve, "screens/Button": button, "screens/Panel": panel,
           "screens/Background": background, "screens/Logo": logo}
SPRITES.update({"ingredients/%d" % code: (lambda code=code: ingredient(code))
                for code in INGREDIENTS})
SPRITES.update({"menu/%d" % dish: (lambda parts=parts: menu(parts)) for dish, parts in DISHES.items()})
SPRITES.update({"cats/%d" % n: (lambda fur=fur: cat(fur)) for n, fur in CATS.items()})
SPRITES.update({"emoji/" + mood: (lambda skin=skin, mood=mood: face(skin, mood))
                for mood, skin in (("Neutral", (250, 220, 90)), ("Happy", (150, 225, 100)),
                                   ("Angry", (235, 90, 70)))})

root = pathlib.Path(__file__).resolve().parent.parent / "content" / "base" / "sprites"
for name, draw in SPRITES.items():
    path = root / (name + ".png")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(draw().png())
