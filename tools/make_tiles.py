#!/usr/bin/python3
"""Tile pictures of the eleven themes: Resources/<theme>/a1.png .. a36.png (60 x 60) and
a<k>@2x.png (120 x 120), drawn from Noto Color Emoji onto an ivory tile face.

Each theme lists more candidates than it needs, favourites first. The generator simulates
deuteranopia on every tile, measures a perceptual distance between all pairs and, while the
theme has too many pictures, drops the later one of the closest pair. It prints the closest
pair left and fails when it is under MIN_DISTANCE, so a theme never ships two tiles that a
colour-blind player could mix up. It also writes a contact sheet per theme to docs/art/."""
import math
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

import artlib

TILES = 36
MASTER = 240          # tiles are drawn at 4x and scaled down
MIN_DISTANCE = 24.0   # mean CIELAB delta E over the pictures, on 16 x 16 simulated thumbnails

# (subject, candidates in order of preference, families). A family lists pictures of one kind
# of thing (two globes, a cat face and a cat): only the first candidate of a family is kept,
# since they are too alike to tell apart at a glance. Folder 11 is the default theme.
THEMES = [
    ("Fruit and garden",
     "🍎🍊🍋🍌🍉🍇🍓🫐🍒🍑🥭🍍🥥🥝🍅🍆🥑🥦🌶🫑🌽🥕🫒🧄🧅🥔🍠🥜🌰🍄🍐🍏🍈🥬🥒🫘🫚🫛🍯🧃🥗🌾🧺🌻🌱🍃🫙",
     "🍎🍏 🍠🥔 🧄🧅 🍋🍈"),
    ("Vehicles and travel",
     "🚗🚕🚌🚓🚑🚒🚜🏍🛵🚲🛴🛹🚂🚁✈🚀🛸⛵🚤🛶🚢🚠🚚🛺🚛🚙🏎🚐🛻🚎🚆🚇🚊🚝🚄🚅🚈🚞🚋🚃🛩🛫⛴🛳🚡🚟🦽🦼🚏🛰🪂🛥🚨🛞⛽🛟🚧🚉🛗🪖🚍🚘",
     "🚗🚙🚘 🚂🚆🚇🚊🚝🚈🚞🚋🚃🚉 🚄🚅 ✈🛩🛫 🚢⛴🛳 🚚🚛 🚌🚎🚍 🚠🚡🚟 🦽🦼 🚓🚑"),
    ("Sports",
     "⚽🏀🏈⚾🎾🏐🏉🥏🎱🏓🏸🏒🥍🏏🪃🥅⛳🪁🏹🎣🤿🥊🥋🎽🛼🛷⛸🥌🎿🏆🥇🥈🥉🎯🎳🏁🪀🤺🏄🏊🚴🏇⛷🏂🧗🤸🏌🏑🥎🏅🎖",
     "🥇🥈🥉🏅🎖 🏈🏉 ⚾🥎 🏒🏑🥍 🎿⛷ 🏆🥇"),
    ("Food and drink",
     "🍞🥐🥨🥞🧀🍗🥓🍔🍟🍕🌭🌮🥚🍳🍿🍣🍤🍩🍪🎂🍰🧁🍫🍭🍯🍼☕🍷🍸🍹🍺🥤🧋🍦🍙🍜🥟🥗🥖🥯🧇🍖🥩🥪🌯🫔🥙🧆🥘🍲🫕🥣🧈🧂🥫🍱🍘🍚🍛🍝🍢🍥🥮🍡🥠🥡🍧🍨🥧🍬🍮🥛🫖🍵🍶🍾🧃🧉",
     "🍦🍧🍨 ☕🍵 🍗🍖 🍙🍘🍚 🍜🍲🥣 🍛🍝 🌯🫔🥙 🍩🥯 🥤🧋🧃 🍞🥖 🥛🍼 🍺🍶 🍷🍸🍹"),
    ("Faces",
     "😀😂😍😎🤓😡🥶🥵🤢😱😴🤠🥳😇🤡👹👺👻💀👽👾🤖🎃😈💩😺🙈🤑🤯🥸😷🤕🤧🥴😵🧐🤩😭😘🤪🧛🧟🧙🧞🧜🎅🤶👸🤴👮👷💂🥷🦸🦹👼👶👵👴🧔👲👳🧕🫠",
     "😂😭 😈👿 👹👺 🤶🎅 👸🤴 🧛🧟 👮💂 👵👴"),
    ("Nature",
     "🌵🎄🌲🌳🌴🌱🌿🍀🍁🍂🌾💐🌷🌹🥀🌺🌸🌼🌻🪷🪻🍄🐚🪸🪨🪵🌋🏔🏝🏜🏞🌊🔥🪴🎋🎍🍃🪺🪹☘⛰💧❄🪶🎑🫧🐾🕸🌏🦋🐞🐌🪲🐝🐛🌈",
     "🌲🎄 🌿🍃☘🍀 🍁🍂 🌹🥀 🌼🌻 🪺🪹 🏜🏞🏝 ⛰🏔🌋 🌳🌴"),
    ("Objects",
     "⌚📱💻🖨💾📷📞📺📻🧭⏰⌛🔦💡🕯🧯💰💎🔧🔨⛏⚙🧲💣🗡🛡🔮🔭🔬💊💉🧬🧹🧺🧻🧼🧽🪣🔑🚪🪑🛋🧸🪆🖼🛒🎁🎈🎀🪄🎉📦📫✏🖌🖍📝📁📌📎✂🔒🔔📚📕🧪⌨🖥🖱💿📹🎥☎🛢⚖⚒🛠🔩🔫🔪⚔🧿💈🩹🪥🗝🛏🪞🪟🛍🎏🎊✒📗📘📙🧫",
     "💻🖥 📷📹🎥 📞☎ 🔨⚒⛏ 🔧🛠 🗡🔪⚔ 📕📗📘📙📚 🔑🗝 🪞🪟 ✏🖍📝✒🖌 🧪🧫 🎉🎊 🛍🎁 🧽🧼"),
    ("Weather and sky",
     "☀🌤⛅☁🌧⛈🌩🌨❄☃⛄🌬🌪🌫🌈☔🌂⚡🔥💧🌊🌡🌙🌝🌚🌑🌓🌕⭐🌟✨💫☄🌠🪐🌍🌌🌅🌄🌇🌆🌃🧣🧤🕶🥽🧥🩳👒🎐🌥🌦💨☂🌛🌜🌒🌔🌖🌗🌘🌎🌏🧊⛱🪁🏖🧢🥾🩴🔆🌞",
     "☀🌞🔆 🌤⛅🌥🌦 🌧🌨 ⛈🌩 ☃⛄ ☔☂🌂 🌙🌛🌜 🌝🌕🌖🌔 🌚🌑🌒🌘 🌓🌗 ⭐🌟 ☄🌠 🌍🌎🌏 🌅🌄 🌃🌌🌆🌇 🌬💨 🏖⛱"),
    ("Music and shows",
     "🎵🎶🎼🎤🎧📻🎷🪗🎸🎹🎺🎻🪕🥁🪘🪇🪈🔔🎙🎚🎛📯🪩💿📀🎬🎭🎨🎪🎟🎫🎲🧩🪅🎮🕹🎰🃏🀄🎴🔊📢📣🎐🎆🎩🤹🩰🎞📽🎥🪄💃🕺🎎🏮🎗🪭🎑🎇",
     "🎵🎶🎼 🎤🎙 🎚🎛 💿📀 🎫🎟 🔊📢📣 🎬🎞📽🎥 🪘🥁 🎮🕹 🎆🎇 💃🕺"),
    ("Buildings and places",
     "🏠🏡🏚🏗🏭🏢🏬🏥🏦🏨🏪🏫💒🏛⛪🕌🕍🛕🕋⛩🏯🏰🗼🗽🗿🗻⛲⛺🎠🎡🎢🏟🌉🌁🏙🛖🏕🏖⛽🚥🚦🗺🚧⚓🛤🛣🧱🛝🏘🏣🏤🏩🌆🌇🌃🪦🎪🏔🌋🗾🪜🏮🛗🚉⛱",
     "🏠🏡🏘🏚 🏣🏤🏪 🏢🏬 🏦🏛 🏨🏩🏥 🏯🏰 🚥🚦 🌃🌆🌇🌁🏙🌉 🛤🛣 ⛺🏕 🕌🕍 🏔🗻🌋"),
    ("Animals",
     "🐶🐱🐭🐹🐰🦊🐻🐼🐨🐯🦁🐮🐷🐸🐵🐔🐧🐤🦆🦉🐝🐛🦋🐌🐞🐢🐍🦖🐙🦀🐠🐬🐳🦈🦒🦓🐘🦜🦩🦄🐺🐗🐴🐜🦗🕷🦂🦎🦕🦑🦐🦞🐡🐟🐋🐊🐅🐆🦍🦛🦏🐪🦘🐃🐄🐎🐖🐏🐑🦙🐐🦌🐕🐩🐈🐓🦃🦚🦢🐇🦝🦨🦡🦫🦦🦥🐁🐀🐿🦔🐉🐲🦭🦇🦅🐦",
     "🐶🐕🐩🐺 🐱🐈 🐭🐁🐀🐹 🐰🐇 🐮🐄🐃 🐷🐖🐗 🐵🦍 🐔🐓🦃 🐯🐅🐆 🐴🐎🦄 🐳🐋🐬 🐊🦎 🐉🐲🦖🦕 🦐🦞 🐟🐠🐡 🐏🐑🐐🦙 🐪🦒 🦆🦢 🐜🦗 🦇🦅"),
]

