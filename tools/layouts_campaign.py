#!/usr/bin/env python3
"""Writes the layouts of the main menu and the campaign screens into Resources/:

    uiMainMenu.json, uiClassicMode.json, uiLevelComplete.json, uiSaveMe.json, uiInGameMenu.json,
    uiDailyResult.json

and the two flipbook animations made from the frame pictures that tools/make_ui.py draws:
matching_effect/matching_effect.ExportJson (the burst on a removed tile) and
starEffect/starEffect.ExportJson (a firework star, movement "zoom-in").

    python3 tools/layouts_campaign.py          # standard library only; same bytes every run

Captions are bitmap-font labels named by their text id. Their scale is computed here from the
fonts and the text table, so that the longer of the English and the Vietnamese text fits its
place with a margin; after changing a translation, run this again."""
import json
import os
import struct
import xml.etree.ElementTree as ET

from layoutlib import BODY, BROWN, PONY, RES, text_size


# --- Measuring ------------------------------------------------------------------------------

def load_texts():
    table = {}
    for el in ET.parse(os.path.join(RES, "text", "text.xml")).getroot().iter("text"):
        table.setdefault(el.get("id"), (el.get("en"), el.get("vi")))
    return table


TEXTS = load_texts()


def picture_size(path):
    with open(os.path.join(RES, path), "rb") as f:
        head = f.read(24)
    return list(struct.unpack(">II", head[16:24]))


# --- Widgets --------------------------------------------------------------------------------

def widget(kind, name, position, **keys):
    w = {"type": kind, "name": name, "position": [round(position[0], 1), round(position[1], 1)]}
    children = keys.pop("children", None)
    for k, v in keys.items():
        if v is not None:
            w[k] = v
    if children:
        w["children"] = children
    return w


def image(name, picture, position, size=None, children=None, **keys):
    return widget("ImageView", name, position, image=picture, size=size, children=children, **keys)


def button(name, picture, position, size=None, children=None, pressed=True, **keys):
    base = picture[:-4]
    return widget("Button", name, position, normal=picture, pressed=base + "_pressed.png" if pressed else None,
                  size=size, children=children, **keys)


def label(name, font, text, position, scale=None, anchor=None, color=None, align=None, **keys):
    return widget("TextBMFont", name, position, font=font, text=text, scale=scale, anchor=anchor, color=color,
                  align=align, **keys)


def caption(text_id, font, position, box, most=1.0, anchor=None, color=None, align="center", **keys):
    """A label named by its text id, scaled so that either language fits inside `box`."""
    en, vi = TEXTS[text_id]
    w = max(text_size(font, en)[0], text_size(font, vi)[0])
    h = max(text_size(font, en)[1], text_size(font, vi)[1])
    scale = min(most, box[0] / w, box[1] / h)
    return label(text_id, font, en, position, scale=round(scale, 3), anchor=anchor, color=color, align=align, **keys)


def panel(name, position, size, children, dim=False, visible=True, zOrder=None):
    keys = {"zOrder": zOrder}
    if dim:
        keys.update({"backgroundColor": [0, 0, 0], "backgroundOpacity": 150, "touchEnabled": True})
    return widget("Layout", name, position, size=size, anchor=[0, 0], children=children,
                  visible=None if visible else False, **keys)


def tile_button(name, icon, position, side=80):
    """An ivory tile with an icon on it (the menu's small buttons)."""
    icon_side = round(side * 0.6)
    return button(name, "panel_small.png", position, size=[side, side], pressed=False,
                  children=[image("", icon, [side / 2, side / 2], size=[icon_side, icon_side])])


def main_button(name, colour, text_id, position):
    return button(name, "btn_%s.png" % colour, position,
                  children=[caption(text_id, PONY, [120, 38], [200, 46])])


def small_button(name, colour, text_id, position):
    return button(name, "btn_small_%s.png" % colour, position,
                  children=[caption(text_id, PONY, [80, 32], [126, 36], most=0.8)])


