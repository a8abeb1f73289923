"""What the layout generators share: the resources folder, the bitmap fonts the layouts name,
and the width a text takes in one of them (the font's own advances), so that every generator
measures captions the same way."""
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "Resources")

PONY = "fonts/pony.fnt"   # captions, numbers, HUD
BODY = "fonts/body.fnt"   # body text
TITLE = "fonts/title.fnt"
BROWN = [90, 50, 20]      # text on ivory and light panels


def read_font(path):
    """The advance of every glyph by code point, and the line height."""
    advances, line_height = {}, 0
    with open(os.path.join(RES, path), encoding="utf-8") as f:
        for line in f:
            if line.startswith("common "):
                line_height = int(re.search(r"lineHeight=(\d+)", line).group(1))
            elif line.startswith("char "):
                cid = int(re.search(r"\bid=(\d+)", line).group(1))
                advances[cid] = int(re.search(r"xadvance=(-?\d+)", line).group(1))
    return advances, line_height


FONTS = {p: read_font(p) for p in (PONY, BODY, TITLE)}


def text_size(font, text, missing_code=32, missing_width=0):
    """Width of the longest line and height of all lines of `text` in `font`; a glyph the font
    lacks counts as the glyph `missing_code` (else `missing_width`)."""
    advances, line_height = FONTS[font]
    lines = text.split("\n")
    fallback = advances.get(missing_code, missing_width)
    width = max(sum(advances.get(ord(ch), fallback) for ch in line) for line in lines)
    return width, line_height * len(lines)