# Deuteranopia, severity 1 (Machado, Oliveira and Fernandes 2009), on linear RGB.
DEUTAN = ((0.367322, 0.860646, -0.227968),
          (0.280085, 0.672501, 0.047413),
          (-0.011820, 0.042940, 0.968881))

EMOJI = ImageFont.truetype(artlib.EMOJI_FONT, artlib.EMOJI_SIZE)


def rounded(draw, box, radius, **kw):
    draw.rounded_rectangle(box, radius=radius, **kw)


def tile_face():
    """The blank tile at MASTER size: soft shadow, a tan side that gives it depth, an ivory
    face with a light top edge, and a brown outline so that neighbouring tiles stay apart."""
    s = MASTER / 240.0
    img = Image.new("RGBA", (MASTER, MASTER), (0, 0, 0, 0))
    shadow = Image.new("RGBA", (MASTER, MASTER), (0, 0, 0, 0))
    rounded(ImageDraw.Draw(shadow), (10 * s, 12 * s, 234 * s, 236 * s), 30 * s, fill=(40, 24, 8, 90))
    img.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(5 * s)))
    d = ImageDraw.Draw(img)
    # the side of the tile, seen below and to the right of the face
    rounded(d, (4 * s, 2 * s, 228 * s, 228 * s), 30 * s, fill=(112, 78, 44, 255))
    rounded(d, (8 * s, 6 * s, 224 * s, 224 * s), 26 * s, fill=(205, 160, 104, 255))
    face = artlib.vertical_gradient((MASTER, MASTER), (255, 253, 243), (236, 222, 190))
    mask = Image.new("L", (MASTER, MASTER), 0)
    rounded(ImageDraw.Draw(mask), (8 * s, 6 * s, 216 * s, 212 * s), 24 * s, fill=255)
    img.paste(face, (0, 0), mask)
    # highlight along the top and left of the face
    d.arc((10 * s, 8 * s, 60 * s, 58 * s), 180, 270, fill=(255, 255, 255, 255), width=int(4 * s))
    d.line((34 * s, 9 * s, 190 * s, 9 * s), fill=(255, 255, 255, 255), width=int(4 * s))
    d.line((11 * s, 32 * s, 11 * s, 186 * s), fill=(255, 255, 255, 255), width=int(4 * s))
    rounded(d, (8 * s, 6 * s, 216 * s, 212 * s), 24 * s, outline=(150, 112, 70, 255), width=int(2 * s))
    return img


