#!/usr/bin/env python3
"""Writes the pictures of a level's slide into Resources/:

    slide_arrow.png   an orange arrow pointing right with a dark rim (the scenes turn it)
    slide_stay.png    an orange disc with a dark rim (the tiles stay where they are)

    python3 tools/make_arrows.py     # standard library only; same bytes every run

Each is drawn 4 x 4 times finer and averaged, so that its edges are smooth."""
import os
import struct
import zlib

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources")
SIZE = 96
SS = 4
RIM = (70, 36, 8)
FILL = (250, 176, 30)
RIM_WIDTH = 5


def inside_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def arrow():
    """The outline of the arrow, in pixels of a SIZE picture."""
    return [(12, 38), (50, 38), (50, 16), (86, 48), (50, 80), (50, 58), (12, 58)]


def distance_to_edges(x, y, points):
    best = 1e9
    for i in range(len(points)):
        (ax, ay), (bx, by) = points[i - 1], points[i]
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        best = min(best, ((x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2) ** 0.5)
    return best


def render(cover):
    """RGBA rows: `cover(x, y)` says, for a point, 2 for the fill, 1 for the rim, 0 for nothing."""
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            fill = rim = 0
            for sy in range(SS):
                for sx in range(SS):
                    k = cover(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    fill += k == 2
                    rim += k == 1
            n = SS * SS
            a = (fill + rim) / n
            if a == 0:
                row += bytes(4)
                continue
            t = fill / (fill + rim)
            colour = [round(RIM[i] + (FILL[i] - RIM[i]) * t) for i in range(3)]
            row += bytes(colour + [round(a * 255)])
        rows.append(bytes(row))
    return rows


def png(path, rows):
    raw = b"".join(b"\0" + r for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    print("wrote", os.path.relpath(path, RES))


def main():
    shape = arrow()

    def cover(x, y):
        if inside_polygon(x, y, shape):
            return 2 if distance_to_edges(x, y, shape) > RIM_WIDTH else 1
        return 0
    png(os.path.join(RES, "slide_arrow.png"), render(cover))
    c = SIZE / 2

    def disc(x, y):
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
        return 2 if d <= 24 - RIM_WIDTH else 1 if d <= 24 else 0
    png(os.path.join(RES, "slide_stay.png"), render(disc))


if __name__ == "__main__":
    main()
