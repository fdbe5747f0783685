"""The real executable played with real X input: title, hits, a miss, leaving and the pointer."""
import os
import struct
import subprocess
import time
import unittest

import harness

SHEET_PATH = os.path.join(harness.BUILD, "data_parts", "sheet.bmp")
SEND_CLOSE = os.environ.get("TRASA_SEND_CLOSE", os.path.join(harness.BUILD, "tests",
                                                             "send_close"))
MASK = (255, 0, 255)

# Sheet regions (x, y, w, h) and where the game draws them.
START_MARKER = (0, 0, 33, 33)
FINISH_MARKER = (33, 0, 33, 33)
BLINK_MARKER = (95, 0, 28, 28)
LIFE_ICON = (95, 33, 16, 14)
TITLE_PANEL = (235, 0, 335, 120)
MISS_BANNER = (0, 140, 230, 30)
GAME_OVER_BANNER = (2, 240, 230, 40)


def load_sheet():
    with open(SHEET_PATH, "rb") as f:
        data = f.read()
    offset, = struct.unpack("<I", data[10:14])
    width, height = struct.unpack("<ii", data[18:26])
    stride = (width * 3 + 3) & ~3
    def pixel(x, y):
        at = offset + (height - 1 - y) * stride + x * 3
        return data[at + 2], data[at + 1], data[at]
    return pixel


SHEET = load_sheet()


def shows(shot, region, x, y, every=2):
    """The opaque pixels of a sheet region are on the screenshot at (x, y)."""
    rx, ry, w, h = region
    checked = 0
    for dy in range(0, h, every):
        for dx in range(0, w, every):
            colour = SHEET(rx + dx, ry + dy)
            if colour == MASK:
                continue
            checked += 1
            if not harness.close_colour(shot.rgb(x + dx, y + dy), colour):
                return False
    return checked > 0


