#!/usr/bin/python3
"""Draws the small pictures used by the headless demo and the UI tests (Resources/demo/pictures).

Plain shapes in flat colours, so a test can tell them apart by a pixel. Run with Debian's
/usr/bin/python3, which has Pillow.
"""
import os

from PIL import Image, ImageDraw


def save(img, name):
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources", "demo", "pictures")
    os.makedirs(root, exist_ok=True)
    img.save(os.path.join(root, name))


def button(fill, name):
    img = Image.new("RGBA", (120, 48), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, 119, 47), radius=10, fill=fill, outline=(255, 255, 255, 255), width=2)
    save(img, name)


def main():
    button((40, 110, 220, 255), "button.png")
    button((20, 60, 140, 255), "button_pressed.png")
    button((120, 120, 120, 255), "button_disabled.png")

    bar = Image.new("RGBA", (200, 20), (0, 0, 0, 0))
    d = ImageDraw.Draw(bar)
    for x in range(200):
        d.line((x, 0, x, 19), fill=(40, 160 + x // 4, 60, 255))
    save(bar, "bar.png")

    box = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    ImageDraw.Draw(box).rectangle((1, 1, 30, 30), fill=(250, 250, 250, 255), outline=(30, 30, 30, 255), width=2)
    save(box, "box.png")
    tick = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    ImageDraw.Draw(tick).line((6, 16, 13, 24, 26, 7), fill=(0, 150, 0, 255), width=4)
    save(tick, "tick.png")

    sprite = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    ImageDraw.Draw(sprite).ellipse((2, 2, 61, 61), fill=(220, 40, 40, 255), outline=(255, 220, 220, 255), width=3)
    save(sprite, "sprite.png")

    star = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    ImageDraw.Draw(star).polygon([(8, 0), (10, 6), (16, 6), (11, 10), (13, 16), (8, 12), (3, 16), (5, 10), (0, 6), (6, 6)],
                                 fill=(255, 220, 0, 255))
    save(star, "star.png")

    panel = Image.new("RGBA", (8, 8), (30, 40, 70, 255))
    save(panel, "panel.png")


if __name__ == "__main__":
    main()
