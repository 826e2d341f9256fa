#!/usr/bin/env python3
"""Makes the single page: index.html with the game (its .wasm inside), the font, the icon and
the licences in it.

    single_page.py index.html zerrit_single.js font.otf zerrit.html icon.png licence.txt..."""

import base64
import os
import sys

page_path, game_path, font_path, out_path, icon_path, *licence_paths = sys.argv[1:]
page = open(page_path, encoding="utf-8").read()
game = open(game_path, encoding="utf-8").read()
font = base64.b64encode(open(font_path, "rb").read()).decode("ascii")
icon = base64.b64encode(open(icon_path, "rb").read()).decode("ascii")
if "</script" in game:
    sys.exit("single_page.py: the game's script would end its <script> element early")
# Each licence in a comment of its own, named as in the folder: the one file carries them all.
licences = ""
for path in licence_paths:
    text = open(path, encoding="utf-8").read()
    if "-->" in text or "--!>" in text:
        sys.exit("single_page.py: " + path + " would end its comment early")
    licences += "<!-- licenses/" + os.path.basename(path) + "\n" + text + "-->\n"
for old, new in [('<script src="zerrit.js"></script>', "<script>\n" + game + "\n</script>"),
                 ("zerritFont: 'SigmaFive.otf'", "zerritFont: 'data:font/otf;base64," + font + "'"),
                 ('href="zerrit.png"', 'href="data:image/png;base64,' + icon + '"'),
                 ("</body>", licences + "</body>")]:
    if page.count(old) != 1:
        sys.exit("single_page.py: index.html has no single " + old)
    page = page.replace(old, new)
open(out_path, "w", encoding="utf-8").write(page)
