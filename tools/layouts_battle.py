#!/usr/bin/python3
"""Layouts of the battle screens: the search screen (uiSearch.json), the invitation dialog
(uiDialogInvite.json), the battle scene (uiBattleMode.json) and the result screen
(uiResult.json). The animations they play come with the other screens' generators.

Captions are scaled so that the longer of the English and the Vietnamese text fits its place:
widths come from the bitmap fonts' own advances and the text table. Run it again after
changing a text; the output is the same bytes for the same inputs.

    /usr/bin/python3 tools/layouts_battle.py
"""
import json
import os
import xml.etree.ElementTree as ET

from layoutlib import BODY, BROWN, PONY, RES, TITLE


class Font:
    def __init__(self, path):
        self.advance = {}
        self.kerning = {}
        with open(os.path.join(RES, path), encoding="utf-8") as f:
            for line in f:
                fields = dict(p.split("=", 1) for p in line.split()[1:] if "=" in p)
                if line.startswith("char "):
                    self.advance[int(fields["id"])] = int(fields["xadvance"])
                elif line.startswith("kerning "):
                    self.kerning[(int(fields["first"]), int(fields["second"]))] = int(fields["amount"])
                elif line.startswith("common "):
                    self.line_height = int(fields["lineHeight"])

    def width(self, text):
        best = 0
        for line in text.split("\n"):
            w, prev = 0, None
            for ch in line:
                code = ord(ch)
                w += self.advance.get(code, self.advance.get(32, 10))
                if prev is not None:
                    w += self.kerning.get((prev, code), 0)
                prev = code
            best = max(best, w)
        return best


FONTS = {PONY: Font(PONY), BODY: Font(BODY), TITLE: Font(TITLE)}


def read_texts():
    texts = {}
    for el in ET.parse(os.path.join(RES, "text", "text.xml")).getroot().iter("text"):
        texts[el.get("id")] = (el.get("en", ""), el.get("vi", ""))
    return texts


TEXTS = read_texts()


def fit(font, ids, max_width, largest, max_height=None, lines=1):
    """The scale at which the widest of the texts (both languages of each id, or plain texts)
    fits `max_width`, at most `largest`, rounded down to hundredths."""
    widest = 1
    for t in ids:
        for s in TEXTS.get(t, (t, t)):
            widest = max(widest, FONTS[font].width(s))
    scale = min(largest, max_width / widest)
    if max_height is not None:
        scale = min(scale, max_height / (FONTS[font].line_height * lines))
    return int(scale * 100) / 100.0


# --- Widgets ---------------------------------------------------------------------------------


def layout(name, size, position=(0, 0), children=(), **extra):
    w = {"type": "Layout", "name": name, "position": list(position), "size": list(size)}
    w.update(extra)
    w["children"] = list(children)
    return w


def image(name, picture, position, size=None, anchor=None, children=(), **extra):
    w = {"type": "ImageView", "name": name, "image": picture, "position": list(position)}
    if size:
        w["size"] = list(size)
    if anchor:
        w["anchor"] = list(anchor)
    w.update(extra)
    if children:
        w["children"] = list(children)
    return w


def label(name, text, font, position, scale=1.0, color=None, align="center", anchor=None, **extra):
    w = {"type": "TextBMFont", "name": name, "font": font, "text": text, "position": list(position),
         "align": align}
    if scale != 1.0:
        w["scale"] = scale
    if color:
        w["color"] = list(color)
    if anchor:
        w["anchor"] = list(anchor)
    w.update(extra)
    return w


def caption(text_id, size, largest=0.9, color=None, ids=None):
    """A button caption: a pony label named by its text id, centred on the button."""
    w, h = size
    scale = fit(PONY, ids or [text_id], w - 44, largest)
    return label(text_id, TEXTS[text_id][0], PONY, (w / 2, h / 2 + 2), scale, color)


def button(name, picture, position, caption_id=None, size=None, scale=None, **extra):
    sizes = {"btn_small": (160, 60), "btn_round": (64, 64), "btn_item": (72, 72), "button_": (64, 64)}
    natural = (240, 72)
    for prefix, s in sizes.items():
        if picture.startswith(prefix):
            natural = s
    stem = picture[:-4]
    pressed = stem + "_pressed.png"
    w = {"type": "Button", "name": name, "normal": picture, "position": list(position)}
    if os.path.exists(os.path.join(RES, pressed)):
        w["pressed"] = pressed
    if size:
        w["size"] = list(size)
    if scale:
        w["scale"] = scale
    w.update(extra)
    if caption_id:
        w["children"] = [caption(caption_id, size or natural)]
    return w


def dim_panel(name, children, visible=False):
    """A full-screen dialog backdrop that swallows the touches below it."""
    return layout(name, (800, 480), backgroundImage="dim.png", touchEnabled=True, visible=visible,
                  children=children)


def frame_title(text_id, frame_width=520, frame_height=340):
    """The title of a dialog_frame.png of this size, in its header band."""
    sx, sy = frame_width / 520.0, frame_height / 340.0
    band_width = 378 * sx
    scale = fit(PONY, [text_id], band_width - 40, 0.9, 44 * sy)
    return label(text_id, TEXTS[text_id][0], PONY, (259 * sx, frame_height - 29 * sy), scale)