def dialog(title_id, body, buttons, position=(400, 240), name=""):
    """dialog_frame.png with a title in its header band, body text and buttons along the bottom."""
    children = []
    if title_id:
        children.append(caption(title_id, PONY, [260, 313], [360, 40], most=0.85))
    children += body + buttons
    return image(name, "dialog_frame.png", list(position), children=children)


def body_text(text_id, position, box=(440, 150), most=1.0):
    return caption(text_id, BODY, list(position), list(box), most=most, color=BROWN)


def document(children):
    return {"version": 1, "designSize": [800, 480],
            "root": {"type": "Layout", "name": "root", "size": [800, 480], "anchor": [0, 0], "children": children}}


# --- Screens --------------------------------------------------------------------------------

def main_menu():
    update = panel("pnUpdate", [0, 0], [800, 480], visible=False, dim=True, children=[
        image("imgUpdateDialog", "dialog_confirm.png", [400, 240]),
        caption("TXT_UPDATE_AVAILABLE", BODY, [400, 280], [360, 110], color=BROWN),
        caption("TXT_UPDATE_REQUIRED", BODY, [400, 280], [360, 110], color=BROWN, visible=False),
        # Direct children of the full-width panel: a forced notice moves btnUpdate to x 400.
        small_button("btnUpdate", "green", "TXT_UPDATE", [305, 176]),
        small_button("btnClose", "red", "TXT_LATER", [495, 176]),
    ])
    confirm = panel("pnContinue", [0, 0], [800, 480], visible=False, dim=True, children=[
        image("imgConfirmDialog", "dialog_confirm.png", [400, 240], children=[
            caption("TXT_CONTINUE_QUESTION", BODY, [200, 150], [360, 100], color=BROWN),
            small_button("btnContinue", "green", "TXT_CONTINUE", [105, 56]),
            small_button("btnNewGame", "blue", "TXT_NEW_GAME", [295, 56]),
        ]),
    ])
    # "New game" over a campaign under way asks again, naming what goes (the code fills in the
    # level and the score).
    new_game = panel("pnNewGame", [0, 0], [800, 480], visible=False, dim=True, children=[
        image("imgNewGameDialog", "dialog_confirm.png", [400, 240], children=[
            caption("TXT_NEW_GAME_QUESTION", BODY, [200, 150], [360, 100], color=BROWN),
            small_button("btnNewGameNo", "green", "TXT_BACK", [105, 56]),
            small_button("btnNewGameYes", "red", "TXT_NEW_GAME", [295, 56]),
        ]),
    ])
    return document([
        image("imgBackGround", "bg_menu.png", [400, 240]),
        image("imgTitle", "gfx/localize/imgTitle_en.png", [400, 374]),
        main_button("btnPlay", "green", "TXT_PLAY", [400, 228]),
        main_button("btnBattle", "purple", "TXT_BATTLE", [272, 146]),
        # The daily board beside the battle, its streak (days in a row) at its right end.
        main_button("btnDaily", "blue", "TXT_DAILY", [528, 146]),
        image("imgStreak", "icon_star.png", [682, 146], size=[40, 38],
              children=[label("bmlStreak", PONY, "0", [46, 19], scale=0.75, anchor=[0, 0.5])]),
        tile_button("btnOption", "icon_settings.png", [60, 48]),
        tile_button("btnFanpage", "icon_fanpage.png", [148, 48]),
        tile_button("bntExit", "icon_exit.png", [236, 48]),
        tile_button("btnCampaign", "icon_level.png", [476, 48]),
        tile_button("btnLeaderBoard", "icon_trophy.png", [564, 48]),
        tile_button("btnTheme", "icon_theme.png", [652, 48]),
        tile_button("btnHelp", "icon_help.png", [740, 48]),
        confirm,
        new_game,
        update,
    ])


def hud_number(name, position, scale=0.75, anchor=None, color=None):
    return label(name, PONY, "0", position, scale=scale, anchor=anchor, color=color)


def price_badge(name, picture, price, at=(60, 12)):
    """A small coin or heart with the price on it, at the lower right corner of a 72-pixel button."""
    return [image(name, picture, list(at), size=[30, 28] if "heart" in picture else [30, 30],
                  children=[label("", PONY, price, [15, 14], scale=0.42)])]


