"""The real executable stopped from outside: the usual signals on each screen, a signal ignored
by the shell that started it, and the X server going away."""
import os
import signal
import time
import unittest

import harness

ENDING = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]


class Signals(harness.GameTest):
    def ended_by(self, number):
        """The game ends within a second, by the signal itself or by 128 + its number, with no
        core and no crash."""
        sent = time.monotonic()
        self.game.process.send_signal(number)
        status = self.game.wait_status(timeout=1.0)
        self.assertIsNotNone(status, f"{number.name}: still running after 1 s")
        self.assertFalse(os.WCOREDUMP(status), f"{number.name}: left a core")
        code = os.waitstatus_to_exitcode(status)
        self.assertIn(code, (-number, 128 + number), f"{number.name}: ended with {code}")
        self.assertLess(time.monotonic() - sent, 1.0)

    def test_each_signal_ends_the_title_screen_and_play(self):
        for number in ENDING:
            for screen in ("title", "play"):
                with self.subTest(signal=number.name, screen=screen):
                    self.start(24)
                    if screen == "title":
                        self.wait_for_title()
                    else:
                        self.begin_play()
                    self.ended_by(number)
                    self.doCleanups()

    def test_a_signal_ignored_at_start_stays_ignored(self):
        self.start(24, ignored=(signal.SIGINT,))
        self.wait_for_title()
        self.game.process.send_signal(signal.SIGINT)  # dropped by the kernel, as it is ignored
        start, _ = self.begin_play()
        self.game.process.send_signal(signal.SIGINT)
        # Still alive and playing: a hit erases the start marker.
        self.display.tap(*harness.cell_centre(start))
        self.park_pointer()
        self.wait_for(lambda s: harness.find_marker(s, "start_marker") is None,
                      what="start marker gone")
        self.ended_by(signal.SIGTERM)


class DisplayGone(harness.GameTest):
    def test_the_game_ends_with_status_1_and_xlibs_message(self):
        # Several times: the game thread may be drawing at any point when the server goes.
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                self.start(24)
                self.begin_play()
                self.display.server.kill()
                status = self.game.wait_status(timeout=2.0)
                self.assertIsNotNone(status, "still running after 2 s")
                self.assertEqual(os.waitstatus_to_exitcode(status), 1)
                # Xlib's own words, which depend on the call that found the connection gone.
                self.assertRegex(self.game.err, r"X connection to \S+ broken|XIO:  fatal IO error")
                self.doCleanups()


if __name__ == "__main__":
    unittest.main()