def emoji_picture(ch, box):
    """The emoji scaled to fit a box x box square, keeping its proportions."""
    canvas = Image.new("RGBA", (220, 220), (0, 0, 0, 0))
    ImageDraw.Draw(canvas).text((20, 20), ch, font=EMOJI, embedded_color=True)
    bbox = canvas.getchannel("A").getbbox()
    if bbox is None:
        return None
    pic = canvas.crop(bbox)
    w, h = pic.size
    k = box / max(w, h)
    return pic.resize((max(1, round(w * k)), max(1, round(h * k))), Image.LANCZOS)


FACE = None


def make_tile(ch):
    global FACE
    if FACE is None:
        FACE = tile_face()
    pic = emoji_picture(ch, 168)
    if pic is None:
        return None
    img = FACE.copy()
    # centre of the face (8..216, 6..212)
    cx, cy = 112, 109
    pos = (cx - pic.size[0] // 2, cy - pic.size[1] // 2)
    img.alpha_composite(pic, pos)
    mask = Image.new("L", (MASTER, MASTER), 0)
    mask.paste(pic.getchannel("A"), pos)
    return img, mask


def to_linear(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


LINEAR = [to_linear(float(i)) for i in range(256)]


def lab(r, g, b):
    x = 0.4124 * r + 0.3576 * g + 0.1805 * b
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = 0.0193 * r + 0.1192 * g + 0.9505 * b
    x, z = x / 0.95047, z / 1.08883

    def f(t):
        return t ** (1 / 3) if t > 0.008856 else 7.787 * t + 16 / 116
    fx, fy, fz = f(x), f(y), f(z)
    return (116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz))


def signature(tile60, simulate):
    """16 x 16 thumbnail of the face in CIELAB, optionally as a deuteranope sees it."""
    thumb = Image.new("RGB", tile60.size, (236, 222, 190))
    thumb.paste(tile60, (0, 0), tile60)
    thumb = thumb.crop((4, 3, 54, 53)).resize((16, 16), Image.BOX)
    out = []
    for r, g, b in thumb.getdata():
        lr, lg, lb = LINEAR[r], LINEAR[g], LINEAR[b]
        if simulate:
            m = DEUTAN
            lr, lg, lb = (max(0.0, min(1.0, m[i][0] * lr + m[i][1] * lg + m[i][2] * lb)) for i in range(3))
        out.append(lab(lr, lg, lb))
    return out


def mirror_cover(cover):
    return [cover[r * 16 + (15 - c)] for r in range(16) for c in range(16)]


def distance(a, b, area):
    """Mean delta E over the part of the face that either picture covers: the bare face is
    the same on every tile and must not dilute the difference."""
    return sum(math.dist(p, q) for p, q in zip(a, b)) / max(1.0, sum(area))


def simulate_image(img):
    """The picture as a deuteranope sees it (for the contact sheets)."""
    rgb = img.convert("RGBA")
    px = list(rgb.getdata())
    inv = [0] * 4096
    for i in range(4096):
        v = i / 4095.0
        v = v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
        inv[i] = int(round(max(0.0, min(1.0, v)) * 255))
    m = DEUTAN
    out = []
    for r, g, b, a in px:
        lr, lg, lb = LINEAR[r], LINEAR[g], LINEAR[b]
        c = [max(0.0, min(1.0, m[i][0] * lr + m[i][1] * lg + m[i][2] * lb)) for i in range(3)]
        out.append((inv[int(c[0] * 4095)], inv[int(c[1] * 4095)], inv[int(c[2] * 4095)], a))
    sim = Image.new("RGBA", rgb.size)
    sim.putdata(out)
    return sim


def choose(pool, families):
    """Keeps TILES candidates, dropping the later one of the closest pair until few enough."""
    items = []
    family_of = {}
    for k, fam in enumerate(families.split()):
        for ch in fam:
            family_of.setdefault(ch, k)
    taken = set()
    for ch in pool:
        if any(ch == it[0] for it in items):
            continue
        if ch in family_of:
            if family_of[ch] in taken:
                continue
            taken.add(family_of[ch])
        made = make_tile(ch)
        if made is None:
            continue
        tile, mask = made
        t60 = tile.resize((60, 60), Image.LANCZOS)
        cover = [a / 255.0 for a in mask.resize((60, 60), Image.BOX).crop((4, 3, 54, 53))
                 .resize((16, 16), Image.BOX).getdata()]
        mirrored = t60.transpose(Image.FLIP_LEFT_RIGHT)
        items.append([ch, tile, signature(t60, True), signature(t60, False), cover,
                      signature(mirrored, True), mirror_cover(cover)])
    n = len(items)
    dist = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1, n):
            area = [max(p, q) for p, q in zip(items[i][4], items[j][4])]
            # a picture and its mirror image (waxing and waning moon) are told apart too slowly
            mirror_area = [max(p, q) for p, q in zip(items[i][4], items[j][6])]
            d = min(distance(items[i][2], items[j][2], area), distance(items[i][3], items[j][3], area),
                    distance(items[i][2], items[j][5], mirror_area))
            dist[i][j] = dist[j][i] = d
    alive = list(range(n))

    def closest():
        best = None
        for a in range(len(alive)):
            for b in range(a + 1, len(alive)):
                i, j = alive[a], alive[b]
                if best is None or dist[i][j] < best[0]:
                    best = (dist[i][j], i, j)
        return best
    def nearest(i, other):
        return min(dist[i][k] for k in alive if k != i and k != other)
    while len(alive) > TILES:
        _, i, j = closest()
        # drop the one that sits in the more crowded neighbourhood; on a tie, the later one
        ni, nj = nearest(i, j), nearest(j, i)
        alive.remove(i if ni < nj else j)
    d, i, j = closest()
    return [items[k] for k in alive], (d, items[i][0], items[j][0]), len(items)


