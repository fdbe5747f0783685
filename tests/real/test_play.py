"""The real executable played with real X input: title, hits, a miss, leaving and the pointer."""
import os
import subprocess
import unittest

import harness
from harness import cell_centre, colour, find_marker, life_icons, shows, shows_at

SEND_CLOSE = os.environ.get("TRASA_SEND_CLOSE", os.path.join(harness.BUILD, "tests",
                                                             "send_close"))


class Play(harness.GameTest):
    def play_through_a_miss_and_quit(self, depth):
        self.start(depth)
        start, finish = self.begin_play()
        self.assertEqual(life_icons(self.display.pixels()), 3)
        # Pressing the finish first is a miss: the start cell blinks, the banner follows.
        self.display.click(*cell_centre(finish))
        self.park_pointer()
        offset = harness.NUMBERS["waypoint_marker_offset"]
        sx, sy = cell_centre(start)
        self.wait_for(lambda s: shows(s, "blink_marker", sx - offset, sy - offset), 10, "blink")
        self.wait_for(lambda s: shows_at(s, "miss_banner"), 10, "miss banner")
        self.wait_for(lambda s: life_icons(s) == 2, 10, "a life icon gone at the next route")
        start, finish = self.route()
        # A hit on the start marker erases it from the screen.
        self.display.click(*cell_centre(start))
        self.park_pointer()
        self.wait_for(lambda s: find_marker(s, "start_marker") is None, 10, "start marker gone")
        self.leave_by_escape()
        self.quit()

    def test_play_on_a_24_bit_screen(self):
        self.play_through_a_miss_and_quit(24)

    def test_play_on_a_16_bit_screen(self):
        self.play_through_a_miss_and_quit(16)

    def test_zero_length_clicks_on_start_markers_and_quit(self):
        self.start(24)
        start, finish = self.begin_play(zero_length=True)
        # Level 1's route is its start and finish: two hits complete it.
        self.display.tap(*cell_centre(start))
        self.park_pointer()
        self.wait_for(lambda s: find_marker(s, "start_marker") is None, 10, "start marker gone")
        self.display.tap(*cell_centre(finish))
        self.park_pointer()
        self.wait_for(lambda s: find_marker(s, "finish_marker") is None, 10,
                      "finish marker gone")
        self.wait_for(lambda s: shows_at(s, "level_banner"), 10, "level banner")
        self.route()  # level 2
        self.leave_by_escape()
        self.quit(zero_length=True)

    def test_close_button_leads_to_game_over_and_play_cannot_resume(self):
        self.start(24)
        self.begin_play()
        window = self.display.windows()[0]
        subprocess.run([SEND_CLOSE, window], env=self.display.env, check=True, timeout=10)
        self.wait_for_game_over()
        self.assertIsNone(self.game.process.poll(), "the close button does not end the game")
        # With lives left there is no continue button: a click there changes nothing. The quit
        # button lighting up afterwards shows that the click has been dealt with.
        self.display.click(*harness.zone_centre("continue_zone"))
        self.display.move(*harness.zone_centre("quit_zone"))
        seed = harness.PLACES["quit_seed"]
        self.wait_for(lambda s: harness.close_colour(s.rgb(*seed), colour("color_highlight")),
                      what="quit lit")
        self.assertTrue(shows_at(self.display.pixels(), "game_over_banner"))
        self.quit()

    def test_pointer_stays_visible_and_leaves_no_patches(self):
        self.start(24)
        start, finish = self.begin_play()
        board = colour("color_board")

        def pointer_at(shot, x, y):
            return sum(not harness.close_colour(shot.rgb(x + d, y + d), board, 2)
                       for d in range(0, 8)) >= 4

        # The pointer rests in the middle of cells off the route, where only the board is.
        cells = range(1, harness.NUMBERS["cell_count"] + 1)
        first, second = [cell_centre(c) for c in cells if c not in (start, finish)][:2]
        self.display.move(*first)
        self.wait_for(lambda s: pointer_at(s, *first), 10, "pointer drawn")
        # A hit presents most of the board; the pointer must survive it, and where it was
        # before must show the board again once it moves on.
        self.display.click(*cell_centre(start))
        self.wait_for(lambda s: find_marker(s, "start_marker") is None, 10, "start marker gone")
        self.display.move(*second)
        shot = self.wait_for(lambda s: s if pointer_at(s, *second) else None, 10,
                             "pointer still drawn after the hit")
        x0, y0 = first
        patch = [(x, y) for x in range(x0 - 5, x0 + 15) for y in range(y0 - 5, y0 + 20)
                 if not harness.close_colour(shot.rgb(x, y), board, 2) and
                 not harness.close_colour(shot.rgb(x, y), colour("color_backdrop"), 2)]
        self.assertEqual(patch, [], "nothing left where the pointer was")


def marker_pixels(region):
    """The pixels of a marker (by sheet region name) that count as the marker's: neither the
    mask nor the board's or the lines' colour, in the sheet's row order."""
    rx, ry, w, h = harness.REGIONS[region]
    ground = [colour(name) for name in ("color_mask", "color_board", "color_backdrop")]
    return [(dx, dy) for dy in range(h) for dx in range(w)
            if harness.SHEET.get(rx + dx, ry + dy) not in ground]