def classic_mode():
    # Every picture at its own size: the software renderer copies unscaled pictures much faster
    # than scaled ones, and this scene is drawn every frame. The bars and buttons are drawn over
    # the board (x 40..760, y 75..435 on the design window): the top bar's band, pushed 13
    # pixels past the top, ends where the tiles begin.
    hud_y = 457
    return document([
        image("imgBackground", "bg_play.png", [400, 240]),
        image("imgTopBar", "top_bar.png", [400, 461]),
        image("imgLevel", "icon_level.png", [28, hud_y],
              children=[hud_number("bmlLevel", [44, 20], anchor=[0, 0.5])]),
        image("imgProcessBar", "timer_frame.png", [322, hud_y], children=[
            widget("LoadingBar", "processBar", [210, 16], image="timer_fill.png", percent=100),
            label("bmlTimer", PONY, "120/120", [210, 16], scale=0.55),
        ]),
        # The numbers are children of their icons, so that they move with them.
        image("imgHeart", "icon_heart.png", [566, hud_y],
              children=[hud_number("bmlLife", [44, 18.5], anchor=[0, 0.5])]),
        button("btnCoin", "icon_coin.png", [654, hud_y], pressed=False,
               children=[hud_number("bmlCoin", [50, 24], anchor=[0, 0.5])]),
        image("imgScore", "score_panel.png", [112, 36], children=[
            image("", "icon_star.png", [32, 28]),
            hud_number("bmlScore", [118, 28], scale=0.8),
        ]),
        # Each item carries its price on a badge in its lower right corner.
        button("btnHintItem", "btn_item_hint.png", [320, 37], children=price_badge("imgHintPrice", "icon_coin_small.png", "10")),
        button("btnTimeItem", "btn_item_time.png", [400, 37], children=price_badge("imgTimePrice", "icon_coin_small.png", "20")),
        button("btnSwapItem", "btn_item_swap.png", [480, 37], children=price_badge("imgSwapPrice", "icon_heart.png", "1")),
        button("btnPause", "btn_round_pause.png", [758, 38]),
    ])


def top_hud():
    """The bar with level and score on the left and the lives and coin capsules on the right."""
    return [
        image("imgTopBar", "top_bar.png", [400, 448], children=[
            image("", "icon_level.png", [34, 32]),
            hud_number("bmlLevel", [60, 32], anchor=[0, 0.5], scale=0.8),
            image("", "icon_star.png", [150, 32], size=[40, 38]),
            hud_number("bmlScore", [176, 32], anchor=[0, 0.5], scale=0.8),
        ]),
        image("imgLife", "panel_heart.png", [535, 448], children=[hud_number("bmlLife", [98, 24])]),
        image("imgCoin", "panel_coin.png", [705, 448], children=[hud_number("bmlCoin", [98, 24])]),
    ]


def rating_dialog(no_text):
    # zOrder 1: over the fireworks, which the level-complete screen adds to the layout later.
    return panel("pnRating", [0, 0], [800, 480], visible=False, dim=True, zOrder=1, children=[
        dialog("TXT_RATE", [image("", "icon_star.png", [260, 236]),
                            body_text("TXT_RATING_QUESTION", [260, 160], box=(440, 90))],
               [small_button("btnRatingYes", "green", "TXT_RATE", [165, 56]),
                small_button("btnRatingNo", "red", no_text, [355, 56])]),
    ])


def result_row(text_id, value_name, y, big=False):
    scale = 0.85 if big else 0.7
    return [caption(text_id, PONY, [60, y], [260, 34], most=scale, anchor=[0, 0.5], color=BROWN, align="left"),
            label(value_name, PONY, "0", [540, y], scale=scale, anchor=[1, 0.5], color=BROWN)]


def level_complete():
    board = panel("pnBoard", [100, 14], [600, 390], children=[
        image("", "frame_result.png", [300, 150], children=
              result_row("TXT_LEVEL", "bmlWinLevelValue", 226) + result_row("TXT_SCORE", "bmlScoreValue", 186) +
              result_row("TXT_BONUS", "bmlBonusValue", 146) + result_row("TXT_TOTAL_SCORE", "bmlTotalScoreValue", 100, True)),
        image("imgWinBanner", "gfx/localize/imgWin_en.png", [300, 320]),
        main_button("btnYes", "green", "TXT_NEXT", [300, 26]),
    ])
    return document([image("imgBackground", "bg_dialog.png", [400, 240])] + top_hud() + [board, rating_dialog("TXT_LATER")])


