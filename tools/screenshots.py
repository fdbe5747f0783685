"""Screenshots of the real game under Xvfb, for the README: the title, a level in play and the
game-over screen, a piece of the title on a desktop at 200 %, plus the map of the sprite sheet;
with --page, the page's title in Chromium as a landscape phone shows it (smoothly scaled down)
and a piece of it in a large window (each picture pixel a crisp square of device pixels).

usage: python3 tools/screenshots.py BUILD_FOLDER OUTPUT_FOLDER [--page WEB_FOLDER]
"""
import os
import shutil
import sys
import unittest

build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
os.environ["TRASA_BUILD"] = build
if "--page" in sys.argv:
    os.environ["TRASA_PAGE"] = os.path.abspath(sys.argv[sys.argv.index("--page") + 1])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "real"))
import harness  # noqa: E402


class Screenshots(harness.GameTest):
    def route_cells(self, waypoints):
        """The route's cells, start first and finish last, once the board shows them all."""
        def found(shot):
            start = harness.marker_cells(shot, "start_marker")
            middle = harness.marker_cells(shot, "waypoint_marker")
            finish = harness.marker_cells(shot, "finish_marker")
            if len(start) == 1 and len(finish) == 1 and len(middle) == waypoints:
                return start + middle + finish
            return None
        self.park_pointer()
        return self.wait_for(found, 10, "a whole route")

    def play_level(self, cells):
        """Press every marker in route order; levels 1 and 2 have at most one waypoint, so the
        order needs no reading of the lines."""
        for cell in cells:
            self.display.click(*harness.cell_centre(cell))
            self.park_pointer()
            self.wait_for(lambda s, c=cell: c not in harness.marker_cells(s, "waypoint_marker")
                          and c not in harness.marker_cells(s, "start_marker"), 10, "a hit")

    def runTest(self):
        os.makedirs(out, exist_ok=True)
        self.start(24)
        self.wait_for_title()
        x1, y1, x2, y2 = harness.ZONES["start_outer_frame"]
        self.wait_for(lambda s: harness.close_colour(s.rgb(x1, (y1 + y2) // 2),
                                                     harness.colour("color_backdrop")),
                      what="the Start button")
        self.display.move(*harness.zone_centre("start_hover_zone"))
        inner = harness.ZONES["start_inner_frame"]
        self.wait_for(lambda s: harness.close_colour(s.rgb(inner[0], inner[1] + 5),
                                                     harness.colour("color_accent")),
                      what="Start lit")
        self.display.pixels().save_png(os.path.join(out, "title.png"))
        self.display.click(*harness.zone_centre("start_hover_zone"))
        for level in (1, 2):
            self.play_level(self.route_cells(level - 1))
            self.wait_for(lambda s: harness.shows_at(s, "level_banner"), 10, "level banner")
        cells = self.route_cells(2)
        self.display.click(*harness.cell_centre(cells[0]))
        self.display.move(640, 470)
        self.wait_for(lambda s: cells[0] not in harness.marker_cells(s, "start_marker"), 10,
                      "the start marker hit")
        self.display.pixels().save_png(os.path.join(out, "level.png"))
        self.leave_by_escape()
        self.display.move(*harness.zone_centre("quit_zone"))
        seed = harness.PLACES["quit_seed"]
        self.wait_for(lambda s: harness.close_colour(s.rgb(*seed),
                                                     harness.colour("color_highlight")),
                      what="quit lit")
        self.display.pixels().save_png(os.path.join(out, "game-over.png"))
        self.quit()
        shutil.copy(os.path.join(harness.PARTS, "sheet_map.png"),
                    os.path.join(out, "sheet-map.png"))
        self.doCleanups()
        self.scaled_title()

    def scaled_title(self):
        """The title on a desktop at 200 % (GDK_SCALE=2), Start lit: a piece of it at the
        screen's own pixels, each picture pixel a square of four."""
        self.display = harness.Display(24, size=(1700, 1300))
        self.addCleanup(self.display.close)
        self.game = harness.Game(env=dict(self.display.env, GDK_SCALE="2"))
        self.addCleanup(self.game.stop)
        self.display.scale = 2
        self.wait_for_title()
        x1, y1, _, y2 = harness.ZONES["start_outer_frame"]
        self.wait_for(lambda s: harness.close_colour(s.rgb(x1, (y1 + y2) // 2),
                                                     harness.colour("color_backdrop")),
                      what="the Start button")
        self.display.move(*harness.zone_centre("start_hover_zone"))
        inner = harness.ZONES["start_inner_frame"]
        self.wait_for(lambda s: harness.close_colour(s.rgb(inner[0], inner[1] + 5),
                                                     harness.colour("color_accent")),
                      what="Start lit")
        hover = harness.ZONES["start_hover_zone"]
        self.display.move(hover[2] - 4, (hover[1] + hover[3]) // 2)
        shot = self.display.pixels()
        shot.scale, shot.origin = 1, (2 * 204, 2 * 280)  # credit line and Start, below the panel
        shot.save_png(os.path.join(out, "desktop-2x.png"), 800, 300)


if "--page" in sys.argv:
    # The page's tests read its build as they load: only when there is one to show.
    import web_browsers  # noqa: E402

    class PageShots(web_browsers.InBrowser):
        browser = "chromium"

        def shot(self, size, name, crop=None):
            """The page's title with its Start button, in a window of `size`; `crop` the part kept,
            in screen pixels (left, top, width, height)."""
            server = web_browsers.Server(os.environ["TRASA_PAGE"])
            self.addCleanup(server.close)
            self.open(server.url, size=size)
            # The board, then the Start button lit under the pointer, however the picture is
            # scaled; the page's own light background before them has neither.
            bx, by = harness.PLACES["title_panel_at"]
            board = harness.colour("color_board")
            self.wait_for(lambda s: harness.close_colour(s.rgb(bx + 10, by + 70), board, 4), 60,
                          "the board")
            self.display.move(*harness.zone_centre("start_hover_zone"))
            x, y = harness.PLACES["start_label_at"]
            inner = harness.ZONES["start_inner_frame"]
            accent = harness.colour("color_accent")

            def lit(s):
                """The frame's accent, exact where the picture is crisp; where it is smoothed, light
                over the label (the pointer's own, on it)."""
                return (harness.close_colour(s.rgb(inner[0], inner[1] + 5), accent) or
                        sum(max(s.rgb(x + dx, y + dy)) > 90 for dx in range(0, 40, 2)
                            for dy in range(2, 14, 2)) > 10)
            self.wait_for(lit, 60, "the Start button lit")
            # The pointer moved off the label, still on the button, which stays lit.
            hover = harness.ZONES["start_hover_zone"]
            self.display.move(hover[2] - 8, (hover[1] + hover[3]) // 2)
            screen = self.display.screen()
            left, top, w, h = crop or (0, 0, screen.width, screen.height)
            screen.origin = (left, top)
            screen.save_png(os.path.join(out, name), w, h)
            self.doCleanups()

        def runTest(self):
            os.makedirs(out, exist_ok=True)
            self.shot((844, 390), "page-phone.png")
            display = web_browsers.PageDisplay((2000, 1640))  # 2.5 device pixels a picture pixel
            x, y = display.at(240, 330)
            display.close()
            self.shot((2000, 1640), "page-crisp.png", (x, y, 800, 300))


result = unittest.TextTestRunner().run(PageShots() if "--page" in sys.argv else Screenshots())
sys.exit(0 if result.wasSuccessful() else 1)
