"""What the game's picture shows, read from captures of its window: where the ball and the
paddles are, whether the banners show, a fresh game's first frames, the letterbox."""

from xgame import BLACK, BLUE, RED, WHITE, centred, shows_text, text_picture

FIELD = (0, 100, 1280, 620)
LOST_BANNER_AREA = (200, 300, 880, 120)
BLUE_COLUMNS = (0, 0, 10, 720)
RED_COLUMNS = (1270, 0, 10, 720)
PAUSE_AREA = (200, 380, 880, 60)
FPS_LABEL = (0, 0, 100, 24)


def ball(screen):
    """The ball's white disc in the field: (x, y, w, h)."""
    return screen.bounds(WHITE, FIELD)


def lost(screen):
    """The lost banner's red in the middle of the window, at whatever size it is scaled to:
    where the banner lies at 1280 x 720, relative to the window's size."""
    x, y, w, h = LOST_BANNER_AREA
    area = (x * screen.width // 1280, y * screen.height // 720,
            w * screen.width // 1280, h * screen.height // 720)
    return screen.count(RED, area) > 0


def on_a_fresh_diagonal(screen, lowest, highest=600):
    """The ball still travels its first diagonal: from x 640 and a start height in range."""
    found = ball(screen)
    if found is None or found[2:] != (40, 40):
        return False
    x, y = found[:2]
    travelled = x - 640
    return travelled >= 0 and travelled % 2 == 0 and lowest <= y - travelled <= highest


def check_fresh_game(test, screen, name, lowest, highest, high_score=0):
    """A game's first frames, exactly: separator, paddles at the start, the ball on its
    first diagonal from x 640, the labels, and black everywhere else."""
    where = screen.save(name)
    test.assertEqual(screen.count(WHITE, (0, 96, 1280, 2)), 2560, "separator rows, " + where)
    test.assertEqual(screen.count(WHITE, (0, 98, 1280, 2)), 0, where)
    test.assertEqual(screen.bounds(BLUE, FIELD), (0, 200, 10, 100), where)
    test.assertEqual(screen.bounds(RED, FIELD), (1270, 200, 10, 100), where)
    test.assertTrue(on_a_fresh_diagonal(screen, lowest, highest),
                    "the ball from (640, %d ... %d): %s" % (lowest, highest, where))
    high = "High Score: %d" % high_score
    for text, corner in [("Level: 1", centred("Level: 1", (200, 50))),
                         ("Current Score: 0", centred("Current Score: 0", (600, 50))),
                         (high, centred(high, (1050, 50)))]:
        test.assertTrue(shows_text(screen, text, corner), "%s label, %s" % (text, where))
    band = (0, 0, 1280, 100)
    test.assertEqual(screen.count(BLACK, band) + screen.count(WHITE, band), 128000, where)
    # Everything in the field but the sprites is black.
    sprites = 2000 + screen.count(WHITE, FIELD)
    test.assertEqual(screen.count(BLACK, FIELD) + sprites, 1280 * 620, where)


def shown_number(screen, label, centre, most=50):
    """The number a label of the band shows ("High Score: 3" gives 3), or None."""
    for number in range(most + 1):
        text = "%s: %d" % (label, number)
        if shows_text(screen, text, centred(text, centre)):
            return number
    return None


def high_score_after(lost_screen):
    """The high score a new game started from this lost picture shows."""
    return max(shown_number(lost_screen, "High Score", (1050, 50)),
               shown_number(lost_screen, "Current Score", (600, 50)))


def field_differs(a, b, area):
    x0, y0, w, h = area
    return any(a.values[y * a.width + x0:y * a.width + x0 + w] !=
               b.values[y * b.width + x0:y * b.width + x0 + w] for y in range(y0, y0 + h))


def size_is(width, height, condition=lambda s: True):
    """A condition on captures: of this size, and meeting condition."""
    return lambda s: (s.width, s.height) == (width, height) and condition(s)


def scale_for(width, height):
    """Where the 1280 × 720 picture lands in a window of this size, as the game puts it."""
    if width * 720 <= height * 1280:
        w, h = width, width * 720 // 1280
    else:
        w, h = height * 1280 // 720, height
    return (width - w) // 2, (height - h) // 2, w, h


def letterboxed(screen):
    """The picture is scaled for the capture's size: the separator's first row white across
    the picture, black bars around it, nothing white above the separator's rows."""
    x, y, w, h = scale_for(screen.width, screen.height)
    # The first scaled row that shows row 96: each shows the row under its centre.
    first_row = y + next(r for r in range(h) if (2 * r + 1) * 720 // (2 * h) >= 96)
    bars = [(0, 0, screen.width, y), (0, y + h, screen.width, screen.height - y - h),
            (0, 0, x, screen.height), (x + w, 0, screen.width - x - w, screen.height)]
    return (screen.count(WHITE, (x, first_row, w, 1)) == w and
            screen.count(WHITE, (0, first_row, screen.width, 1)) == w and
            all(screen.count(BLACK, bar) == bar[2] * bar[3] for bar in bars if bar[2] * bar[3]))


def paused(screen):
    _, _, rows = text_picture("Paused, press [P] to resume")
    return screen.count(WHITE, PAUSE_AREA) >= sum(row.count("1") for row in rows)


def blue_top(screen):
    found = screen.bounds(BLUE, BLUE_COLUMNS)
    return found[1] if found else None


def nearest_sources(scaled, source):
    """The source pixel each of scaled pixels shows: the one under its centre."""
    return [(2 * at + 1) * source // (2 * scaled) for at in range(scaled)]


def first_row_not_scaled_from(picture, screen, left_out):
    """The first row of the screen that is not the picture (a 1280 × 720 capture) scaled for
    the screen's size by nearest pixel and letterboxed in black, or None when every row is.
    Pixels that show the picture's area left out are not compared."""
    x0, y0, w, h = scale_for(screen.width, screen.height)
    lx, ly, lw, lh = left_out
    columns, rows = nearest_sources(w, 1280), nearest_sources(h, 720)
    kept = [x for x, c in enumerate(columns) if not lx <= c < lx + lw]
    for y in range(screen.height):
        shown = screen.values[y * screen.width:(y + 1) * screen.width]
        if not y0 <= y < y0 + h:
            if any(shown):
                return y
            continue
        if any(shown[:x0]) or any(shown[x0 + w:]):
            return y
        source = rows[y - y0]
        row = picture.values[source * 1280:(source + 1) * 1280]
        if ly <= source < ly + lh:
            if any(shown[x0 + x] != row[columns[x]] for x in kept):
                return y
        elif shown[x0:x0 + w] != [row[c] for c in columns]:
            return y
    return None
