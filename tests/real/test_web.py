"""The page in real browsers, Debian's Chromium and Firefox ESR and WebKitGTK (Safari's engine),
each headful on Xvfb with real X input, playing through a PulseAudio of the test's own whose sink
is recorded: the title, a route with a miss and a hit (each heard after its press), a completed
level, Escape to the game-over screen, quit, the ended page and a new game from it; the page in
a large window (scaled by whole multiples, crisp) and a small one (scaled down), presses on a
marker's pixels counting and presses beside it not; a missing and a damaged data file refused on
the page; trasa.html from file://; every request the page makes staying in its own folder and
nothing stored; and in Chromium, a tap through its DevTools' touch input, and the page hidden
behind another tab, presses made there, and shown again."""
import os
import shutil
import tempfile
import time
import unittest

import harness
from web_browsers import PAGE, PAGE_FILES, W, H, DevTools, InBrowser, Server

class Playing:
    """What both browsers must do; mixed into a test case per browser."""

    def setUp(self):
        self.server = Server(PAGE)
        self.addCleanup(self.server.close)

    def test_a_game_heard_from_title_to_quit_then_a_new_one(self):
        sound = harness.SoundServer()
        self.addCleanup(sound.close)
        recording = harness.Recording(sound)
        self.addCleanup(recording.close)
        self.open(self.server.url, sound=sound)
        start, finish = self.begin_play()  # the first press, which lets the page play sound
        # The finish marker while the start marker was expected: a miss, heard.
        self.display.move(*harness.cell_centre(finish))
        pressed = time.perf_counter()
        self.display.click(*harness.cell_centre(finish))
        miss_heard = recording.onset(pressed)
        self.park_pointer()
        self.wait_for(lambda s: harness.shows_at(s, "miss_banner"), what="the miss banner")
        start, finish = self.route()  # the same length again
        self.display.move(*harness.cell_centre(start))
        pressed = time.perf_counter()
        self.display.click(*harness.cell_centre(start))
        hit_heard = recording.onset(pressed)
        self.park_pointer()
        self.wait_for(lambda s: harness.find_marker(s, "start_marker") is None,
                      what="the start marker erased by its hit")
        # How soon is the benchmark's to measure, over many presses.
        for heard, what in ((miss_heard, "miss"), (hit_heard, "hit")):
            self.assertIsNotNone(heard, f"the {what} is heard within half a second of its press")
        print(f"{self.browser}: press to ear {miss_heard * 1000:.0f} ms (miss), "
              f"{hit_heard * 1000:.0f} ms (hit)")
        # The route's last marker completes the level: the next route is a cell longer.
        self.display.click(*harness.cell_centre(finish))
        self.park_pointer()
        self.wait_for(lambda s: harness.shows_at(s, "level_banner"), what="the level banner")
        self.route()
        self.leave_by_escape()
        self.quit()
        # A click on the ended page: a new game at its title.
        self.display.click(W // 2, H // 2)
        self.park_pointer()
        self.wait_for_title()
        self.assertFalse(self.ended_note(self.display.pixels()))
        outside = [p for p in self.server.asked
                   if p.split("?")[0].lstrip("/") not in PAGE_FILES + [""]]
        self.assertEqual(outside, [], "the page asks for its own files only")
        # What the browser keeps for the site is the page's service worker and its cache of the
        # page's files (in Firefox, a folder named for the site, holding that cache alone).
        kept = [os.path.join(root, name) for root, folders, files in os.walk(self.profile)
                for name in folders + files if "127.0.0.1" in name]
        stored = [os.path.join(site, name) for site in kept if os.path.isdir(site)
                  for name in os.listdir(site) if name not in ("cache", ".metadata-v2")]
        self.assertEqual([site for site in kept if not os.path.isdir(site)] + stored, [],
                         "nothing stored for the page but its own files: no cookie, storage or "
                         "database")

    def test_a_large_window_shows_it_crisp_and_presses_count_at_their_pixel(self):
        self.open(self.server.url, size=(1640, 1330))
        self.assertEqual(self.display.scale, 2)
        start, finish = self.begin_play()
        shot = self.display.pixels()
        # Crisp: each pixel of the picture is a square of 2 x 2 equal screen pixels.
        x, y = harness.cell_centre(start)
        sx, sy = self.display.origin[0] + 2 * x, self.display.origin[1] + 2 * y
        for dx in (-6, 0, 6):
            square = {shot.screen_rgb(sx + dx + i, sy + j) for i in (0, 1) for j in (0, 1)}
            self.assertEqual(len(square), 1, f"the pixel at ({x + dx // 2}, {y})")
        # Beside the start marker, on the board, then on one of its pixels: only the second
        # counts, a hit, and the route is the one dealt (a miss would have dealt another).
        self.display.click(*self.board_beside(start))
        self.display.click(*harness.cell_centre(start))
        self.park_pointer()
        self.wait_for(lambda s: harness.find_marker(s, "start_marker") is None,
                      what="the start marker erased by its hit")
        shot = self.display.pixels()
        self.assertEqual(harness.find_marker(shot, "finish_marker"), finish)
        self.assertFalse(harness.shows_at(shot, "miss_banner"))

    def board_beside(self, cell):
        """A point of the board outside any marker, left of the cell's marker."""
        x, y = harness.cell_centre(cell)
        reach = harness.NUMBERS["end_marker_offset"]
        return x - reach - 3, y - reach - 3

    def test_a_small_window_scales_it_down_and_it_plays(self):
        self.open(self.server.url, size=(640, 620))
        self.assertLess(self.display.scale, 1)
        # Scaled down, the button's frames, a pixel wide each, are blended with their
        # neighbours: the button is there when its outer frame shows green on the black, and
        # lit when its inner frame, unlit all but black, shows green too.
        outer, inner = harness.ZONES["start_outer_frame"], harness.ZONES["start_inner_frame"]
        y = (inner[1] + inner[3]) // 2

        def green(shot, x):  # of the teal pixels there (not the pointer's white)
            return sum(g for r, g, _ in (shot.rgb(k, y) for k in range(x - 1, x + 2)) if r < 30)
        def drawn(shot):  # the picture, black within the button, not the page behind it
            return sum(shot.rgb(inner[0] + 4, y)) < 30

        def button(shot):
            self.park_pointer()  # off the title: a browser may put it in the middle as it opens
            return drawn(shot) and green(shot, outer[0]) > 40
        self.wait_for(button, 60, "the Start button")
        self.display.move(*harness.zone_centre("start_hover_zone"))
        self.wait_for(lambda s: drawn(s) and green(s, inner[0]) > 80, 20,
                      "Start lit under the pointer")
        self.display.click(*harness.zone_centre("start_hover_zone"))
        self.park_pointer()
        board = [(x, y) for x in range(120, 700, 80) for y in (150, 250, 350, 450)]
        self.wait_for(lambda s: sum(harness.close_colour(s.rgb(*p), harness.colour(
            "color_board"), 6) for p in board) > len(board) // 2, 20, "the board")

    def test_a_missing_or_damaged_data_file_is_refused_on_the_page(self):
        with open(os.path.join(PAGE, harness.DATA_NAME), "rb") as f:
            built = f.read()
        for name, data, words in (("missing", None, "cannot open " + harness.DATA_NAME),
                                  ("damaged", built[:len(built) // 2], "is damaged")):
            with self.subTest(name):
                folder = tempfile.mkdtemp(prefix="trasa-page-")
                self.addCleanup(shutil.rmtree, folder, True)
                for f in PAGE_FILES:
                    if f != harness.DATA_NAME:
                        shutil.copy(os.path.join(PAGE, f), folder)
                if data is not None:
                    with open(os.path.join(folder, harness.DATA_NAME), "wb") as f:
                        f.write(data)
                server = Server(folder)
                self.addCleanup(server.close)
                self.open(server.url)
                self.wait_for(self.ended_note, 60, "the refusal on the page")
                self.assertTrue(harness.wait_until(lambda: words in self.said(), 10),
                                self.said()[-2000:])
                self.assertFalse(harness.shows_at(self.display.pixels(), "title_panel"))
                self.close_browser()
                self.display.close()

    def test_the_one_file_page_plays_from_disk_titled_as_the_game(self):
        self.open("file://" + os.path.join(PAGE, "trasa.html"))
        self.begin_play()
        self.assertTrue(self.display.windows("^Trasa"), "the browser's window is titled Trasa")


class InChromium(Playing, InBrowser):
    browser = "chromium"

    def test_a_tap_presses_where_the_finger_is_however_short(self):
        devtools = DevTools()
        self.open(self.server.url, devtools=devtools)
        self.wait_for_title()
        x1, y1, x2, y2 = harness.ZONES["start_outer_frame"]
        self.wait_for(lambda s: harness.close_colour(s.rgb(x1, (y1 + y2) // 2),
                                                     harness.colour("color_backdrop")),
                      what="the Start button")
        devtools.tap(*self.display.on_screen(*harness.zone_centre("start_hover_zone")))
        start, finish = self.route()
        devtools.tap(*self.display.on_screen(*harness.cell_centre(start)))
        self.wait_for(lambda s: harness.find_marker(s, "start_marker") is None,
                      what="the start marker erased by the tap's hit")
        self.assertEqual(harness.find_marker(self.display.pixels(), "finish_marker"), finish)

    def test_hidden_in_a_background_tab_it_carries_on_and_counts_nothing_from_elsewhere(self):
        devtools = DevTools()
        self.open(self.server.url, devtools=devtools)
        start, finish = self.begin_play()
        # Another tab in front, the page hidden; presses there, on where the markers are.
        other = devtools.send("Target.createTarget", False, url="about:blank")["targetId"]
        self.wait_for(lambda s: harness.find_marker(s, "finish_marker") is None,
                      what="the other tab in front")
        for cell in (finish, start):
            self.display.click(*harness.cell_centre(cell))
        devtools.send("Target.activateTarget", False, targetId=devtools.page)
        devtools.send("Target.closeTarget", False, targetId=other)
        self.park_pointer()
        route = self.route()
        self.assertEqual(route, (start, finish), "the same route, no press from the other tab")
        self.assertFalse(harness.shows_at(self.display.pixels(), "miss_banner"))
        self.display.click(*harness.cell_centre(start))
        self.park_pointer()
        self.wait_for(lambda s: harness.find_marker(s, "start_marker") is None,
                      what="the start marker erased by its hit, back in front")


class InFirefox(Playing, InBrowser):
    browser = "firefox"


class InWebKit(Playing, InBrowser):
    browser = "webkit"


if __name__ == "__main__":
    unittest.main()
