#!/usr/bin/env python3
"""Writes a level file from its text picture.

    tools/make-level.py [PICTURE ...] [--out FILE] [--preview FILE.png]

Each PICTURE (levels/NAME.txt) is written as a level file beside it
(levels/NAME.dat), or to --out when one picture is given. Without a PICTURE
the shipped level is written: levels/fortress.txt to dat/map/lev1.dat. The
file it writes is the product: 60 lines of 80 comma-separated numbers, LF
line ends, no trailing commas. --preview also writes the level as a PNG at 8
pixels per cell, for a quick look. Exit 1 when a picture cannot be read or
breaks a rule below; nothing is written for it then.

A picture file is UTF-8 text; '#' starts a comment line. Before the picture,
one setting a line:

    border COLOUR            the one-cell border round the level
    tunnel rows A-B          gaps in the left and right border, rows A..B
    tunnel columns A-B       gaps in the top and bottom border, columns A..B
    wall LETTER KIND FACE EDGE
                             what a letter of the picture is: KIND is
                             bricks (courses of bricks 5 cells long and 2
                             high, EDGE the mortar), block (a raised block,
                             its edges towards the floor in EDGE), rock
                             (FACE flecked with EDGE) or solid (FACE alone)
    picture                  the picture follows, to the end of the file

The picture covers the cells inside the border: 29 lines of 39 characters
(each character a block of 2 x 2 cells) or 58 lines of 78 (one character a
cell). A dot is floor; every other character is a wall declared above.
COLOUR, FACE and EDGE are palette names (green, cyan, red, magenta, brown,
grey, dark-grey, light-blue, light-green, light-cyan, light-red,
light-magenta, yellow, white) or their numbers 2..15.

Rules every level keeps, so that it plays well:
  - the car starts on floor at columns 1..5, rows 1..5;
  - the score is drawn at columns 60..79, rows 5..9: that area stays floor
    (dark blue) so that the yellow digits read;
  - canvas cells (0..37, 0) are hidden under the status line: the top row
    stays plain border there;
  - every gap in the border has a gap of the same rows (or columns) on the
    opposite side, with floor behind both, so that a car leaving through one
    comes back through the other into open floor; a gap is at least 5 cells
    wide, or the car (5 x 5) cannot pass;
  - roads and bays are at least 6 cells wide, since the car is 5 x 5 and
    needs five floor cells in a row to move (drawn, not checked).
"""

import argparse
import os
import struct
import sys
import zlib

W, H = 80, 60
FLOOR = 1
CAR = 5

COLOURS = {
    "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6, "grey": 7,
    "dark-grey": 8, "light-blue": 9, "light-green": 10, "light-cyan": 11,
    "light-red": 12, "light-magenta": 13, "yellow": 14, "white": 15,
}
KINDS = ("bricks", "block", "rock", "solid")

PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]


class PictureError(Exception):
    """A fault in a picture file, at a line of it (0: the file as a whole)."""

    def __init__(self, line, message):
        super().__init__(message)
        self.line = line


def colour(word, line):
    if word in COLOURS:
        return COLOURS[word]
    if word.isdigit() and 2 <= int(word) <= 15:
        return int(word)
    raise PictureError(line, f"'{word}' is no wall colour (a palette name or 2..15)")


def span(word, limit, line):
    """A-B as a pair of ints inside 1..limit-2, A <= B."""
    parts = word.split("-")
    if len(parts) != 2 or not all(p.isdigit() for p in parts):
        raise PictureError(line, f"'{word}' is no range: write A-B, as 25-32")
    a, b = int(parts[0]), int(parts[1])
    if not 1 <= a <= b <= limit - 2:
        raise PictureError(line, f"'{word}' must lie in 1-{limit - 2}, the first no larger")
    return a, b