class AtTheDesktopsScale(harness.GameTest):
    """The window at the whole multiple of 800 x 600 the desktop's scale asks (GDK_SCALE, else
    Xft.dpi of the X resources, as GNOME and Xfce set it) where the screen has room for it,
    each picture pixel a square of window pixels, each press judged at the picture pixel whose
    square it falls in."""

    def start_at(self, screen, dpi=None, gdk_scale=None):
        self.display = harness.Display(24, size=screen)
        self.addCleanup(self.display.close)
        if dpi is not None:
            subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                            "RESOURCE_MANAGER", f"Xft.antialias:\t1\nXft.dpi:\t{dpi}\n"],
                           env=self.display.env, check=True, timeout=10)
        env = dict(self.display.env)
        if gdk_scale is not None:
            env["GDK_SCALE"] = gdk_scale
        self.game = harness.Game(env=env)
        self.addCleanup(self.game.stop)
        windows = harness.wait_until(lambda: self.display.windows("^Trasa$"))
        self.assertTrue(windows, "the game's window")
        return windows[0]

    def size_of(self, window):
        shape = dict(line.split("=") for line in self.display.xdotool(
            "getwindowgeometry", "--shell", window).split())
        return int(shape["WIDTH"]), int(shape["HEIGHT"])

    def assert_crisp(self, shot, region, at):
        """Every pixel of the region as the window shows it is a square of one colour, the
        sheet's where it is not the mask."""
        s = self.display.scale
        rx, ry, w, h = harness.REGIONS[region]
        for dy in range(0, h, 3):
            for dx in range(0, w, 3):
                wanted = harness.SHEET.get(rx + dx, ry + dy)
                x, y = (at[0] + dx) * s, (at[1] + dy) * s
                square = {shot.screen_rgb(x + i, y + j) for i in range(s) for j in range(s)}
                self.assertEqual(len(square), 1, f"{region} pixel ({dx}, {dy}): one colour")
                if wanted != colour("color_mask"):
                    self.assertTrue(harness.close_colour(square.pop(), wanted),
                                    f"{region} pixel ({dx}, {dy}): the sheet's colour")

    def press_screen(self, x, y):
        self.display.xdotool("mousemove", x, y, "mousedown", 1)
        self.display.xdotool("mouseup", 1)

    def test_the_window_takes_the_desktops_whole_multiple_where_it_fits(self):
        for screen, dpi, gdk_scale, scale in (
                ((2560, 1920), None, None, 1),   # nothing set: 800 x 600
                ((2560, 1920), 96, None, 1),     # 100 %
                ((2560, 1920), 144, None, 1),    # 150 %: GTK's programs stay at 1 too
                ((2560, 1920), 192, None, 2),    # 200 %, as GNOME sets it on X
                ((2560, 1920), 96, "3", 3),      # GDK_SCALE before Xft.dpi
                ((2560, 1920), 192, "0", 2),     # ... where it is a whole multiple
                ((2048, 1536), 288, None, 2),    # 300 % on a screen with room for 2
                ((1024, 768), 192, None, 1)):    # 200 % on a screen with room for 1
            with self.subTest(screen=screen, dpi=dpi, gdk_scale=gdk_scale):
                window = self.start_at(screen, dpi, gdk_scale)
                self.display.scale = scale
                self.wait_for_title()
                self.assertEqual(self.size_of(window), (harness.NUMBERS["screen_w"] * scale,
                                                        harness.NUMBERS["screen_h"] * scale))
                self.assert_crisp(self.display.pixels(), "title_panel",
                                  harness.PLACES["title_panel_at"])
                self.game.stop()
                self.display.close()

    def test_presses_count_from_a_markers_first_window_pixel_to_its_last(self):
        for scale in (1, 2, 3):
            with self.subTest(scale=scale):
                self.start_at((2560, 1920), harness.NUMBERS["desktop_base_dpi"] * scale)
                self.display.scale = scale
                start, finish = self.begin_play()
                self.assert_crisp(self.display.pixels(), "start_marker",
                                  [c - harness.NUMBERS["end_marker_offset"]
                                   for c in cell_centre(start)])
                offset = harness.NUMBERS["end_marker_offset"]
                (fx, fy), (lx, ly) = (marker_pixels("start_marker")[0],
                                      marker_pixels("finish_marker")[-1])
                first = [(c - offset + d) * scale for c, d in zip(cell_centre(start), (fx, fy))]
                last = [(c - offset + d) * scale + scale - 1
                        for c, d in zip(cell_centre(finish), (lx, ly))]
                # One window pixel past the finish marker's last: the board, where a press is
                # nothing (taken on the marker it would be a miss, the start being expected).
                self.press_screen(last[0] + 1, last[1])
                self.press_screen(*first)
                self.park_pointer()
                self.wait_for(lambda s: find_marker(s, "start_marker") is None, 10,
                              "the start marker erased by a press on its first window pixel")
                self.press_screen(*last)
                self.park_pointer()
                self.wait_for(lambda s: shows_at(s, "level_banner"), 10,
                              "level 1 done by a press on the finish marker's last pixel")
                self.assertEqual(life_icons(self.display.pixels()), 3, "no miss")
                self.game.stop()
                self.display.close()


if __name__ == "__main__":
    unittest.main()
