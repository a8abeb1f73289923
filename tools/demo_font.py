#!/usr/bin/python3
"""Builds the small bitmap font used by the headless demo and the UI tests.

Writes Resources/demo/fonts/demo.fnt (BMFont text format) and its page demo_0.png: white glyphs
on a transparent page, so a label can tint them. Covers printable ASCII and the Vietnamese
lower-case letters with their tone marks (enough for "Bảng xếp hạng").
Run with Debian's /usr/bin/python3, which has Pillow.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SIZE = 28
PAGE_W, PAGE_H = 512, 256
VIETNAMESE = ("àáảãạâầấẩẫậăằắẳẵặđèéẻẽẹêềếểễệìíỉĩịòóỏõọôồốổỗộơờớởỡợùúủũụưừứửữựỳýỷỹỵ"
              "ẢẾẠĐ")


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    out_dir = os.path.join(root, "Resources", "demo", "fonts")
    os.makedirs(out_dir, exist_ok=True)
    font = ImageFont.truetype(FONT, SIZE)
    ascent, descent = font.getmetrics()
    chars = [chr(c) for c in range(32, 127)] + list(VIETNAMESE)

    page = Image.new("RGBA", (PAGE_W, PAGE_H), (0, 0, 0, 0))
    draw = ImageDraw.Draw(page)
    x, y, row_h = 1, 1, 0
    lines = []
    for ch in chars:
        left, top, right, bottom = font.getbbox(ch)
        w, h = max(0, right - left), max(0, bottom - top)
        if not (w and h):
            w = h = 0
        advance = int(round(font.getlength(ch)))
        if x + w + 1 > PAGE_W:
            x, y, row_h = 1, y + row_h + 2, 0
        if y + h + 1 > PAGE_H:
            sys.exit("page too small")
        if w and h:
            draw.text((x - left, y - top), ch, font=font, fill=(255, 255, 255, 255))
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15"
                     % (ord(ch), x if w else 0, y if h else 0, w, h, left, top, advance))
        x += w + 2
        row_h = max(row_h, h)

    page.save(os.path.join(out_dir, "demo_0.png"))
    kerning = []
    for a, b in (("A", "V"), ("V", "A"), ("T", "o")):
        k = int(round(font.getlength(a + b) - font.getlength(a) - font.getlength(b)))
        if k:
            kerning.append("kerning first=%d second=%d amount=%d" % (ord(a), ord(b), k))
    with open(os.path.join(out_dir, "demo.fnt"), "w", encoding="utf-8") as f:
        f.write('info face="DejaVu Sans" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 '
                'smooth=1 aa=1 padding=0,0,0,0 spacing=2,2\n' % SIZE)
        f.write("common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n"
                % (ascent + descent, ascent, PAGE_W, PAGE_H))
        f.write('page id=0 file="demo_0.png"\n')
        f.write("chars count=%d\n" % len(lines))
        f.write("\n".join(lines) + "\n")
        f.write("kernings count=%d\n" % len(kerning))
        if kerning:
            f.write("\n".join(kerning) + "\n")


if __name__ == "__main__":
    main()