def read_picture(text):
    """The settings and the picture's lines, from the picture file's text."""
    level = {"border": None, "rows": [], "columns": [], "walls": {}, "art": None}
    lines = text.split("\n")
    for number, raw in enumerate(lines, start=1):
        line = raw.rstrip("\r")
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        key, args = words[0], words[1:]
        if key == "picture":
            if args:
                raise PictureError(number, "'picture' stands alone; the picture starts on the next line")
            art = [l.rstrip("\r") for l in lines[number:]]
            while art and art[-1].strip() == "":
                art.pop()
            level["art"] = (number + 1, art)
            break
        if key == "border":
            if len(args) != 1:
                raise PictureError(number, "write 'border COLOUR'")
            level["border"] = colour(args[0], number)
        elif key == "tunnel":
            if len(args) != 2 or args[0] not in ("rows", "columns"):
                raise PictureError(number, "write 'tunnel rows A-B' or 'tunnel columns A-B'")
            limit = H if args[0] == "rows" else W
            level[args[0]].append(span(args[1], limit, number))
        elif key == "wall":
            if len(args) != 4:
                raise PictureError(number, "write 'wall LETTER KIND FACE EDGE'")
            letter, kind = args[0], args[1]
            if len(letter) != 1 or letter == "." or letter == "#":
                raise PictureError(number, f"'{letter}' is no wall letter (one character, not '.' or '#')")
            if kind not in KINDS:
                raise PictureError(number, f"'{kind}' is no kind of wall ({', '.join(KINDS)})")
            if letter in level["walls"]:
                raise PictureError(number, f"'{letter}' is declared twice")
            level["walls"][letter] = (kind, colour(args[2], number), colour(args[3], number))
        else:
            raise PictureError(number, f"unknown setting '{key}' (border, tunnel, wall, picture)")
    if level["border"] is None:
        raise PictureError(0, "no 'border COLOUR' line")
    if level["art"] is None:
        raise PictureError(0, "no 'picture' line")
    return level


def speckled(x, y):
    """A fixed scatter of about one cell in five, the same on every machine."""
    h = (x * 73856093) ^ (y * 19349663)
    h = (h ^ (h >> 13)) * 1274126177
    return (h >> 7) % 5 == 0


def plan(level):
    """The level's grid of cells from its settings and picture."""
    first, art = level["art"]
    if len(art) == (H - 2) // 2:
        scale = 2
    elif len(art) == H - 2:
        scale = 1
    else:
        raise PictureError(first, f"the picture has {len(art)} line(s): it needs 29 (of 39 "
                                  f"characters, 2 x 2 cells each) or 58 (of 78, a cell each)")
    width = (W - 2) // scale
    letters = [["."] * W for _ in range(H)]
    for cy, row in enumerate(art):
        if len(row) != width:
            raise PictureError(first + cy, f"this line has {len(row)} characters, not {width}")
        for cx, ch in enumerate(row):
            if ch != "." and ch not in level["walls"]:
                raise PictureError(first + cy, f"column {cx + 1}: '{ch}' is not declared by a 'wall' line")
            for dy in range(scale):
                for dx in range(scale):
                    letters[1 + scale * cy + dy][1 + scale * cx + dx] = ch

    def is_floor(x, y):
        return not (0 < x < W - 1 and 0 < y < H - 1) or letters[y][x] == "."

    grid = [[FLOOR] * W for _ in range(H)]
    for y in range(1, H - 1):
        for x in range(1, W - 1):
            ch = letters[y][x]
            if ch == ".":
                continue
            kind, face, edge = level["walls"][ch]
            value = face
            if kind == "block":
                # a raised block: its edges towards the floor catch the light
                if any(is_floor(x + dx, y + dy) for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))):
                    value = edge
            elif kind == "bricks":
                # courses of bricks 5 cells long and 2 high, with mortar between,
                # every other course offset by three
                course = (y - 1) // 3
                if (y - 1) % 3 == 2 or (x + 3 * (course % 2)) % 6 == 0:
                    value = edge
            elif kind == "rock" and speckled(x, y):
                value = edge
            grid[y][x] = value

    border = level["border"]
    for x in range(W):
        grid[0][x] = grid[H - 1][x] = border
    for y in range(H):
        grid[y][0] = grid[y][W - 1] = border
    for a, b in level["rows"]:
        for y in range(a, b + 1):
            grid[y][0] = grid[y][W - 1] = FLOOR
    for a, b in level["columns"]:
        for x in range(a, b + 1):
            grid[0][x] = grid[H - 1][x] = FLOOR
    return grid


