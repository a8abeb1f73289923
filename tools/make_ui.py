#!/usr/bin/python3
"""Loose pictures of the game in one style: glossy rounded buttons with a dark outline and a
soft shadow, cream panels with a brown frame, blue backgrounds, emoji icons from Noto Color
Emoji, and lettering in DejaVu Sans Bold. Every shape is drawn at 3x and scaled down so that
edges are smooth. See docs/art/README.md for the list and the sizes."""
import math
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

import artlib

SS = 3  # supersampling

PALETTE = {
    "blue": ((120, 200, 255), (30, 110, 215), (14, 52, 110)),
    "yellow": ((255, 236, 120), (246, 168, 18), (120, 70, 0)),
    "green": ((170, 240, 110), (52, 170, 40), (18, 80, 16)),
    "red": ((255, 150, 130), (214, 52, 40), (100, 18, 12)),
    "purple": ((214, 170, 255), (130, 70, 210), (58, 24, 104)),
    "grey": ((220, 224, 228), (140, 146, 152), (60, 64, 70)),
}
CREAM = ((255, 250, 232), (246, 230, 190))
BROWN = (112, 70, 30)
EMOJI = ImageFont.truetype(artlib.EMOJI_FONT, artlib.EMOJI_SIZE)


def coloured(mask, colour):
    """A picture of one colour whose alpha is the mask: blurring the mask instead of a
    picture with transparent black around it keeps the edges from going grey."""
    img = Image.new("RGBA", mask.size, colour + (255,))
    img.putalpha(mask)
    return img


def font(size, bold=True):
    return ImageFont.truetype(artlib.DEJAVU_BOLD if bold else artlib.DEJAVU, size)


def down(img, size):
    return img.resize(size, Image.LANCZOS)


def gradient_fill(img, box, radius, top, bottom):
    x0, y0, x1, y1 = [int(v) for v in box]
    grad = artlib.vertical_gradient((x1 - x0, y1 - y0), top, bottom)
    mask = Image.new("L", grad.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, grad.size[0] - 1, grad.size[1] - 1), radius=radius, fill=255)
    img.paste(grad, (x0, y0), mask)


def shadow_layer(size, box, radius, blur, alpha=110):
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    ImageDraw.Draw(layer).rounded_rectangle(box, radius=radius, fill=(0, 0, 0, alpha))
    return layer.filter(ImageFilter.GaussianBlur(blur))


