#!/usr/bin/python3
"""Pictures for docs/art/: a mock-up of the play screen and the main menu put together from
the generated files, and a sheet of every loose picture. They show the style at a glance and
catch a picture that does not fit with the others."""
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFont

import artlib
import make_fonts


def load(name):
    return Image.open(artlib.res(name)).convert("RGBA")


def centre(img, pic, x, y):
    img.alpha_composite(pic, (int(x - pic.size[0] / 2), int(y - pic.size[1] / 2)))


def play_screen():
    rng = random.Random(7)
    img = load("bg_play.png")
    img.alpha_composite(load("top_bar.png"), (0, 0))
    pony = make_fonts.read_fnt(artlib.res("fonts", "pony.fnt"))
    centre(img, load("btn_round_pause.png"), 40, 30)
    centre(img, load("icon_heart.png"), 100, 30)
    make_fonts.draw_text(img, (124, 14), "3", pony, 0.9)
    centre(img, load("icon_coin.png"), 170, 30)
    make_fonts.draw_text(img, (196, 14), "125", pony, 0.9)
    frame = load("timer_frame.png")
    img.alpha_composite(frame, (300, 14))
    fill = load("timer_fill.png").crop((0, 0, 290, 24))
    img.alpha_composite(fill, (304, 18))
    make_fonts.draw_text(img, (740, 14), "12", pony, 0.9)
    img.alpha_composite(load("board_panel.png"), (28, 72))
    kinds = [k for k in range(1, 37) for _ in range(2)]
    rng.shuffle(kinds)
    empty = {(0, 3), (0, 4), (2, 7), (3, 7), (5, 0), (5, 11), (1, 9), (4, 5)}
    for r in range(6):
        for c in range(12):
            if (r, c) in empty:
                continue
            img.alpha_composite(load("11/a%d.png" % kinds[r * 12 + c]), (40 + c * 60, 84 + r * 60))
    centre(img, load("selected.png"), 40 + 2 * 60 + 30 - 1, 84 + 1 * 60 + 30 + 1)
    d = ImageDraw.Draw(img)
    # a path of three segments, as the scene draws it
    pts = [(40 + 5 * 60 + 30, 84 + 2 * 60 + 30), (40 + 7 * 60 + 30, 84 + 2 * 60 + 30),
           (40 + 7 * 60 + 30, 84 + 4 * 60 + 30), (40 + 8 * 60 + 30, 84 + 4 * 60 + 30)]
    d.line(pts, fill=(255, 60, 40, 255), width=6, joint="curve")
    for i, name in enumerate(("btn_item_hint", "btn_item_time", "btn_item_swap")):
        centre(img, load(name + ".png"), 300 + i * 100, 452)
    return img


def menu_screen():
    img = load("bg_menu.png")
    centre(img, load("gfx/localize/imgTitle_en.png"), 400, 100)
    body = make_fonts.read_fnt(artlib.res("fonts", "pony.fnt"))
    for i, (colour, text) in enumerate((("green", "Play"), ("purple", "Battle"))):
        btn = load("btn_%s.png" % colour)
        centre(img, btn, 400, 240 + i * 84)
        width = sum(body[1][ord(ch)]["xadvance"] for ch in text) * 0.9
        make_fonts.draw_text(img, (400 - width / 2, 240 + i * 84 - 22), text, body, 0.9)
    for i, name in enumerate(("button_music", "button_sound_off", "btn_round_menu", "btn_round_back")):
        centre(img, load(name + ".png"), 60 + i * 76, 440)
    for i, name in enumerate(("icon_trophy", "icon_theme", "icon_help")):
        centre(img, load("panel_small.png").resize((84, 84), Image.LANCZOS), 560 + i * 90, 440)
        centre(img, load(name + ".png").resize((48, 48), Image.LANCZOS), 560 + i * 90, 436)
    return img


def sheet():
    names = []
    for root, _, files in os.walk(artlib.RES):
        rel = os.path.relpath(root, artlib.RES)
        if rel.split(os.sep)[0].isdigit() or rel.startswith("demo") or rel.startswith("fonts"):
            continue
        names += [os.path.normpath(os.path.join(rel, f)) for f in files if f.endswith(".png")]
    names = sorted(n for n in names if not n.startswith("bg_"))
    small = ImageFont.truetype(artlib.DEJAVU, 11)
    cell_w, cell_h, cols = 170, 150, 8
    rows = (len(names) + cols - 1) // cols
    img = artlib.vertical_gradient((cols * cell_w, rows * cell_h), (96, 110, 124), (60, 70, 84))
    d = ImageDraw.Draw(img)
    for i, n in enumerate(names):
        pic = load(n)
        k = min(1.0, (cell_w - 16) / pic.size[0], (cell_h - 34) / pic.size[1])
        if k < 1.0:
            pic = pic.resize((max(1, int(pic.size[0] * k)), max(1, int(pic.size[1] * k))), Image.LANCZOS)
        x, y = (i % cols) * cell_w, (i // cols) * cell_h
        centre(img, pic, x + cell_w / 2, y + (cell_h - 20) / 2)
        d.text((x + cell_w / 2, y + cell_h - 10), n, font=small, anchor="mm", fill=(255, 255, 255))
    return img


def main():
    artlib.save_png(play_screen().convert("RGB"), artlib.doc("screen_play.png"))
    artlib.save_png(menu_screen().convert("RGB"), artlib.doc("screen_menu.png"))
    artlib.save_png(sheet().convert("RGB"), artlib.doc("pictures.png"))
    bgs = Image.new("RGBA", (800, 720), (40, 40, 40, 255))
    for i, n in enumerate(("bg_menu", "bg_play", "bg_battle", "bg_dialog", "bg_logo")):
        bgs.paste(load(n + ".png").resize((400, 240), Image.LANCZOS), ((i % 2) * 400, (i // 2) * 240))
    logo = load("bg_logo.png")
    centre(logo, load("harlix_logo.png"), 400, 240)
    bgs.paste(logo.resize((400, 240), Image.LANCZOS), (400, 480))
    artlib.save_png(bgs.convert("RGB"), artlib.doc("backgrounds.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
