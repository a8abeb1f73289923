#!/usr/bin/python3
"""Writes the layouts of the start-up logo and the side screens: uiLogo.json, uiLeaderBoard.json,
uiOption.json, uiHelp.json, uiTheme.json and uiExit.json into Resources/, and the leaderboard's
waiting animation animWait/animWait.ExportJson from its twelve frame pictures.

Captions are scaled from the bitmap fonts' own advances so that the longer of the English and
the Vietnamese text fits its place with a margin. The output is deterministic; run it again after
changing a text that one of these layouts shows:

    /usr/bin/python3 tools/layouts_side.py
"""
import json
import os
import xml.etree.ElementTree as ET

from layoutlib import BODY, BROWN, PONY, RES
from layoutlib import text_size as measure

TAB_BROWN = [132, 86, 0]


# --- Fonts and texts ------------------------------------------------------------------------

def load_texts():
    tree = ET.parse(os.path.join(RES, "text", "text.xml"))
    return {t.get("id"): (t.get("en"), t.get("vi")) for t in tree.getroot().iter("text")}


TEXTS = load_texts()


def text_size(font, text):
    return measure(font, text, missing_code=63, missing_width=16)


def fit_scale(font, text_id, width, height, largest=1.0):
    """The scale at which both translations of text_id fit inside width x height."""
    scale = largest
    for text in TEXTS[text_id]:
        w, h = text_size(font, text)
        scale = min(scale, width / max(w, 1), height / max(h, 1))
    return round(scale, 3)


# --- Widgets --------------------------------------------------------------------------------

def layout(name, children, size=(800, 480), **extra):
    w = {"type": "Layout", "name": name, "size": list(size), "children": children}
    w.update(extra)
    return w


def image(name, picture, pos, **extra):
    w = {"type": "ImageView", "name": name, "image": picture, "position": list(pos)}
    w.update(extra)
    return w


def label(name, font, pos, text="", **extra):
    w = {"type": "TextBMFont", "name": name, "font": font, "text": text, "position": list(pos)}
    w.update(extra)
    return w


def caption(text_id, box, font=PONY, pos=None, margin=0.8, largest=1.0, name=None, **extra):
    """A label named by its text id (or `name`), centred at `pos` (the middle of a box of size
    `box` in the parent's space by default), scaled so that both translations fit the box."""
    w, h = box
    scale = fit_scale(font, text_id, w * margin, h * margin, largest)
    return label(name or text_id, font, pos or (w / 2, h / 2), TEXTS[text_id][0], scale=scale, **extra)


def button(name, picture, pos, size, children=(), pressed=True, **extra):
    w = {"type": "Button", "name": name, "normal": picture, "position": list(pos), "children": list(children)}
    if pressed:
        w["pressed"] = picture.replace(".png", "_pressed.png")
    w.update(extra)
    return w


def main_button(name, colour, pos, text_id):
    return button(name, f"btn_{colour}.png", pos, (240, 72), [caption(text_id, (240, 72), margin=0.78, largest=0.85)])


def small_button(name, colour, pos, text_id):
    return button(name, f"btn_small_{colour}.png", pos, (160, 60),
                  [caption(text_id, (160, 60), margin=0.78, largest=0.8)])


def round_button(name, shape, pos):
    return button(name, f"btn_round_{shape}.png", pos, (64, 64))


def ribbon(name, text_id, pos, scale=0.75):
    """The title ribbon with its caption (the ribbon's band is about 330 x 46 of its 420 x 90)."""
    return image(name, "banner_ribbon.png", pos, scale=scale,
                 children=[caption(text_id, (330, 46), pos=(210, 47), margin=0.95)])


def background(picture="bg_menu.png"):
    return image("imgBackground", picture, (400, 240))


def document(root):
    return {"version": 1, "designSize": [800, 480], "root": root}


def write(name, root):
    path = os.path.join(RES, name)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document(root), f, ensure_ascii=False, indent=1)
        f.write("\n")


# --- Screens --------------------------------------------------------------------------------

def logo():
    return layout("root", [
        background("bg_logo.png"),
        image("imgLogo", "harlix_logo.png", (400, 250)),
        caption("TXT_COUNTRY_ERROR", (760, 40), font=BODY, pos=(400, 36), margin=1.0, largest=0.8,
                visible=False, name="bmlStatus", color=BROWN),
    ])