def cell_centre(n):
    return 50 + 70 * ((n - 1) % 11), 60 + 70 * ((n - 1) // 11)


def find_marker(shot, region):
    """The cell whose centre carries this marker on the screen, or None."""
    for n in range(1, 89):
        cx, cy = cell_centre(n)
        if shows(shot, region, cx - 17, cy - 17, every=3):
            return n
    return None


def life_icons(shot):
    count = 0
    while count < 12 and shows(shot, LIFE_ICON, 502 + 16 * count, 7):
        count += 1
    return count


class Play(unittest.TestCase):
    def start(self, depth):
        self.display = harness.Display(depth)
        self.game = harness.Game(env=self.display.env)
        self.addCleanup(self.display.close)
        self.addCleanup(self.game.stop)

    def wait_for(self, check, timeout=10.0, what=""):
        result = harness.wait_until(lambda: check(self.display.pixels()), timeout)
        if not result:
            # Keep what the screen showed, for whoever reads the failure.
            path = os.path.join(harness.BUILD, f"failed-{self.id().rsplit('.', 1)[-1]}.png")
            self.display.pixels().save_png(path)
            self.fail(f"{what}: not seen within {timeout} s; the screen is in {path}")
        return result

    def begin_play(self):
        """Title, the lit Start button, a click, and the first route's start and finish cells."""
        self.wait_for(lambda s: shows(s, TITLE_PANEL, 230, 180), what="title panel")
        time.sleep(1.6)
        self.display.move(400, 410)
        accent = harness.rgb565(0x0410)
        self.wait_for(lambda s: harness.close_colour(s.rgb(370, 405), accent),
                      what="Start lit under the pointer")
        self.display.click(400, 410)
        return self.route()

    def park_pointer(self):
        """Out of the board: the X server draws the pointer into the screenshots too."""
        self.display.move(795, 595)

    def route(self):
        self.park_pointer()
        def found(shot):
            start, finish = find_marker(shot, START_MARKER), find_marker(shot, FINISH_MARKER)
            return (start, finish) if start and finish else None
        return self.wait_for(found, what="a route with start and finish")

    def play_through_a_miss_and_quit(self, depth):
        self.start(depth)
        start, finish = self.begin_play()
        self.assertEqual(life_icons(self.display.pixels()), 3)
        # Pressing the finish first is a miss: the start cell blinks, the banner follows.
        self.display.click(*cell_centre(finish))
        self.park_pointer()
        sx, sy = cell_centre(start)
        self.wait_for(lambda s: shows(s, BLINK_MARKER, sx - 15, sy - 15), 10, "blink")
        self.wait_for(lambda s: shows(s, MISS_BANNER, 290, 290), 10, "miss banner")
        self.wait_for(lambda s: life_icons(s) == 2, 10, "a life icon gone at the next route")
        start, finish = self.route()
        # A hit on the start marker erases it from the screen.
        self.display.click(*cell_centre(start))
        self.park_pointer()
        self.wait_for(lambda s: find_marker(s, START_MARKER) is None, 10, "start marker gone")
        # On a loaded machine the X server can hand over a short press and its release in one
        # go, between two polls; a player would press again, and so does the test.
        for _ in range(3):
            self.display.key("Escape")
            if harness.wait_until(lambda: shows(self.display.pixels(), GAME_OVER_BANNER, 290,
                                                250), 3):
                break
        self.wait_for(lambda s: shows(s, GAME_OVER_BANNER, 290, 250), 1, "game-over panel")
        self.display.click(400, 390)
        code, _, _ = self.game.wait(timeout=2)
        self.assertEqual(code, 0)

    def test_play_on_a_24_bit_screen(self):
        self.play_through_a_miss_and_quit(24)

    def test_play_on_a_16_bit_screen(self):
        self.play_through_a_miss_and_quit(16)

    def test_close_button_leads_to_game_over_and_play_cannot_resume(self):
        self.start(24)
        self.begin_play()
        window = self.display.xdotool("search", "--name", ".").split()[0]
        subprocess.run([SEND_CLOSE, window], env=self.display.env, check=True, timeout=10)
        self.wait_for(lambda s: shows(s, GAME_OVER_BANNER, 290, 250), 10, "game-over panel")
        self.assertIsNone(self.game.process.poll(), "the close button does not end the game")
        # With lives left there is no continue button: a click there changes nothing.
        self.display.click(400, 360)
        time.sleep(0.5)
        self.assertTrue(shows(self.display.pixels(), GAME_OVER_BANNER, 290, 250))
        self.display.click(400, 390)
        code, _, _ = self.game.wait(timeout=2)
        self.assertEqual(code, 0)

    def test_pointer_stays_visible_and_leaves_no_patches(self):
        self.start(24)
        start, _ = self.begin_play()
        board = harness.rgb565(0x0104)
        def pointer_at(shot, x, y):
            return sum(not harness.close_colour(shot.rgb(x + d, y + d), board, 2)
                       for d in range(0, 8))
        self.display.move(600, 450)
        self.wait_for(lambda s: pointer_at(s, 600, 450) >= 4, 10, "pointer drawn")
        # A hit presents most of the board; the pointer must survive it, and where it was
        # before must show the board again once it moves on.
        self.display.click(*cell_centre(start))
        self.wait_for(lambda s: find_marker(s, START_MARKER) is None, 10, "start marker gone")
        self.display.move(650, 500)
        time.sleep(0.3)
        shot = self.display.pixels()
        self.assertGreaterEqual(pointer_at(shot, 650, 500), 4, "pointer still drawn")
        patch = [(x, y) for x in range(595, 615) for y in range(445, 470)
                 if not harness.close_colour(shot.rgb(x, y), board, 2) and
                 not harness.close_colour(shot.rgb(x, y), harness.rgb565(0x0228), 2)]
        self.assertEqual(patch, [], "nothing left where the pointer was")


if __name__ == "__main__":
    unittest.main()
