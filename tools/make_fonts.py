#!/usr/bin/python3
"""Bitmap fonts in the AngelCode BMFont text format, with one page picture each, drawn from
Debian's DejaVu fonts with Pillow:

  fonts/pony.fnt   display font for numbers and labels: white glyphs with a dark outline, so
                   that a label colour tints the face and the outline stays readable
  fonts/title.fnt  titles: golden face, brown outline and a drop shadow
  fonts/body.fnt   running text: white with a thin outline

Each also as a double-size face, fonts/<name>@2x.fnt with its page <name>_2x.png, drawn at twice
the size for windows of 1.5 times the design size and more. Its advances, line height and
baseline are exactly twice those of the plain face, so a label measures the same with either.

Every font covers printable ASCII, Latin-1, the Vietnamese letters (Ă Đ Ĩ Ũ Ơ Ư and the block
U+1EA0..U+1EF9) and common typographic punctuation. Also copies Liberation Sans Regular to
fonts/arial.ttf (the same metrics) for the text field, and renders docs/art/fonts.png from the
generated .fnt files themselves."""
import os
import shutil
import sys
import unicodedata

from PIL import Image, ImageDraw, ImageFilter, ImageFont

import artlib

VIETNAMESE_LATIN = "ÀÁÂÃÈÉÊÌÍÒÓÔÕÙÚÝàáâãèéêìíòóôõùúýĂăĐđĨĩŨũƠơƯư"
EXTRA = "–—‘’“”•…€×"


def charset():
    cps = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | set(range(0x1EA0, 0x1EFA))
    cps |= {ord(c) for c in VIETNAMESE_LATIN + EXTRA}
    return sorted(cps)


# name: (source font, pixel size, outline width, face style, page width)
FONTS = {
    "pony": (artlib.DEJAVU_BOLD, 32, 2, "white", 512),
    "title": (artlib.DEJAVU_BOLD, 48, 3, "gold", 1024),
    "body": (artlib.DEJAVU, 24, 1, "white", 512),
}

OUTLINE = {"white": (40, 28, 20, 255), "gold": (96, 46, 8, 255)}


def render_glyph(font, ch, stroke, style, scale=1):
    """The glyph on its own transparent picture, and its box relative to the pen position on
    the baseline (x0, y0 may be negative). A shadow, when drawn, is one part of the box."""
    x0, y0, x1, y1 = font.getbbox(ch, anchor="ls", stroke_width=stroke)
    shadow = 3 * scale if style == "gold" else 0
    w, h = x1 - x0 + shadow, y1 - y0 + shadow
    if w <= 0 or h <= 0 or ch.isspace():
        return None, (0, 0, 0, 0)
    origin = (-x0, -y0)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    if shadow:
        sm = Image.new("L", (w, h), 0)
        ImageDraw.Draw(sm).text((origin[0] + shadow, origin[1] + shadow), ch, font=font, anchor="ls",
                                fill=255, stroke_width=stroke, stroke_fill=255)
        sm = sm.filter(ImageFilter.GaussianBlur(scale))
        img.paste(Image.new("RGBA", (w, h), (0, 0, 0, 150)), (0, 0), sm)
    outline = Image.new("L", (w, h), 0)
    ImageDraw.Draw(outline).text(origin, ch, font=font, anchor="ls", fill=255, stroke_width=stroke,
                                 stroke_fill=255)
    img.paste(Image.new("RGBA", (w, h), OUTLINE[style]), (0, 0), outline)
    face = Image.new("L", (w, h), 0)
    ImageDraw.Draw(face).text(origin, ch, font=font, anchor="ls", fill=255)
    if style == "gold":
        asc, desc = font.getmetrics()
        fill = Image.new("RGBA", (w, h))
        px = fill.load()
        for y in range(h):
            # gradient over the letter height, measured from the baseline
            t = min(1.0, max(0.0, (y + y0 + asc) / float(asc + desc * 0.3)))
            c = artlib.lerp((255, 247, 178), (246, 160, 20), t) + (255,)
            for x in range(w):
                px[x, y] = c
        img.paste(fill, (0, 0), face)
    else:
        img.paste(Image.new("RGBA", (w, h), (255, 255, 255, 255)), (0, 0), face)
    return img, (x0, y0, x1 + shadow, y1 + shadow)