def fitted(font, texts, box, most=1.0):
    """The scale at which the longest of these runtime texts fits `box`."""
    w = max(text_size(font, t)[0] for t in texts)
    h = max(text_size(font, t)[1] for t in texts)
    return round(min(most, box[0] / w, box[1] / h), 3)


DAILY_ANSWERS = ("TXT_DAILY_KEPT", "TXT_DAILY_WAITING", "TXT_DAILY_REFUSED", "TXT_DAILY_WRONG_DAY",
                 "TXT_DAILY_OFFLINE", "TXT_DAILY_FAILED", "TXT_DAILY_CLOSED")


def daily_result():
    answers = [t.replace("%d", "100") for i in DAILY_ANSWERS for t in TEXTS[i]]
    streaks = [t.replace("%d", "1000") for t in TEXTS["TXT_DAILY_STREAK"]]
    board = panel("pnBoard", [100, 14], [600, 390], children=[
        image("", "frame_result.png", [300, 170], children=
              result_row("TXT_SCORE", "bmlScoreValue", 226) + result_row("TXT_TIME", "bmlTimeValue", 180) + [
                  label("bmlAnswer", BODY, "", [300, 128], scale=fitted(BODY, answers, (500, 34)), color=BROWN),
                  label("bmlDailyStreak", BODY, "", [300, 90], scale=fitted(BODY, streaks, (500, 30)), color=BROWN),
              ]),
        caption("TXT_DAILY_TITLE", PONY, [300, 340], [440, 56]),
        small_button("btnAgain", "green", "TXT_DAILY_AGAIN", [110, 26]),
        small_button("btnBoard", "blue", "TXT_DAILY_RANKING", [300, 26]),
        small_button("btnMenu", "red", "TXT_MAIN_MENU", [490, 26]),
    ])
    return document([image("imgBackground", "bg_dialog.png", [400, 240])] + top_hud() + [board])


def save_me():
    offers = [
        panel("pnAddTime", [0, 0], [520, 340], visible=False, children=[
            caption("TXT_TIME_UP", PONY, [260, 313], [360, 40], most=0.85),
            image("", "icon_clock.png", [260, 222], size=[51, 60]),
            body_text("TXT_CONTINUE_OFFER", [260, 146], box=(440, 70)),
        ]),
        panel("pnAddLife", [0, 0], [520, 340], visible=False, children=[
            caption("TXT_OUT_OF_LIVES", PONY, [260, 313], [360, 40], most=0.85),
            image("", "icon_heart.png", [260, 222], size=[60, 56]),
            body_text("TXT_LIVES_OFFER", [260, 146], box=(440, 70)),
        ]),
    ]
    board = panel("pnBoard", [0, 0], [800, 416], children=[
        dialog(None, offers, [small_button("btnYes", "green", "TXT_CONTINUE", [165, 56]),
                              small_button("btnNo", "red", "TXT_GIVE_UP", [355, 56])], position=(400, 208)),
    ])
    ads = panel("pnAds", [0, 0], [800, 480], visible=False, dim=True, children=[
        # One of the three bodies shows: the advertisement offer where the shell can show one,
        # else the daily gift, or the word that today's gift is taken.
        dialog("TXT_NOT_ENOUGH_COINS", [image("", "icon_coin.png", [260, 226], size=[60, 60]),
                                        body_text("TXT_ADS_OFFER", [260, 150], box=(440, 80)),
                                        body_text("TXT_GIFT_OFFER", [260, 150], box=(440, 80)) | {"visible": False},
                                        body_text("TXT_GIFT_USED", [260, 150], box=(440, 80)) | {"visible": False}],
               [small_button("btnAdsYes", "green", "TXT_YES", [165, 56]),
                small_button("btnAdsNo", "red", "TXT_NO", [355, 56])]),
    ])
    return document([image("imgBackground", "bg_dialog.png", [400, 240])] + top_hud() +
                    [board, rating_dialog("TXT_NO"), ads])