def contact_sheet(theme, subject, tiles):
    """Two 6 x 6 boards at game size: as drawn, and as a deuteranope sees them."""
    title_font = ImageFont.truetype(artlib.DEJAVU_BOLD, 22)
    small = ImageFont.truetype(artlib.DEJAVU, 14)
    w, h = 40 + 360 + 40 + 360 + 40, 90 + 360 + 40
    sheet = artlib.vertical_gradient((w, h), (38, 92, 120), (20, 52, 78))
    d = ImageDraw.Draw(sheet)
    d.text((40, 22), "Theme %d: %s" % (theme, subject), font=title_font, fill=(255, 240, 200))
    d.text((40, 60), "as drawn", font=small, fill=(220, 230, 240))
    d.text((440, 60), "deuteranopia simulation", font=small, fill=(220, 230, 240))
    board = Image.new("RGBA", (360, 360), (0, 0, 0, 0))
    for k, (_, tile, *_) in enumerate(tiles):
        board.alpha_composite(tile.resize((60, 60), Image.LANCZOS), ((k % 6) * 60, (k // 6) * 60))
    sheet.alpha_composite(board, (40, 90))
    sheet.alpha_composite(simulate_image(board), (440, 90))
    artlib.save_png(sheet.convert("RGB"), artlib.doc("theme_%02d.png" % theme))


def main():
    ok = True
    for theme, (subject, pool, families) in enumerate(THEMES, start=1):
        tiles, (d, i, j), candidates = choose(pool, families)
        if len(tiles) < TILES:
            print("theme %d: only %d pictures" % (theme, len(tiles)))
            ok = False
            continue
        for k, (_, tile, *_) in enumerate(tiles, start=1):
            artlib.save_png(tile.resize((120, 120), Image.LANCZOS), artlib.res(str(theme), "a%d@2x.png" % k))
            artlib.save_png(tile.resize((60, 60), Image.LANCZOS), artlib.res(str(theme), "a%d.png" % k))
        contact_sheet(theme, subject, tiles)
        print("theme %2d %-22s %2d of %2d candidates, closest pair %s %s (U+%04X, U+%04X) distance %.1f"
              % (theme, subject, TILES, candidates, i, j,
                 ord(i), ord(j), d))
        if d < MIN_DISTANCE:
            print("  closest pair is under the threshold %.1f" % MIN_DISTANCE)
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