def check(grid):
    problems = []

    def all_floor(x0, y0, x1, y1, what):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if grid[y][x] != FLOOR:
                    problems.append(f"{what}: cell ({x}, {y}) is not floor")
                    return

    all_floor(1, 1, 5, 5, "car start")
    all_floor(60, 5, 78, 9, "score area")
    for x in range(0, 38):
        if grid[0][x] == FLOOR:
            problems.append(f"top row under the status line: ({x}, 0) is open")
    # Tunnel pairs: an open border cell must face an open cell on the other
    # side, with room for the car behind both.
    for y in range(H):
        if (grid[y][0] == FLOOR) != (grid[y][W - 1] == FLOOR):
            problems.append(f"row {y}: the side gaps do not match")
    for x in range(W):
        if (grid[0][x] == FLOOR) != (grid[H - 1][x] == FLOOR):
            problems.append(f"column {x}: the top and bottom gaps do not match")
    for y in range(1, H - 1):
        if grid[y][0] == FLOOR:
            all_floor(1, y, 4, y, f"behind the left gap at row {y}")
            all_floor(W - 5, y, W - 2, y, f"behind the right gap at row {y}")
    for x in range(1, W - 1):
        if grid[0][x] == FLOOR:
            all_floor(x, 1, x, 4, f"behind the top gap at column {x}")
            all_floor(x, H - 5, x, H - 2, f"behind the bottom gap at column {x}")
    # A gap narrower than the car is a notch the car never passes.
    for name, cells in (("left gap at rows", [grid[y][0] for y in range(H)]),
                        ("top gap at columns", [grid[0][x] for x in range(W)])):
        start = None
        for i, value in enumerate(cells + [0]):
            if value == FLOOR and start is None:
                start = i
            elif value != FLOOR and start is not None:
                if i - start < CAR:
                    problems.append(f"the {name} {start}-{i - 1} is narrower than the car ({CAR})")
                start = None
    for y in range(H):
        for x in range(W):
            if not 1 <= grid[y][x] <= 15:
                problems.append(f"cell ({x}, {y}) holds {grid[y][x]}")
    return problems


def level_text(grid):
    return "".join(",".join(str(v) for v in row) + "\n" for row in grid)


def write_file(path, data):
    """Writes data whole or not at all: a temporary file renamed over path."""
    folder = os.path.dirname(os.path.abspath(path))
    temporary = os.path.join(folder, f".{os.path.basename(path)}.{os.getpid()}.tmp")
    try:
        with open(temporary, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
    except OSError:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def preview_png(grid, scale=8):
    raw = bytearray()
    for y in range(H):
        line = bytearray([0])
        for x in range(W):
            line += bytes([grid[y][x]]) * scale
        raw += bytes(line) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W * scale, H * scale, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    return png


def make(picture, out, preview):
    """Writes one level; returns the sentences that say why it was not."""
    try:
        with open(picture, "rb") as f:
            text = f.read().decode("utf-8")
    except OSError as e:
        return [f"{picture}: cannot read the picture: {e.strerror}"]
    except UnicodeDecodeError as e:
        return [f"{picture}: the picture is not UTF-8 text (byte {e.start})"]
    try:
        grid = plan(read_picture(text))
    except PictureError as e:
        where = f"{picture}:{e.line}" if e.line else picture
        return [f"{where}: {e}"]
    problems = check(grid)
    if problems:
        return [f"{picture}: {p}" for p in problems]
    for path, data in ((out, level_text(grid).encode("ascii")),
                       (preview, preview_png(grid) if preview else None)):
        if path:
            try:
                write_file(path, data)
            except OSError as e:
                return [f"{path}: cannot write: {e.strerror}"]
    return []


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    parser = argparse.ArgumentParser(description="Write level files from their text pictures.")
    parser.add_argument("pictures", nargs="*", metavar="PICTURE",
                        help="a picture file (default: the shipped level's)")
    parser.add_argument("--out", help="the level file to write (one PICTURE only)")
    parser.add_argument("--preview", help="also write the level as a PNG (one PICTURE only)")
    args = parser.parse_args()

    pictures = args.pictures
    if not pictures:
        pictures = [os.path.join(root, "levels", "fortress.txt")]
        if args.out is None:
            args.out = os.path.join(root, "dat", "map", "lev1.dat")
    if len(pictures) > 1 and (args.out or args.preview):
        parser.error("--out and --preview name one file: give one PICTURE with them")

    failed = False
    for picture in pictures:
        out = args.out or os.path.splitext(picture)[0] + ".dat"
        if os.path.abspath(out) == os.path.abspath(picture):
            print(f"make-level: {picture}: the level would overwrite its picture: name it .txt",
                  file=sys.stderr)
            failed = True
            continue
        for sentence in make(picture, out, args.preview):
            print(f"make-level: {sentence}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