def leaderboard():
    # 180 x 56 tabs drawn 101 x 31: seven in a row, 104 apart and 18 more between the boards and the
    # periods, inside the list's frame with room for the chosen tab's growth.
    tab_scale = 0.56
    tab_w, tab_h = 180, 56
    tab_step, group_gap, first_tab = 104, 18, 79
    tab_x = [first_tab + tab_step * i + (group_gap if i >= 3 else 0) for i in range(7)]
    periods_centre = (tab_x[3] + tab_x[6]) // 2

    tab_labels = ("bmlCampaign", "bmlBattle", "bmlDailyBoard", "TXT_LEADERBOARD_DAILY", "TXT_LEADERBOARD_WEEKLY",
                  "TXT_LEADERBOARD_MONTHLY", "TXT_LEADERBOARD_ALL")
    # One size for every tab caption: the one at which the longest fits.
    label_scale = min(fit_scale(PONY, i, tab_w * 0.82, tab_h * 0.82) for i in tab_labels)

    def tab(name, label_id, x):
        return button(name, "button_yellow.png", (x, 400), (tab_w, tab_h), pressed=False, scale=tab_scale,
                      children=[label(label_id, PONY, (tab_w / 2, tab_h / 2), TEXTS[label_id][0], scale=label_scale,
                                      color=TAB_BROWN)])

    # The frame is drawn a little taller than its picture, so that the list's top line (at the
    # list's top edge, 360 up in the frame) clears the frame's border.
    board = image("imgBoard", "frame_list.png", (400, 192), size=[780, 376], children=[
        # The own line sits on this strip, at the height of bmlYourNo.
        layout("pnOwnLine", [], size=(740, 50), position=[20, 14], backgroundColor=[40, 70, 130],
               backgroundOpacity=200),
        label("bmlYourNo", PONY, (560, 52), TEXTS["bmlYourNo"][0], anchor=[0, 1], scale=0.6,
              color=[255, 220, 90]),
        small_button("btnRename", "blue", (680, 39), "TXT_RENAME") | {"scale": 0.75},
        caption("TXT_LEADERBOARD_CONNECT_ERROR", (780, 280), font=BODY, pos=(390, 220), margin=0.9,
                largest=1.0, visible=False, color=BROWN, align="center"),
        label("bmlError", BODY, (390, 220), "", visible=False, color=BROWN, align="center"),
    ])
    error_scale = max(fit_scale(BODY, i, 700, 120) for i in ("TXT_LEADERBOARD_NO_ANSWER", "TXT_LEADERBOARD_NO_RESULTS"))
    board["children"][-1]["scale"] = min(1.0, error_scale)

    list_view = layout("pnBoard", [
        tab("btnCampaign", "bmlCampaign", tab_x[0]),
        tab("btnBattle", "bmlBattle", tab_x[1]),
        tab("btnDailyBoard", "bmlDailyBoard", tab_x[2]),
        tab("btnDaily", "TXT_LEADERBOARD_DAILY", tab_x[3]),
        tab("btnWeekly", "TXT_LEADERBOARD_WEEKLY", tab_x[4]),
        tab("btnMonthly", "TXT_LEADERBOARD_MONTHLY", tab_x[5]),
        tab("btnAllTime", "TXT_LEADERBOARD_ALL", tab_x[6]),
        # The day board's day in place of the periods: the day before, the day, the day after.
        round_button("btnDayBack", "left", (periods_centre - 108, 400)) | {"scale": 0.6, "visible": False},
        label("bmlDay", PONY, (periods_centre, 400), "2026-12-31", scale=0.6, visible=False),
        round_button("btnDayNext", "right", (periods_centre + 108, 400)) | {"scale": 0.6, "visible": False},
        board,
    ])

    dialog = image("imgBoardInput", "dialog_frame.png", (400, 230), children=[
        caption("TXT_YOUR_NAME", (480, 50), pos=(260, 306), margin=0.9),
        # The name field is placed by code at (110, 175), 300 x 30.
        layout("pnNameField", [], size=(308, 38), position=[106, 171], backgroundColor=[90, 50, 20]),
        # How many characters are left; the code writes it as the player types.
        label("bmlNameLeft", BODY, (260, 230), TEXTS["TXT_NAME_LEFT"][0].replace("{n}", "9"), color=BROWN,
              align="center", scale=fit_scale(BODY, "TXT_NAME_LEFT", 440, 30, largest=0.8)),
        label("bmlNameError", BODY, (260, 120), "", visible=False, color=[200, 40, 30], align="center",
              scale=min(1.0, max(fit_scale(BODY, i, 460, 64) for i in ("TXT_NAME_EMPTY", "TXT_NAME_REFUSED")))),
        small_button("btnDialogBack", "red", (150, 50), "TXT_CANCEL"),
        small_button("btnDialogOK", "green", (370, 50), "TXT_OK"),
    ])
    name_entry = layout("pnInput", [dialog], visible=False, backgroundImage="dim.png", touchEnabled=True)

    return layout("root", [
        background(),
        ribbon("imgBanner", "TXT_LEADERBOARD_TITLE", (400, 451), scale=0.56),
        round_button("btnBack", "back", (756, 442)),
        list_view,
        name_entry,
    ])