def in_game_menu():
    return document([
        image("imgBackground", "bg_dialog.png", [400, 240]),
        image("", "panel.png", [400, 194], size=[360, 340]),
        # The title on the ribbon every screen's title has, so that it does not look like a button.
        image("imgBanner", "banner_ribbon.png", [400, 408],
              children=[caption("TXT_PAUSE", PONY, [210, 47], [310, 40], most=0.95)]),
        main_button("btnResume", "green", "TXT_RESUME", [400, 304]),
        # A new deal of the level costs a life: the badge says so.
        button("btnRestart", "btn_yellow.png", [400, 226],
               children=[caption("TXT_RESTART_LEVEL", PONY, [104, 38], [168, 46])]
               + price_badge("imgRestartPrice", "icon_heart.png", "1", at=(216, 37))),
        main_button("btnMainMenu", "blue", "TXT_MAIN_MENU", [400, 148]),
        button("btnMusic", "button_music.png", [320, 68], pressed=False),
        button("btnSound", "button_sound.png", [400, 68], pressed=False),
        # The level's slide: the scene draws its arrows over this frame.
        image("imgSlide", "panel_small.png", [480, 68], size=[64, 64]),
    ])


LAYOUTS = {
    "uiMainMenu.json": main_menu,
    "uiClassicMode.json": classic_mode,
    "uiLevelComplete.json": level_complete,
    "uiSaveMe.json": save_me,
    "uiInGameMenu.json": in_game_menu,
    "uiDailyResult.json": daily_result,
}


def flipbook(armature, movement, folder, frames, rate, hide_at_end, scale=None):
    """One bone showing the pictures folder/folder_0.png .. in turn, one per frame of `rate`."""
    keys = [{"frame": i, "display": i} for i in range(frames)]
    if scale is not None:
        keys = [dict(k, scale=scale) for k in keys]
    if hide_at_end:
        keys.append({"frame": frames, "display": -1})  # played once, it leaves nothing behind
    displays = ["%s/%s_%d.png" % (folder, folder, i) for i in range(frames)]
    return {"version": 1, "frameRate": rate, "armatures": [{
        "name": armature,
        "bones": [{"name": armature, "parent": "", "zOrder": 0, "displays": displays}],
        "movements": [{"name": movement, "duration": frames, "loop": False,
                       "tracks": [{"bone": armature, "frames": keys}]}],
    }]}


ANIMATIONS = {
    # 8 frames at 30 per second: a quarter of a second, then gone.
    "matching_effect/matching_effect.ExportJson":
        lambda: flipbook("matching_effect", "burst", "matching_effect", 8, 30, True),
    # 10 frames at 30 per second: the star zooms in, overshoots and settles in the third of a
    # second a firework star lives; it ends on the settled star. Twenty of them fly from each
    # burst, so each is drawn small (the pictures are 96 x 96).
    "starEffect/starEffect.ExportJson":
        lambda: flipbook("starEffect", "zoom-in", "starEffect", 10, 30, False, scale=0.35),
}


def dump(value, indent=0):
    """JSON with one key per line and short lists of numbers on one line, easy to read and diff."""
    pad = "  " * indent
    if isinstance(value, dict):
        items = ['%s  %s: %s' % (pad, json.dumps(k), dump(v, indent + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list) and all(not isinstance(v, (dict, list)) for v in value):
        return "[" + ", ".join(json.dumps(v, ensure_ascii=False) for v in value) + "]"
    if isinstance(value, list):
        return "[\n" + ",\n".join(pad + "  " + dump(v, indent + 1) for v in value) + "\n" + pad + "]"
    return json.dumps(value, ensure_ascii=False)


def main():
    for name, make in list(LAYOUTS.items()) + list(ANIMATIONS.items()):
        text = dump(make()) + "\n"
        with open(os.path.join(RES, name), "w", encoding="utf-8") as f:
            f.write(text)
        print("wrote", name)


if __name__ == "__main__":
    main()