def build(name, path, size, stroke, style, page_w, scale=1):
    # The plain face gives the metrics; a double-size face doubles them and draws bigger glyphs.
    plain = ImageFont.truetype(path, size)
    font = ImageFont.truetype(path, size * scale)
    asc, desc = plain.getmetrics()
    base = (asc + stroke) * scale
    line_height = (asc + desc + 2 * stroke) * scale
    glyphs = []
    for cp in charset():
        ch = chr(cp)
        img, box = render_glyph(font, ch, stroke * scale, style, scale)
        advance = (int(round(plain.getlength(ch))) + stroke) * scale
        glyphs.append((cp, img, box, advance))
    page_w *= scale
    out = name if scale == 1 else name + "@2x"
    page_name = name if scale == 1 else name + "_2x"
    # shelf packing, tallest first, one pixel of spacing plus padding against bleeding
    order = sorted((g for g in glyphs if g[1] is not None), key=lambda g: (-g[1].size[1], g[0]))
    pad = 2
    x = y = pad
    shelf = 0
    place = {}
    for cp, img, _, _ in order:
        w, h = img.size
        if x + w + pad > page_w:
            x = pad
            y += shelf + pad
            shelf = 0
        place[cp] = (x, y)
        x += w + pad
        shelf = max(shelf, h)
    used = y + shelf + pad
    page_h = 64
    while page_h < used:
        page_h *= 2
    page = Image.new("RGBA", (page_w, page_h), (0, 0, 0, 0))
    for cp, img, _, _ in order:
        page.paste(img, place[cp])
    artlib.save_png(page, artlib.res("fonts", page_name + ".png"))
    face = plain.getname()
    lines = [
        'info face="%s" size=%d bold=%d italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        'padding=0,0,0,0 spacing=%d,%d outline=%d' % (" ".join(face), size * scale, 1 if "Bold" in face[1] else 0,
                                                      pad, pad, stroke * scale),
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 redChnl=0 "
        "greenChnl=0 blueChnl=0" % (line_height, base, page_w, page_h),
        'page id=0 file="%s.png"' % page_name,
        "chars count=%d" % len(glyphs),
    ]
    for cp, img, (x0, y0, _, _), advance in glyphs:
        if img is None:
            lines.append("char id=%d x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15"
                         % (cp, advance))
            continue
        px, py = place[cp]
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15"
                     % (cp, px, py, img.size[0], img.size[1], x0, base + y0, advance))
    with open(artlib.res("fonts", out + ".fnt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return len(glyphs), page_w, page_h


def read_fnt(path):
    """A small reader of the text format, used to draw the sample from the files themselves."""
    chars, common = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            tag, _, rest = line.strip().partition(" ")
            fields = {}
            for part in rest.split():
                k, _, v = part.partition("=")
                fields[k] = v.strip('"')
            if tag == "common":
                common = {k: int(v) for k, v in fields.items()}
            elif tag == "page":
                page = Image.open(os.path.join(os.path.dirname(path), fields["file"])).convert("RGBA")
            elif tag == "char":
                chars[int(fields["id"])] = {k: int(v) for k, v in fields.items()}
    return common, chars, page


def draw_text(target, pos, text, fnt, scale=1.0, tint=None):
    common, chars, page = fnt
    x, y = pos
    for ch in unicodedata.normalize("NFC", text):
        c = chars.get(ord(ch))
        if c is None:
            raise SystemExit("missing glyph U+%04X" % ord(ch))
        if c["width"] > 0:
            g = page.crop((c["x"], c["y"], c["x"] + c["width"], c["y"] + c["height"]))
            if tint:
                r, gg, b, a = g.split()
                g = Image.merge("RGBA", [ch_.point(lambda v, t=t: v * t // 255) for ch_, t in zip((r, gg, b), tint)] + [a])
            if scale != 1.0:
                g = g.resize((max(1, round(g.size[0] * scale)), max(1, round(g.size[1] * scale))), Image.LANCZOS)
            target.alpha_composite(g, (int(x + c["xoffset"] * scale), int(y + c["yoffset"] * scale)))
        x += c["xadvance"] * scale
    return x


def sample():
    sheet = artlib.vertical_gradient((900, 430), (44, 108, 140), (18, 46, 70))
    fonts = {n: read_fnt(artlib.res("fonts", n + ".fnt")) for n in FONTS}
    text = "Chơi tiếp – Bảng xếp hạng"
    draw_text(sheet, (30, 20), text, fonts["title"])
    draw_text(sheet, (30, 100), text, fonts["pony"])
    draw_text(sheet, (30, 150), "Level 12   Score 4,590   ×3   00:59", fonts["pony"])
    draw_text(sheet, (30, 200), "1.  Người chơi   12340", fonts["pony"], 0.6, (120, 255, 120))
    draw_text(sheet, (360, 200), "2.  Player two   9870", fonts["pony"], 0.6)
    draw_text(sheet, (30, 250), text, fonts["body"])
    draw_text(sheet, (30, 290), "Nối hai ô giống nhau bằng đường gấp khúc không quá ba đoạn.", fonts["body"])
    draw_text(sheet, (30, 330), "Join two equal tiles with a path of at most three segments.", fonts["body"])
    draw_text(sheet, (30, 370), "ẮẰẲẴẶ ẤẦẨẪẬ ỐỒỔỖỘ ỚỜỞỠỢ ỨỪỬỮỰ Đđ ỹỷỵ", fonts["body"])
    artlib.save_png(sheet.convert("RGB"), artlib.doc("fonts.png"))


def main():
    for name, (path, size, stroke, style, page_w) in FONTS.items():
        for scale in (1, 2):
            n, w, h = build(name, path, size, stroke, style, page_w, scale)
            print("fonts/%s%s.fnt: %d characters on a %d x %d page" % (name, "@2x" if scale == 2 else "", n, w, h))
    shutil.copyfile(artlib.LIBERATION, artlib.res("fonts", "arial.ttf"))
    sample()
    return 0


if __name__ == "__main__":
    sys.exit(main())