def option():
    def switch(name, picture, pos, text_id):
        x, y = pos
        return [
            button(name, picture, pos, (64, 64), pressed=False),
            caption(text_id, (150, 50), pos=(x + 44 + 75, y), margin=1.0, color=BROWN),
        ]

    panel = image("imgPanel", "dialog_confirm.png", (400, 250), size=[560, 290])
    return layout("root", [
        background(),
        panel,
        ribbon("imgBanner", "TXT_OPTIONS", (400, 432)),
        round_button("btnBack", "back", (756, 442)),
        *switch("btnMusic", "button_music.png", (190, 345), "TXT_MUSIC"),
        *switch("btnSound", "button_sound.png", (450, 345), "TXT_SOUND"),
        caption("TXT_LANGUAGE", (150, 50), pos=(230, 258), margin=1.0, color=BROWN),
        button("btnLanguage", "btn_blue.png", (470, 258), (240, 72),
               [caption("TXT_LANGUAGE_NAME", (240, 72), margin=0.78, largest=0.85)]),
        main_button("btnRating", "yellow", (265, 162), "TXT_RATE"),
        main_button("btnAbout", "yellow", (535, 162), "TXT_MORE_GAMES"),
        main_button("btnHelp", "green", (400, 56), "TXT_HELP"),
        label("bmlID", BODY, (16, 12), "ID: ", anchor=[0, 0], scale=0.75),
    ])


def help_pages():
    small = 0.7

    def note(text_id, pos, width, height=40, largest=small):
        return caption(text_id, (width, height), font=BODY, pos=pos, margin=1.0, largest=largest, align="center")

    # Board A of page 1 spans x 113..303, B 498..688: the rule sits between them.
    page1 = layout("pnPage_01", [
        note("TXT_HELP_RULE", (400, 240), 170, 300, largest=0.75),
        note("TXT_HELP_STRAIGHT", (208, 250), 180),
        note("TXT_HELP_AROUND", (593, 250), 180),
        note("TXT_HELP_ONE_TURN", (208, 24), 180),
        note("TXT_HELP_TWO_TURNS", (593, 24), 180),
    ])
    # Page 2's boards span x 74..262 and 539..727.
    page2 = layout("pnPage_02", [
        note("TXT_HELP_SLIDE", (400, 372), 700, 60, largest=0.8),
        image("imgArrow", "btn_round_right.png", (400, 300), scale=0.5),
        note("TXT_HELP_SHUFFLE", (400, 245), 260, 70),
        note("TXT_HELP_HINT", (400, 115), 260, 70),
    ], visible=False)
    return layout("root", [
        background(),
        ribbon("imgBanner", "TXT_HELP", (400, 446), scale=0.6),
        round_button("btnBack", "back", (756, 442)),
        round_button("btnLeft", "left", (36, 240)),
        round_button("btnRight", "right", (764, 240)),
        page1,
        page2,
    ])


def theme():
    return layout("root", [
        background(),
        ribbon("imgBanner", "TXT_CHOOSE_THEME", (400, 432)),
        round_button("btnBack", "back", (756, 442)),
        image("imgBoard", "frame_theme.png", (400, 250)),
        round_button("btnLeft", "left", (180, 250)),
        round_button("btnRight", "right", (620, 250)),
        label("bmlType", PONY, (400, 118), "11/11", scale=0.9),
        main_button("btnYes", "green", (400, 50), "TXT_OK"),
    ])


def exit_screen():
    dialog = image("imgDialog", "dialog_confirm.png", (400, 240), children=[
        caption("TXT_EXIT_QUESTION", (360, 90), font=BODY, pos=(200, 150), margin=1.0, color=BROWN),
        small_button("btnCancel", "green", (105, 50), "TXT_NO"),
        small_button("btnExit", "red", (295, 50), "TXT_YES"),
    ])
    return layout("root", [
        background(),
        image("imgIcon", "icon_exit.png", (400, 410), scale=1.5),
        dialog,
    ])


def wait_animation():
    """The waiting spinner: its twelve frames, two animation frames each, looping (0.8 s a turn)."""
    frames = 12
    return {
        "version": 1,
        "frameRate": 30,
        "armatures": [{
            "name": "animWait",
            "bones": [{"name": "spinner", "parent": "", "zOrder": 0,
                       "displays": [f"animWait/animWait_{i}.png" for i in range(frames)]}],
            "movements": [{
                "name": "wait", "duration": 2 * frames, "loop": True,
                "tracks": [{"bone": "spinner",
                            "frames": [{"frame": 2 * i, "display": i} for i in range(frames)]}],
            }],
        }],
    }


def main():
    with open(os.path.join(RES, "animWait", "animWait.ExportJson"), "w", encoding="utf-8") as f:
        json.dump(wait_animation(), f, indent=1)
        f.write("\n")
    write("uiLogo.json", logo())
    write("uiLeaderBoard.json", leaderboard())
    write("uiOption.json", option())
    write("uiHelp.json", help_pages())
    write("uiTheme.json", theme())
    write("uiExit.json", exit_screen())


if __name__ == "__main__":
    main()