def document(root):
    return {"version": 1, "designSize": [800, 480], "root": root}


# --- Screens ---------------------------------------------------------------------------------


def search():
    # The name field sits at (250, 120) of imgBoardInput: the code adds its layer at (-150, -200)
    # and the field at (400, 320) of that layer.
    board = image("imgBoardInput", "dialog_frame.png", (400, 240), size=(500, 320), children=[
        frame_title("TXT_YOUR_NAME", 500, 320),
        label("TXT_NAME_HINT", TEXTS["TXT_NAME_HINT"][0], BODY, (250, 178),
              fit(BODY, ["TXT_NAME_HINT"], 420, 0.9), BROWN),
        button("btnDialogOK", "btn_small_green.png", (135, 48), "TXT_OK"),
        button("btnDialogBack", "btn_small_red.png", (365, 48), "TXT_BACK"),
    ])
    return document(layout("root", (800, 480), children=[
        image("imgBackground", "bg_battle.png", (400, 240)),
        image("imgTitle", "banner_ribbon.png", (400, 424), children=[
            label("TXT_SEARCH_TITLE", TEXTS["TXT_SEARCH_TITLE"][0], PONY, (210, 50),
                  fit(PONY, ["TXT_SEARCH_TITLE"], 300, 0.9)),
        ]),
        button("btnBack", "btn_round_back.png", (46, 434)),
        # The waiting animation turns at the centre (the code places it); the text below it.
        label("bmlSearching", TEXTS["bmlSearching"][0], BODY, (400, 150),
              fit(BODY, ["bmlSearching", "TXT_LEADERBOARD_CONNECT_ERROR"], 700, 1.0)),
        # How long until the computer steps in; the code writes the seconds.
        label("bmlBotCountdown", TEXTS["TXT_BOT_COUNTDOWN"][0].replace("{s}", "15"), BODY, (400, 104),
              fit(BODY, ["TXT_BOT_COUNTDOWN"], 700, 0.8), visible=False),
        # Shown only while pressing it starts the battle (the code decides).
        button("btnStart", "btn_purple.png", (400, 50), "TXT_START", visible=False),
        dim_panel("pnInput", [board]),
    ]))


def dialog_invite():
    box_label_scale = fit(BODY, ["TXT_RECEIVE_INVITE"], 300, 0.9)
    box_label_width = max(FONTS[BODY].width(t) for t in TEXTS["TXT_RECEIVE_INVITE"]) * box_label_scale
    box_x = 260 - (36 + 12 + box_label_width) / 2 + 18
    frame = layout("pnDialogInvite", (520, 340), (140, 70), backgroundImage="dialog_frame.png",
                   touchEnabled=True, children=[
        frame_title("bmlInvite1"),
        # The inviting player's name (up to 9 characters) and what they want.
        label("bmlInvite3", "", PONY, (260, 236), 1.0, BROWN),
        label("bmlInvite2", TEXTS["bmlInvite2"][0], BODY, (260, 186),
              fit(BODY, ["bmlInvite2"], 440, 1.0), BROWN),
        {"type": "CheckBox", "name": "cbReceiveInvite", "box": "panel_small.png", "cross": "icon_check.png",
         "position": [box_x, 126], "size": [36, 36], "selected": True},
        label("TXT_RECEIVE_INVITE", TEXTS["TXT_RECEIVE_INVITE"][0], BODY, (box_x + 30, 126),
              box_label_scale, BROWN, align="left", anchor=[0, 0.5]),
        button("btnAccept", "btn_small_green.png", (145, 48), "TXT_ACCEPT"),
        button("btnCancel", "btn_small_red.png", (375, 48), "TXT_DECLINE"),
    ])
    # The root swallows every touch: the screen below waits for an answer.
    return document(layout("root", (800, 480), backgroundImage="dim.png", touchEnabled=True,
                           children=[frame]))


