"""Screenshots of the real game under Xvfb, for the README: the title, a level in play and the
game-over screen, plus the map of the sprite sheet.

usage: python3 tools/screenshots.py BUILD_FOLDER OUTPUT_FOLDER
"""
import os
import shutil
import sys
import time

build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
os.environ["TRASA_BUILD"] = build
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "real"))
import harness  # noqa: E402
import test_play  # noqa: E402

WAYPOINT_MARKER = (66, 0, 30, 30)


def markers(shot, region, offset):
    return [n for n in range(1, 89)
            if test_play.shows(shot, region, test_play.cell_centre(n)[0] - offset,
                               test_play.cell_centre(n)[1] - offset, every=3)]


def wait_route(display, waypoints):
    """The route's cells in order, once the board shows start, finish and all waypoints."""
    for _ in range(200):
        shot = display.pixels()
        start = markers(shot, test_play.START_MARKER, 17)
        finish = markers(shot, test_play.FINISH_MARKER, 17)
        middle = markers(shot, WAYPOINT_MARKER, 15)
        if len(start) == 1 and len(finish) == 1 and len(middle) == waypoints:
            return start + middle + finish
        time.sleep(0.05)
    raise SystemExit("no route showed")


def main():
    os.makedirs(out, exist_ok=True)
    display = harness.Display(24)
    game = harness.Game(env=display.env)
    try:
        time.sleep(2.0)
        display.move(400, 410)
        time.sleep(0.3)
        display.pixels().save_png(os.path.join(out, "title.png"))
        display.click(400, 410)
        for level in (1, 2):
            for cell in wait_route(display, level - 1):
                display.click(*test_play.cell_centre(cell))
                time.sleep(0.15)
            time.sleep(3.2)
        cells = wait_route(display, 2)
        display.click(*test_play.cell_centre(cells[0]))
        display.move(640, 470)
        time.sleep(0.5)
        display.pixels().save_png(os.path.join(out, "level.png"))
        display.key("Escape")
        time.sleep(0.5)
        display.move(400, 390)
        time.sleep(0.5)
        display.pixels().save_png(os.path.join(out, "game-over.png"))
        display.click(400, 390)
        game.wait(timeout=5)
    finally:
        game.stop()
        display.close()
    shutil.copy(os.path.join(build, "data_parts", "sheet_map.png"),
                os.path.join(out, "sheet-map.png"))


main()