def glossy(size, colour, pressed=False, radius=None):
    """A button body: shadow, outline, gradient face and a gloss on the upper half. The pressed
    state is darker, sits lower and has almost no shadow."""
    w, h = size
    W, H = w * SS, h * SS
    r = (radius if radius is not None else min(w, h) // 2 - 2) * SS
    light, mid, dark = PALETTE[colour]
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    drop = 1 * SS if pressed else 4 * SS
    top = 3 * SS if pressed else 0
    body = (2 * SS, 2 * SS + top, W - 2 * SS, H - 2 * SS - 4 * SS + top)
    img.alpha_composite(shadow_layer((W, H), (body[0], body[1] + drop, body[2], body[3] + drop), r, 2 * SS))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(body, radius=r, fill=dark + (255,))
    inner = (body[0] + 2 * SS, body[1] + 2 * SS, body[2] - 2 * SS, body[3] - 2 * SS)
    if pressed:
        light = artlib.lerp(light, mid, 0.5)
        mid = artlib.lerp(mid, dark, 0.3)
    gradient_fill(img, inner, r - 2 * SS, light, mid)
    # gloss: a translucent white band over the upper half
    gloss = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    gh = (inner[3] - inner[1]) * 0.45
    ImageDraw.Draw(gloss).rounded_rectangle((inner[0] + 4 * SS, inner[1] + 2 * SS, inner[2] - 4 * SS, inner[1] + gh),
                                            radius=max(1, r - 5 * SS), fill=(255, 255, 255, 70 if pressed else 95))
    img.alpha_composite(gloss)
    return img, inner


def label(img, box, text, size, fill=(255, 255, 255), outline=(0, 0, 0, 150), stroke=None):
    d = ImageDraw.Draw(img)
    f = font(size * SS)
    cx = (box[0] + box[2]) / 2
    cy = (box[1] + box[3]) / 2
    d.text((cx, cy), text, font=f, anchor="mm", fill=fill, stroke_width=stroke if stroke is not None else 2 * SS,
           stroke_fill=outline)


def emoji(ch, px):
    canvas = Image.new("RGBA", (220, 220), (0, 0, 0, 0))
    ImageDraw.Draw(canvas).text((20, 20), ch, font=EMOJI, embedded_color=True)
    pic = canvas.crop(canvas.getchannel("A").getbbox())
    k = px / max(pic.size)
    return pic.resize((max(1, round(pic.size[0] * k)), max(1, round(pic.size[1] * k))), Image.LANCZOS)


def paste_centre(img, pic, box, dy=0):
    cx = int((box[0] + box[2]) / 2 - pic.size[0] / 2)
    cy = int((box[1] + box[3]) / 2 - pic.size[1] / 2 + dy)
    img.alpha_composite(pic, (cx, cy))


def save(img, name, size=None):
    if size is not None:
        img = down(img, size)
    artlib.save_png(img, artlib.res(name))


# --- shapes drawn in white on round buttons ---------------------------------------------

def white_shape(img, box, kind):
    d = ImageDraw.Draw(img)
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    s = (x1 - x0) / 2
    white = (255, 255, 255, 255)
    out = (0, 0, 0, 110)
    def poly(points, width=0):
        d.polygon([(cx + px * s, cy + py * s) for px, py in points], fill=white, outline=out, width=width)
    if kind == "note":
        d.ellipse((cx - 0.45 * s, cy + 0.12 * s, cx - 0.02 * s, cy + 0.5 * s), fill=white)
        d.ellipse((cx + 0.18 * s, cy + 0.0 * s, cx + 0.6 * s, cy + 0.38 * s), fill=white)
        d.rectangle((cx - 0.12 * s, cy - 0.5 * s, cx - 0.02 * s, cy + 0.33 * s), fill=white)
        d.rectangle((cx + 0.5 * s, cy - 0.62 * s, cx + 0.6 * s, cy + 0.2 * s), fill=white)
        d.polygon([(cx - 0.12 * s, cy - 0.5 * s), (cx + 0.6 * s, cy - 0.62 * s), (cx + 0.6 * s, cy - 0.38 * s),
                   (cx - 0.12 * s, cy - 0.26 * s)], fill=white)
    elif kind == "speaker":
        poly([(-0.55, -0.2), (-0.25, -0.2), (0.1, -0.52), (0.1, 0.52), (-0.25, 0.2), (-0.55, 0.2)])
        for r in (0.3, 0.52):
            d.arc((cx + 0.05 * s - r * s, cy - r * s, cx + 0.05 * s + r * s, cy + r * s), -50, 50, fill=white,
                  width=int(0.1 * s))
    elif kind == "pause":
        d.rounded_rectangle((cx - 0.38 * s, cy - 0.45 * s, cx - 0.1 * s, cy + 0.45 * s), radius=0.06 * s, fill=white)
        d.rounded_rectangle((cx + 0.1 * s, cy - 0.45 * s, cx + 0.38 * s, cy + 0.45 * s), radius=0.06 * s, fill=white)
    elif kind in ("left", "right", "back"):
        pts = [(0.35, -0.5), (-0.3, 0.0), (0.35, 0.5), (0.35, 0.2), (0.05, 0.0), (0.35, -0.2)] if kind != "back" else \
              [(-0.5, 0.0), (0.0, -0.5), (0.0, -0.2), (0.5, -0.2), (0.5, 0.2), (0.0, 0.2), (0.0, 0.5)]
        if kind == "right":
            pts = [(-px, py) for px, py in pts]
        poly(pts)
    elif kind == "close":
        w = 0.16
        for a in (45, -45):
            c, sn = math.cos(math.radians(a)), math.sin(math.radians(a))
            pts = [(-0.5, -w), (0.5, -w), (0.5, w), (-0.5, w)]
            poly([(px * c - py * sn, px * sn + py * c) for px, py in pts])
    elif kind == "play":
        poly([(-0.3, -0.5), (0.5, 0.0), (-0.3, 0.5)])
    elif kind == "retry":
        d.arc((cx - 0.45 * s, cy - 0.45 * s, cx + 0.45 * s, cy + 0.45 * s), 40, 330, fill=white, width=int(0.17 * s))
        poly([(0.28, -0.62), (0.62, -0.2), (0.12, -0.12)])
    elif kind == "menu":
        for yy in (-0.35, 0.0, 0.35):
            d.rounded_rectangle((cx - 0.45 * s, cy + (yy - 0.09) * s, cx + 0.45 * s, cy + (yy + 0.09) * s),
                                radius=0.08 * s, fill=white)


def slash(img, box):
    d = ImageDraw.Draw(img)
    x0, y0, x1, y1 = box
    m = (x1 - x0) * 0.2
    d.line((x0 + m, y1 - m, x1 - m, y0 + m), fill=(120, 0, 0, 255), width=int((x1 - x0) * 0.16))
    d.line((x0 + m, y1 - m, x1 - m, y0 + m), fill=(255, 70, 60, 255), width=int((x1 - x0) * 0.1))


def round_button(name, colour, kind, size=64, pressed_too=True, off=False):
    for pressed in ((False, True) if pressed_too else (False,)):
        img, inner = glossy((size, size), colour, pressed)
        pad = (inner[2] - inner[0]) * 0.18
        ibox = (inner[0] + pad, inner[1] + pad, inner[2] - pad, inner[3] - pad)
        white_shape(img, ibox, kind)
        if off:
            slash(img, ibox)
        save(img, name + ("_pressed.png" if pressed else ".png"), (size, size))


def wide_button(name, colour, text=None, size=(240, 72), pressed_too=True, text_size=26):
    for pressed in ((False, True) if pressed_too else (False,)):
        img, inner = glossy(size, colour, pressed, radius=size[1] // 2 - 6)
        if text:
            label(img, inner, text, text_size)
        save(img, name + ("_pressed.png" if pressed else ".png"), size)


def panel(size, radius=24, border=BROWN, fill=CREAM, border_w=5, shadow=True):
    w, h = size
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    body = (4 * SS, 3 * SS, W - 6 * SS, H - 8 * SS)
    if shadow:
        img.alpha_composite(shadow_layer((W, H), (body[0] + 2 * SS, body[1] + 5 * SS, body[2] + 2 * SS, body[3] + 5 * SS),
                                         radius * SS, 3 * SS, 100))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(body, radius=radius * SS, fill=border + (255,))
    b = border_w * SS
    inner = (body[0] + b, body[1] + b, body[2] - b, body[3] - b)
    gradient_fill(img, inner, (radius - border_w) * SS, fill[0], fill[1])
    d.rounded_rectangle((inner[0] + 2 * SS, inner[1] + 2 * SS, inner[2] - 2 * SS, inner[3] - 2 * SS),
                        radius=(radius - border_w - 2) * SS, outline=(255, 255, 255, 120), width=2 * SS)
    return img, inner


def background(name, top, bottom, pattern, seed_colour, vignette=70):
    """800 x 480 screen backgrounds: a vertical gradient, soft light from above and a faint
    pattern of tile outlines that echoes the board."""
    w, h = 800, 480
    img = artlib.vertical_gradient((w, h), top, bottom)
    glow = Image.new("L", (w, h), 0)
    ImageDraw.Draw(glow).ellipse((-200, -420, 1000, 300), fill=60)
    img.alpha_composite(coloured(glow.filter(ImageFilter.GaussianBlur(60)), (255, 255, 255)))
    layer = Image.new("RGBA", (w * 2, h * 2), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    if pattern == "tiles":
        for row in range(0, 18):
            for col in range(0, 30):
                x = col * 60 + (30 if row % 2 else 0) - 30
                y = row * 60 - 30
                d.rounded_rectangle((x + 8, y + 8, x + 52, y + 52), radius=10, outline=seed_colour, width=3)
    elif pattern == "dots":
        for row in range(0, 40):
            for col in range(0, 60):
                x = col * 28 + (14 if row % 2 else 0)
                y = row * 28
                d.ellipse((x - 4, y - 4, x + 4, y + 4), fill=seed_colour)
    elif pattern == "rays":
        cx, cy = w, h * 1.6
        for k in range(0, 36, 2):
            a0, a1 = math.radians(k * 10), math.radians(k * 10 + 10)
            d.polygon([(cx, cy), (cx + 3000 * math.cos(a0), cy + 3000 * math.sin(a0)),
                       (cx + 3000 * math.cos(a1), cy + 3000 * math.sin(a1))], fill=seed_colour)
    img.alpha_composite(down(layer, (w, h)))
    # vignette
    if vignette:
        vig = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        ImageDraw.Draw(vig).rectangle((0, 0, w, h), outline=(0, 0, 0, vignette), width=40)
        img.alpha_composite(vig.filter(ImageFilter.GaussianBlur(40)))
    save(img.convert("RGB"), name)


def coin(size):
    W = size * SS
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    img.alpha_composite(shadow_layer((W, W), (3 * SS, 5 * SS, W - 2 * SS, W - 1 * SS), W // 2, 2 * SS, 90))
    d.ellipse((2 * SS, 2 * SS, W - 4 * SS, W - 4 * SS), fill=(150, 84, 0, 255))
    d.ellipse((4 * SS, 4 * SS, W - 6 * SS, W - 6 * SS), fill=(252, 196, 40, 255))
    m = W * 0.18
    d.ellipse((m, m, W - m - 2 * SS, W - m - 2 * SS), fill=(236, 150, 10, 255))
    d.ellipse((m + 2 * SS, m + 2 * SS, W - m - 4 * SS, W - m - 4 * SS), fill=(255, 212, 60, 255))
    # star in the middle
    cx = cy = (W - 2 * SS) / 2
    r1, r2 = W * 0.2, W * 0.085
    pts = []
    for k in range(10):
        r = r1 if k % 2 == 0 else r2
        a = math.radians(-90 + k * 36)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    d.polygon(pts, fill=(255, 250, 210, 255), outline=(176, 100, 0, 255), width=SS)
    d.arc((6 * SS, 6 * SS, W - 8 * SS, W - 8 * SS), 200, 290, fill=(255, 255, 230, 220), width=2 * SS)
    return down(img, (size, size))


def selection_frame():
    """Sits centred on a 60 x 60 tile: a bright orange frame with a white inner line and a dark
    outer line, readable on every tile and every theme, for any colour vision."""
    S = 64 * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    glow = Image.new("L", (S, S), 0)
    ImageDraw.Draw(glow).rounded_rectangle((3 * SS, 3 * SS, S - 3 * SS, S - 3 * SS), radius=14 * SS,
                                           outline=200, width=6 * SS)
    img.alpha_composite(coloured(glow.filter(ImageFilter.GaussianBlur(2 * SS)), (255, 240, 120)))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((4 * SS, 4 * SS, S - 4 * SS, S - 4 * SS), radius=13 * SS, outline=(70, 30, 0, 255), width=7 * SS)
    d.rounded_rectangle((5 * SS, 5 * SS, S - 5 * SS, S - 5 * SS), radius=12 * SS, outline=(255, 150, 0, 255), width=5 * SS)
    d.rounded_rectangle((9 * SS, 9 * SS, S - 9 * SS, S - 9 * SS), radius=9 * SS, outline=(255, 255, 255, 255), width=1 * SS)
    return down(img, (64, 64))


def logo():
    w, h = 420, 240
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    # emblem: three overlapping tiles joined by a path with two turns
    d = ImageDraw.Draw(img)
    ex, ey = W // 2, 78 * SS
    for k, (dx, colour) in enumerate(((-58, "blue"), (0, "yellow"), (58, "red"))):
        _, mid, dark = PALETTE[colour]
        x = ex + dx * SS
        box = (x - 26 * SS, ey - 40 * SS + (k % 2) * 14 * SS, x + 26 * SS, ey + 14 * SS + (k % 2) * 14 * SS)
        img.alpha_composite(shadow_layer((W, H), (box[0] + 2 * SS, box[1] + 4 * SS, box[2] + 2 * SS, box[3] + 4 * SS),
                                         10 * SS, 3 * SS, 90))
        d.rounded_rectangle(box, radius=10 * SS, fill=dark + (255,))
        gradient_fill(img, (box[0] + 3 * SS, box[1] + 3 * SS, box[2] - 3 * SS, box[3] - 3 * SS), 8 * SS,
                      PALETTE[colour][0], mid)
    path = [(ex - 58 * SS, ey - 14 * SS), (ex - 58 * SS, ey - 62 * SS), (ex + 58 * SS, ey - 62 * SS),
            (ex + 58 * SS, ey - 14 * SS)]
    d.line(path, fill=(20, 40, 80, 255), width=9 * SS, joint="curve")
    d.line(path, fill=(255, 130, 30, 255), width=5 * SS, joint="curve")
    for x, y in (path[0], path[-1]):
        d.ellipse((x - 7 * SS, y - 7 * SS, x + 7 * SS, y + 7 * SS), fill=(20, 40, 80, 255))
        d.ellipse((x - 4 * SS, y - 4 * SS, x + 4 * SS, y + 4 * SS), fill=(255, 130, 30, 255))
    f = font(78 * SS)
    d.text((W // 2, 168 * SS), "HARLIX", font=f, anchor="mm", fill=(255, 255, 255, 255), stroke_width=6 * SS,
           stroke_fill=(20, 40, 80, 255))
    d.text((W // 2, 218 * SS), "G A M E   S T U D I O", font=font(20 * SS), anchor="mm", fill=(255, 204, 60, 255),
           stroke_width=2 * SS, stroke_fill=(20, 40, 80, 255))
    save(img, "harlix_logo.png", (w, h))


def title_picture(name, title, subtitle):
    w, h = 520, 180
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    f = font(96 * SS)
    # shadow, thick outline, golden face
    sh = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    ImageDraw.Draw(sh).text((W // 2 + 4 * SS, 76 * SS + 6 * SS), title, font=f, anchor="mm", fill=(0, 0, 0, 140),
                            stroke_width=8 * SS, stroke_fill=(0, 0, 0, 140))
    img.alpha_composite(sh.filter(ImageFilter.GaussianBlur(3 * SS)))
    d.text((W // 2, 76 * SS), title, font=f, anchor="mm", fill=(110, 40, 0, 255), stroke_width=8 * SS,
           stroke_fill=(110, 40, 0, 255))
    mask = Image.new("L", (W, H), 0)
    ImageDraw.Draw(mask).text((W // 2, 76 * SS), title, font=f, anchor="mm", fill=255)
    img.paste(artlib.vertical_gradient((W, H), (255, 250, 180), (245, 150, 10)), (0, 0), mask)
    # ribbon with the subtitle
    rb = (W // 2 - 190 * SS, 128 * SS, W // 2 + 190 * SS, 170 * SS)
    d.polygon([(rb[0] - 24 * SS, rb[1] + 8 * SS), (rb[0] + 10 * SS, rb[1] + 8 * SS), (rb[0] + 10 * SS, rb[3] + 6 * SS),
               (rb[0] - 24 * SS, rb[3] + 6 * SS), (rb[0] - 10 * SS, (rb[1] + rb[3]) // 2 + 7 * SS)], fill=(140, 20, 20, 255))
    d.polygon([(rb[2] + 24 * SS, rb[1] + 8 * SS), (rb[2] - 10 * SS, rb[1] + 8 * SS), (rb[2] - 10 * SS, rb[3] + 6 * SS),
               (rb[2] + 24 * SS, rb[3] + 6 * SS), (rb[2] + 10 * SS, (rb[1] + rb[3]) // 2 + 7 * SS)], fill=(140, 20, 20, 255))
    d.rounded_rectangle(rb, radius=8 * SS, fill=(120, 10, 10, 255))
    gradient_fill(img, (rb[0] + 3 * SS, rb[1] + 3 * SS, rb[2] - 3 * SS, rb[3] - 3 * SS), 6 * SS, (250, 90, 70), (200, 30, 30))
    d.text(((rb[0] + rb[2]) // 2, (rb[1] + rb[3]) // 2), subtitle, font=font(24 * SS), anchor="mm",
           fill=(255, 255, 255, 255), stroke_width=2 * SS, stroke_fill=(100, 0, 0, 255))
    save(img, "gfx/localize/img%s.png" % name, (w, h))


def banner_picture(name, text, colour):
    w, h = 420, 100
    img, inner = glossy((w, h), colour, radius=30)
    label(img, inner, text, 40, stroke=3 * SS)
    save(img, "gfx/localize/img%s.png" % name, (w, h))


def star_points(cx, cy, r1, r2, n=5, rot=-90):
    pts = []
    for k in range(2 * n):
        r = r1 if k % 2 == 0 else r2
        a = math.radians(rot + k * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def effect_frames():
    """Frame pictures of the three animations; their .ExportJson files come with the screens."""
    # matching_effect: a burst of light and sparks where a pair vanishes
    n = 8
    for k in range(n):
        t = k / (n - 1)
        S = 120 * SS
        img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
        c = S / 2
        ring = (0.2 + 0.75 * t) * c
        alpha = int(255 * (1 - t) ** 0.8)
        mask = Image.new("L", (S, S), 0)
        ImageDraw.Draw(mask).ellipse((c - ring * 0.8, c - ring * 0.8, c + ring * 0.8, c + ring * 0.8),
                                     fill=int(240 * (1 - t) ** 1.5))
        img.alpha_composite(coloured(mask.filter(ImageFilter.GaussianBlur(8 * SS)), (255, 232, 110)))
        d = ImageDraw.Draw(img)
        d.ellipse((c - ring, c - ring, c + ring, c + ring), outline=(255, 255, 255, alpha),
                  width=max(SS, int(6 * SS * (1 - t))))
        for j in range(8):
            a = math.radians(j * 45 + 22.5 * (k % 2))
            r = (0.3 + 0.6 * t) * c
            sx, sy = c + r * math.cos(a), c + r * math.sin(a)
            size = (10 - 6 * t) * SS
            d.polygon(star_points(sx, sy, size, size * 0.4, 4, j * 10), fill=(255, 220, 60, alpha))
        save(img, "matching_effect/matching_effect_%d.png" % k, (120, 120))
    # starEffect: a golden star that zooms in, overshoots and settles with a glint
    scales = [0.1, 0.35, 0.7, 1.1, 1.2, 1.05, 0.95, 1.0, 1.0, 1.0]
    for k, sc in enumerate(scales):
        S = 96 * SS
        img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        c = S / 2
        r1 = 38 * SS * sc
        d.polygon(star_points(c, c + 2 * SS, r1 + 4 * SS, (r1 + 4 * SS) * 0.45), fill=(130, 60, 0, 255))
        d.polygon(star_points(c, c, r1, r1 * 0.45), fill=(255, 196, 30, 255))
        d.polygon(star_points(c, c - r1 * 0.08, r1 * 0.6, r1 * 0.27), fill=(255, 240, 150, 255))
        if k >= 7:
            g = (4 + 5 * (k - 7)) * SS
            d.polygon(star_points(c - r1 * 0.28, c - r1 * 0.3, g, g * 0.25, 4, 0), fill=(255, 255, 255, 235))
        save(img, "starEffect/starEffect_%d.png" % k, (96, 96))
    # animWait: twelve dots going round, the bright one moving on one place per frame
    for k in range(12):
        S = 80 * SS
        img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        c = S / 2
        for j in range(12):
            age = (k - j) % 12
            a = math.radians(j * 30 - 90)
            r = 30 * SS
            x, y = c + r * math.cos(a), c + r * math.sin(a)
            rad = (6.5 - age * 0.35) * SS
            alpha = int(255 * max(0.15, 1 - age / 11.0))
            d.ellipse((x - rad - SS, y - rad - SS, x + rad + SS, y + rad + SS), fill=(20, 40, 80, alpha))
            d.ellipse((x - rad, y - rad, x + rad, y + rad), fill=(255, 255, 255, alpha))
        save(img, "animWait/animWait_%d.png" % k, (80, 80))


def icon(name, ch, size):
    save(emoji(ch, size), name)


def main():
    save(selection_frame(), "selected.png")
    save(coin(48), "icon_coin.png")
    save(coin(32), "icon_coin_small.png")
    round_button("button_music", "blue", "note", pressed_too=False)
    round_button("button_music_off", "grey", "note", pressed_too=False, off=True)
    round_button("button_sound", "blue", "speaker", pressed_too=False)
    round_button("button_sound_off", "grey", "speaker", pressed_too=False, off=True)
    wide_button("button_blue", "blue", size=(180, 56), pressed_too=False)
    wide_button("button_yellow", "yellow", size=(180, 56), pressed_too=False)
    # the text field's nine-slice background: plain white
    artlib.save_png(Image.new("RGBA", (16, 16), (255, 255, 255, 255)), artlib.res("whiteDot.png"))
    logo()

    # menu buttons with normal and pressed states, lettering left to the labels
    for colour in ("blue", "yellow", "green", "red", "purple"):
        wide_button("btn_%s" % colour, colour)
        wide_button("btn_small_%s" % colour, colour, size=(160, 60))
    for kind in ("pause", "back", "left", "right", "close", "play", "retry", "menu"):
        round_button("btn_round_%s" % kind, "yellow" if kind in ("left", "right") else "blue", kind)
    for kind in ("close",):
        round_button("btn_round_close_red", "red", kind)
    # item buttons of the play scene: a round button with the item's emoji
    for name, ch, colour in (("hint", "💡", "green"), ("time", "⏰", "blue"), ("swap", "🔀", "purple")):
        for pressed in (False, True):
            img, inner = glossy((72, 72), colour, pressed)
            paste_centre(img, emoji(ch, 40 * SS), inner, 0)
            save(img, "btn_item_%s%s.png" % (name, "_pressed" if pressed else ""), (72, 72))

    # panels, frames and bars
    img, _ = panel((320, 240))
    save(img, "panel.png", (320, 240))
    img, _ = panel((120, 120), radius=20)
    save(img, "panel_small.png", (120, 120))
    img, inner = panel((520, 340), radius=30, border_w=6)
    # dialog frame: a panel with a ribbon header
    d = ImageDraw.Draw(img)
    rb = (inner[0] + 60 * SS, inner[1] - 6 * SS, inner[2] - 60 * SS, inner[1] + 46 * SS)
    d.rounded_rectangle(rb, radius=12 * SS, fill=PALETTE["blue"][2] + (255,))
    gradient_fill(img, (rb[0] + 3 * SS, rb[1] + 3 * SS, rb[2] - 3 * SS, rb[3] - 3 * SS), 10 * SS,
                  PALETTE["blue"][0], PALETTE["blue"][1])
    save(img, "dialog_frame.png", (520, 340))
    img, _ = panel((400, 240), radius=26, fill=((255, 255, 255), (230, 240, 250)), border=(30, 70, 130))
    save(img, "dialog_confirm.png", (400, 240))
    # score panels: dark translucent capsules for numbers
    for name, size, colour in (("score_panel", (200, 56), (20, 40, 70)), ("score_panel_left", (220, 64), (30, 80, 170)),
                               ("score_panel_right", (220, 64), (170, 40, 40))):
        w, h = size
        img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        d.rounded_rectangle((2 * SS, 2 * SS, (w - 2) * SS, (h - 2) * SS), radius=(h // 2 - 2) * SS, fill=(255, 255, 255, 200))
        gradient_fill(img, (5 * SS, 5 * SS, (w - 5) * SS, (h - 5) * SS), (h // 2 - 5) * SS,
                      artlib.lerp(colour, (255, 255, 255), 0.25), colour)
        save(img, name + ".png", size)
    # top bar of the play scenes
    w, h = 800, 64
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    img.alpha_composite(artlib.vertical_gradient((w, h - 6), (40, 80, 130), (18, 40, 72)), (0, 0))
    d = ImageDraw.Draw(img)
    d.line((0, h - 7, w, h - 7), fill=(255, 204, 60, 255), width=3)
    sh = artlib.vertical_gradient((w, 6), (0, 0, 0), (0, 0, 0))
    sh.putalpha(Image.linear_gradient("L").resize((w, 6)).point(lambda v: 120 - v * 120 // 255))
    img.alpha_composite(sh, (0, h - 6))
    save(img, "top_bar.png")
    # timer bar: frame and fill (the fill is cut by the loading bar)
    w, h = 420, 32
    img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((SS, SS, (w - 1) * SS, (h - 1) * SS), radius=15 * SS, fill=(60, 30, 6, 255))
    d.rounded_rectangle((4 * SS, 4 * SS, (w - 4) * SS, (h - 4) * SS), radius=12 * SS, fill=(24, 16, 10, 255))
    save(img, "timer_frame.png", (w, h))
    w, h = 412, 24
    img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    gradient_fill(img, (0, 0, w * SS, h * SS), 11 * SS, (180, 255, 120), (40, 170, 40))
    gloss = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    ImageDraw.Draw(gloss).rounded_rectangle((6 * SS, 2 * SS, (w - 6) * SS, 9 * SS), radius=4 * SS, fill=(255, 255, 255, 90))
    img.alpha_composite(gloss)
    save(img, "timer_fill.png", (w, h))
    img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    gradient_fill(img, (0, 0, w * SS, h * SS), 11 * SS, (255, 170, 120), (210, 40, 20))
    save(img, "timer_fill_low.png", (w, h))
    # the panel behind the 12 x 6 board (720 x 360 plus a margin)
    w, h = 744, 384
    img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, w * SS - 1, h * SS - 1), radius=18 * SS, fill=(10, 30, 50, 120))
    d.rounded_rectangle((3 * SS, 3 * SS, w * SS - 3 * SS, h * SS - 3 * SS), radius=16 * SS,
                        outline=(255, 255, 255, 60), width=2 * SS)
    save(img, "board_panel.png", (w, h))
    # a full-screen dimmer for dialogs
    artlib.save_png(Image.new("RGBA", (16, 16), (0, 0, 0, 150)), artlib.res("dim.png"))

    # HUD capsules: a number panel with its icon at the left end
    for name, pic in (("panel_level", None), ("panel_heart", emoji("❤", 34 * SS)), ("panel_coin", coin(36))):
        w, h = 160, 48
        img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        d.rounded_rectangle((2 * SS, 4 * SS, (w - 2) * SS, (h - 2) * SS), radius=(h // 2 - 3) * SS,
                            fill=(255, 255, 255, 210))
        gradient_fill(img, (5 * SS, 7 * SS, (w - 5) * SS, (h - 5) * SS), (h // 2 - 6) * SS, (50, 90, 140), (18, 40, 72))
        img = down(img, (w, h))
        if pic is not None:
            if pic.size[0] > 40:
                pic = down(pic, (36, round(36 * pic.size[1] / pic.size[0])))
            img.alpha_composite(pic, (4, (h - pic.size[1]) // 2 + 1))
        save(img, name + ".png")
    # frames that hold a table or a sample board
    for name, size in (("frame_result", (600, 300)), ("frame_list", (780, 360)), ("frame_theme", (340, 220))):
        img, inner = panel(size, radius=22, border=(40, 70, 120), fill=((236, 244, 252), (206, 222, 240)), border_w=5)
        save(img, name + ".png", size)
    # a ribbon for screen titles, lettering left to the label on top of it
    w, h = 420, 90
    img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    rb = (40 * SS, 10 * SS, (w - 40) * SS, (h - 22) * SS)
    for side in (1, -1):
        x_out = 4 * SS if side == 1 else (w - 4) * SS
        x_in = rb[0] + 20 * SS if side == 1 else rb[2] - 20 * SS
        d.polygon([(x_out, rb[1] + 18 * SS), (x_in, rb[1] + 18 * SS), (x_in, rb[3] + 16 * SS), (x_out, rb[3] + 16 * SS),
                   (x_out + side * 18 * SS, (rb[1] + rb[3]) // 2 + 17 * SS)], fill=(130, 20, 20, 255))
    d.rounded_rectangle(rb, radius=10 * SS, fill=(110, 10, 10, 255))
    gradient_fill(img, (rb[0] + 3 * SS, rb[1] + 3 * SS, rb[2] - 3 * SS, rb[3] - 3 * SS), 8 * SS, (250, 96, 74), (196, 30, 30))
    save(img, "banner_ribbon.png", (w, h))
    # slow link: signal bars with only the first lit and a warning mark
    S = 48 * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for k in range(4):
        x = (4 + k * 10) * SS
        top = (36 - k * 9) * SS
        d.rounded_rectangle((x, top, x + 7 * SS, 44 * SS), radius=2 * SS, fill=(20, 30, 40, 255))
        d.rounded_rectangle((x + SS, top + SS, x + 6 * SS, 43 * SS), radius=2 * SS,
                            fill=(255, 120, 30, 255) if k == 0 else (150, 160, 170, 255))
    d.ellipse((28 * SS, 0, 47 * SS, 19 * SS), fill=(120, 20, 0, 255))
    d.ellipse((29 * SS, SS, 46 * SS, 18 * SS), fill=(255, 200, 40, 255))
    d.text((37.5 * SS, 9.5 * SS), "!", font=font(14 * SS), anchor="mm", fill=(80, 20, 0, 255))
    save(img, "icon_slow_link.png", (48, 48))

    # icons
    for name, ch, size in (("icon_heart", "❤", 40), ("icon_star", "⭐", 48), ("icon_trophy", "🏆", 64),
                           ("icon_clock", "⏰", 40), ("icon_bot", "🤖", 64), ("icon_player", "😀", 64),
                           ("icon_signal", "📶", 32), ("icon_gift", "🎁", 48), ("icon_theme", "🎨", 48),
                           ("icon_help", "❓", 48), ("icon_battle", "⚔", 48), ("icon_leaderboard", "📊", 48),
                           ("icon_settings", "⚙", 48), ("icon_exit", "🚪", 48), ("icon_fanpage", "👍", 48),
                           ("icon_level", "🏁", 40), ("icon_lock", "🔒", 40), ("icon_check", "✅", 40)):
        icon(name + ".png", ch, size)

    background("bg_menu.png", (70, 170, 230), (20, 70, 140), "rays", (255, 255, 255, 16))
    background("bg_play.png", (40, 120, 160), (14, 52, 86), "tiles", (255, 255, 255, 14))
    background("bg_battle.png", (150, 70, 160), (40, 24, 80), "tiles", (255, 255, 255, 14))
    background("bg_dialog.png", (250, 200, 110), (200, 110, 40), "dots", (255, 255, 255, 30))
    background("bg_logo.png", (250, 250, 252), (214, 226, 240), "dots", (30, 60, 120, 14), vignette=0)

    title_picture("Title_en", "KOVALO", "Connect the tiles")
    title_picture("Title_vi", "KOVALO", "Nối hình thú vị")
    for name, en, vi, colour in (("Win", "Level complete!", "Qua màn!", "green"),
                                 ("Lose", "Time is up!", "Hết giờ!", "red"),
                                 ("Pause", "Paused", "Tạm dừng", "blue"),
                                 ("Battle", "Battle", "Đối kháng", "purple"),
                                 ("Leaderboard", "Leaderboard", "Bảng xếp hạng", "yellow"),
                                 ("Options", "Options", "Tuỳ chọn", "blue"),
                                 ("Help", "How to play", "Cách chơi", "green"),
                                 ("Theme", "Themes", "Chủ đề", "purple")):
        banner_picture(name + "_en", en, colour)
        banner_picture(name + "_vi", vi, colour)
    effect_frames()
    return 0


if __name__ == "__main__":
    sys.exit(main())