def battle_mode():
    score_scale = 0.55
    pause_frame = image("imgIGMFrame", "dialog_frame.png", (400, 240), children=[
        # A menu, not a pause: the clock and the opponent go on behind it, and it says so.
        frame_title("TXT_BATTLE_MENU"),
        label("TXT_BATTLE_GOES_ON", TEXTS["TXT_BATTLE_GOES_ON"][0], BODY, (260, 262),
              fit(BODY, ["TXT_BATTLE_GOES_ON"], 440, 0.8, 46, 2), BROWN),
        button("btnBack", "btn_green.png", (260, 204), "TXT_RESUME"),
        button("btnMenu", "btn_red.png", (260, 124), "TXT_GIVE_UP"),
        button("btnMusic", "button_music.png", (200, 48)),
        button("btnSound", "button_sound.png", (320, 48)),
    ])
    error_frame = image("imgConnectionFrame", "dialog_frame.png", (400, 240), children=[
        frame_title("TXT_CONNECTION_ERROR"),
        # What the player can do; the code writes it (and another text once the battle is over).
        label("bmlConnectionText", TEXTS["TXT_CONNECTION_RETRY_HINT"][0], BODY, (260, 180),
              fit(BODY, ["TXT_CONNECTION_RETRY_HINT", "TXT_BATTLE_NOT_RESUMED"], 440, 1.0, 120, 2), BROWN),
        button("btnRetry", "btn_small_green.png", (145, 48), "TXT_RETRY"),
        button("btnQuit", "btn_small_red.png", (375, 48), "TXT_GIVE_UP"),
    ])
    # The Retry caption also shows "see the result" once the battle cannot go on.
    error_frame["children"][2]["children"][0]["scale"] = fit(PONY, ["TXT_RETRY", "TXT_SEE_RESULT"], 160 - 44, 0.9)
    return document(layout("root", (800, 480), children=[
        image("imgBackground", "bg_battle.png", (400, 240)),
        # The board: tiles, path lines, selection markers and removal effects, added by the code;
        # under the strips and buttons, so that a path through the ring never crosses them.
        layout("pnTransparent", (800, 480)),
        # The top strip above the board (rows 1..6 end at y 435).
        image("imgScoreLeft", "score_panel_left.png", (112, 457), size=(214, 42), children=[
            label("bmlScoreLeft", "", PONY, (107, 22), score_scale),
        ]),
        image("imgScoreRight", "score_panel_right.png", (688, 457), size=(214, 42), children=[
            label("bmlScoreRight", "", PONY, (114, 22), score_scale),
            image("imgBot", "icon_bot.png", (16, 21), size=(34, 34), visible=False),
        ]),
        image("imgProcessBar", "timer_frame.png", (400, 458), size=(330, 26), children=[
            {"type": "LoadingBar", "name": "processBar", "image": "timer_fill.png", "position": [165, 13],
             "size": [322, 18], "percent": 100},
            label("bmlTimer", "", PONY, (165, 14), 0.5),
        ]),
        image("imgSignal", "icon_slow_link.png", (96, 30), size=(36, 36), visible=False),
        button("btnCheatHint", "btn_item_hint.png", (36, 34), size=(54, 54), visible=False),
        button("btnPause", "btn_round_pause.png", (766, 34), size=(54, 54)),
        dim_panel("pnIGM", [pause_frame]),
        dim_panel("pnConnectionError", [error_frame]),
    ]))


def result():
    row_scale = 0.7
    header_scale = fit(BODY, ["TXT_PLAYER", "TXT_SCORE", "TXT_REWARD"], 130, 0.85)
    columns = {"position": 55, "name": 200, "score": 375, "reward": 515}

    def row(n, y):
        return [
            label("bmlPosition%d" % n, str(n), PONY, (columns["position"], y), row_scale, BROWN),
            label("bmlName%d" % n, "", PONY, (columns["name"], y), row_scale, BROWN),
            label("bmlPlayerScore%d" % n, "0", PONY, (columns["score"], y), row_scale, BROWN),
            # The code narrows it when it shows the quit text instead of a number.
            label("bmlReward%d" % n, "0", PONY, (columns["reward"], y), row_scale, BROWN),
        ]

    table = image("imgBoarBG", "frame_result.png", (400, 232), size=(600, 280), children=[
        label("bmlResult", "", TITLE, (300, 230), fit(TITLE, ["bmlResultWin", "bmlResultLose", "bmlResultEqual",
                                                              "bmlResultQuit"], 520, 0.85)),
        label("TXT_PLAYER", TEXTS["TXT_PLAYER"][0], BODY, (columns["name"], 172), header_scale, BROWN),
        label("TXT_SCORE", TEXTS["TXT_SCORE"][0], BODY, (columns["score"], 172), header_scale, BROWN),
        label("TXT_REWARD", TEXTS["TXT_REWARD"][0], BODY, (columns["reward"], 172), header_scale, BROWN),
    ] + row(1, 122) + row(2, 62))
    return document(layout("root", (800, 480), children=[
        image("imgBackground", "bg_dialog.png", (400, 240)),
        image("imgBanner", "banner_ribbon.png", (400, 424), children=[
            label("TXT_RESULT_TITLE", TEXTS["TXT_RESULT_TITLE"][0], PONY, (210, 50),
                  fit(PONY, ["TXT_RESULT_TITLE"], 300, 0.9)),
        ]),
        table,
        button("btnLeaderBoard", "btn_yellow.png", (150, 48), "TXT_LEADERBOARD_TITLE"),
        button("btnFight", "btn_purple.png", (400, 48), "TXT_FIGHT_AGAIN"),
        button("btnBack", "btn_blue.png", (650, 48), "TXT_MAIN_MENU"),
    ]))


def write(path, doc):
    text = json.dumps(doc, ensure_ascii=False, indent=1) + "\n"
    with open(os.path.join(RES, path), "w", encoding="utf-8") as f:
        f.write(text)


def main():
    write("uiSearch.json", search())
    write("uiDialogInvite.json", dialog_invite())
    write("uiBattleMode.json", battle_mode())
    write("uiResult.json", result())


if __name__ == "__main__":
    main()
