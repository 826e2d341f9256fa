#!/usr/bin/env python3
"""Makes the single page: index.html with the game (its .wasm inside) and the font in it.

    single_page.py index.html zerrit_single.js font.otf zerrit.html"""

import base64
import sys

page_path, game_path, font_path, out_path = sys.argv[1:]
page = open(page_path, encoding="utf-8").read()
game = open(game_path, encoding="utf-8").read()
font = base64.b64encode(open(font_path, "rb").read()).decode("ascii")
if "</script" in game:
    sys.exit("single_page.py: the game's script would end its <script> element early")
for old, new in [('<script src="zerrit.js"></script>', "<script>\n" + game + "\n</script>"),
                 ("zerritFont: 'SigmaFive.otf'", "zerritFont: 'data:font/otf;base64," + font + "'")]:
    if page.count(old) != 1:
        sys.exit("single_page.py: index.html has no single " + old)
    page = page.replace(old, new)
open(out_path, "w", encoding="utf-8").write(page)
