#!/usr/bin/python3
"""The program's icon in the hicolor sizes: two equal tiles of the first theme joined by a path,
on a rounded board. Output: Resources/icons/kovalo-<N>.png (also the window's icon).
Needs python3-pil; the output is the same on every run."""
import os
from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TILE = os.path.join(ROOT, "Resources", "1", "a10@2x.png")
OUT = os.path.join(ROOT, "Resources", "icons")
SIZES = [16, 24, 32, 48, 64, 128, 256, 512]


def master(size=512):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    r = size // 8
    d.rounded_rectangle((0, 0, size - 1, size - 1), radius=r, fill=(38, 92, 140, 255))
    d.rounded_rectangle((size // 32, size // 32, size - 1 - size // 32, size - 1 - size // 32),
                        radius=r - size // 32, outline=(120, 190, 235, 255), width=size // 40)
    tile = Image.open(TILE).convert("RGBA").resize((size * 3 // 8, size * 3 // 8), Image.LANCZOS)
    t = tile.size[0]
    a = (size // 10, size - size // 10 - t)  # lower left
    b = (size - size // 10 - t, size // 10)  # upper right
    # The path: up from the first tile, right, down into the second (two turns).
    w = size // 20
    yline = size // 2 - w // 2
    ax, bx = a[0] + t // 2, b[0] + t // 2
    colour = (255, 214, 64, 255)
    d.line([(ax, a[1]), (ax, yline), (bx, yline), (bx, b[1] + t)], fill=colour, width=w, joint="curve")
    img.alpha_composite(tile, a)
    img.alpha_composite(tile, b)
    return img


def main():
    os.makedirs(OUT, exist_ok=True)
    big = master()
    for s in SIZES:
        big.resize((s, s), Image.LANCZOS).save(os.path.join(OUT, f"kovalo-{s}.png"), optimize=True)


if __name__ == "__main__":
    main()
