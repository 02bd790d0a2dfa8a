"""What the waiting page looks like on the screen, with the window centred
on the 1920 x 1080 screen."""

from desktop import SCREEN_HEIGHT, SCREEN_WIDTH, colour, wait_for

BACKGROUND = colour("#0f172a")
TRACK = colour("#1e293b")
SEGMENT = colour("#38bdf8")

CENTRE = (SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2)
# The bar is 220 px wide, centred; its row depends on the fonts, so it is
# looked for in a band around the centre.
BAR_LEFT = CENTRE[0] - 110
BAR_WIDTH = 220
BAND_TOP = CENTRE[1] - 60
BAND_HEIGHT = 121


def bar_rows(xserver):
    """Screen rows in the band where the bar shows, at its centre column."""
    column = xserver.grab(CENTRE[0], BAND_TOP, 1, BAND_HEIGHT)
    return [BAND_TOP + i for i, row in enumerate(column) if row[0] in (TRACK, SEGMENT)]


def painted(xserver):
    """The page has painted: its background at the centre and its bar nearby."""
    return xserver.pixel(*CENTRE) == BACKGROUND and bar_rows(xserver)


def wait_until_painted(xserver, timeout=30):
    return wait_for(lambda: painted(xserver), timeout, "the waiting page to paint")


def segment_span(xserver, row):
    """The x range of the moving segment on the bar's row, if it shows."""
    xs = [BAR_LEFT + i for i, pixel in enumerate(xserver.grab(BAR_LEFT, row, BAR_WIDTH, 1)[0])
          if pixel == SEGMENT]
    return (xs[0], xs[-1]) if xs else None
