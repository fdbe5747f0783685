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


if __name__ == "__main__":
    unittest.main()
