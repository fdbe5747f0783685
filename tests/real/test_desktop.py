"""The real executable on real desktops: under a window manager (openbox) that places, decorates,
iconifies, covers and closes its window, and on a Wayland desktop's X server (Xwayland under
weston), where the pointer the game places is not the cursor the player sees."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import unittest

import harness

FACTS = os.environ["TRASA_WINDOW_FACTS"]
ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")


def window_facts(env, window):
    run = subprocess.run([FACTS, window], env=env, capture_output=True, text=True, check=True,
                         timeout=10)
    return json.loads(run.stdout)


def wm_state(env, window):
    """The window's WM_STATE as xprop reads it: "Normal", "Iconic", or "" before it has one."""
    run = subprocess.run(["xprop", "-id", window, "WM_STATE"], env=env, capture_output=True,
                         text=True, timeout=10)
    found = re.search(r"window state: (\w+)", run.stdout)
    return found.group(1) if found else ""


class DrawLog:
    """What the X server takes from its clients from now on: each picture put on a window and
    each change of a window's WM_STATE (tests/real/draw_log.cpp), one line each."""

    def __init__(self, env):
        self.process = subprocess.Popen([os.environ["TRASA_DRAW_LOG"]], env=env,
                                        stdout=subprocess.PIPE, text=True)
        self.read = []
        self.reader = threading.Thread(target=self.take, daemon=True)
        self.reader.start()
        if not harness.wait_until(lambda: "recording" in self.read, 10, 0.01):
            self.close()
            raise RuntimeError("the X server records nothing")

    def take(self):
        for line in self.process.stdout:
            self.read.append(line.strip())

    def lines(self):
        return list(self.read)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.reader.join(timeout=10)
        self.process.stdout.close()


class OpenboxDesktop(harness.GameTest):
    """Openbox as Debian ships it, with its own settings, in a home folder of the test's, on a
    screen of `size`."""

    size = (1024, 768)

    def setUp(self):
        self.display = harness.Display(size=self.size)
        self.addCleanup(self.display.close)
        home = tempfile.mkdtemp(prefix="trasa-home-")
        self.addCleanup(shutil.rmtree, home, True)
        self.env = dict(self.display.env, HOME=home, ASAN_OPTIONS="detect_leaks=0")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.wm.wait, 10)
        self.addCleanup(self.wm.terminate)
        self.assertTrue(harness.wait_until(self.wm_running), "openbox manages the screen")
        self.game = harness.Game(env=self.env)
        self.addCleanup(self.game.stop)
        self.window = harness.wait_until(lambda: self.display.windows("^Trasa$"))[0]
        # Placed and decorated once openbox has framed it and said how.
        self.extents = harness.wait_until(self.frame_extents)
        self.assertTrue(self.extents, "openbox frames the window")
        self.wait_for_title()

    def wm_running(self):
        run = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                             capture_output=True, text=True, timeout=10)
        return "window id" in run.stdout

    def frame_extents(self):
        """Left, right, top and bottom of the frame; the window's place is taken from its facts
        at the same moment."""
        run = subprocess.run(["xprop", "-id", self.window, "_NET_FRAME_EXTENTS"], env=self.env,
                             capture_output=True, text=True, timeout=10)
        found = re.search(r"= (\d+), (\d+), (\d+), (\d+)", run.stdout)
        if not found or wm_state(self.env, self.window) != "Normal":
            return None
        facts = window_facts(self.env, self.window)
        self.display.origin = (facts["x"], facts["y"])
        return tuple(int(n) for n in found.groups())

    def title_bar(self):
        """The title bar's rows on the screen, and its left and right ends."""
        left, right, top, _ = self.extents
        x, y = self.display.origin
        return range(y - top + 2, y - 2), x - left, x + harness.NUMBERS["screen_w"] + right


class UnderOpenbox(OpenboxDesktop):
    def test_the_frame_shows_the_games_title_and_icon(self):
        rows, left, right = self.title_bar()
        shot = self.display.pixels()
        facts = window_facts(self.env, self.window)
        self.assertEqual(facts["net_name"], "Trasa")
        # The icon at the bar's left end: the route's S and F markers, green and red.
        icon = [shot.screen_rgb(x, y) for y in rows for x in range(left, left + 24)]
        green, red = (41, 189, 102), (237, 84, 61)
        self.assertTrue(any(harness.close_colour(p, green, 60) for p in icon), "the S of the icon")
        self.assertTrue(any(harness.close_colour(p, red, 60) for p in icon), "the F of the icon")
        # The title in the middle: letters lighter than the bar behind them.
        middle = (left + right) // 2
        title = [shot.screen_rgb(x, y) for y in rows for x in range(middle - 30, middle + 30)]
        self.assertGreater(sum(min(p) > 200 for p in title), 20, "letters of the title")

    def test_the_close_button_of_the_frame_ends_the_play(self):
        self.begin_play()
        rows, _, right = self.title_bar()
        # Openbox's buttons sit at the bar's right end, the close button last.
        self.display.xdotool("mousemove", right - 11, (rows.start + rows.stop) // 2, "click", 1)
        self.wait_for_game_over()
        self.quit()

    def test_a_route_dealt_while_iconified_shows_and_plays_after(self):
        start, finish = self.begin_play()
        self.display.click(*harness.cell_centre(start))
        log = DrawLog(self.env)
        self.addCleanup(log.close)
        # The last marker: the level's banner and the next route follow, 2.7 s on.
        self.display.click(*harness.cell_centre(finish))
        self.display.xdotool("windowminimize", self.window)
        # In the order the X server took them: the window iconic, then the next route's whole
        # picture put on the game's window; only then is it shown again.
        iconic = f"state {int(self.window)} 3"
        whole = " {} {}".format(harness.NUMBERS["screen_w"], harness.NUMBERS["screen_h"])

        def dealt(lines):
            if iconic not in lines:
                return False
            after = lines[lines.index(iconic):]
            return any(line.startswith("put ") and line.endswith(whole) for line in after)
        self.assertTrue(harness.wait_until(lambda: dealt(log.lines()), 20), log.lines())
        before = log.lines()[:log.lines().index(iconic)]
        self.assertFalse([l for l in before if l.endswith(whole)], "no route dealt before it")
        self.display.xdotool("windowactivate", self.window)
        self.plays_the_route_shown()

    def test_a_window_over_the_game_and_lowered_again(self):
        self.begin_play()
        x, y = self.display.origin
        cover = subprocess.Popen(["xmessage", "-geometry", f"840x640+{x - 20}+{y - 20}", "over"],
                                 env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(cover.wait, 10)
        self.addCleanup(cover.terminate)
        over = harness.wait_until(lambda: self.display.windows("^xmessage$"))
        self.assertTrue(over and harness.wait_until(lambda: wm_state(self.env, over[0]) == "Normal"))
        self.wait_for(lambda s: harness.find_marker(s, "start_marker") is None,
                      what="the route covered")
        self.display.xdotool("windowactivate", self.window)  # the game on top, the cover below
        self.plays_the_route_shown()

    def shown_in_place(self):
        """The window is shown again where its facts say it is: the board's frame is there."""
        frame = harness.ZONES["board_frame"]
        return self.frame_extents() is not None and harness.close_colour(
            self.display.pixels().rgb(frame[0], (frame[1] + frame[3]) // 2),
            harness.colour("color_frame"))

    def plays_the_route_shown(self):
        """The route is whole on the screen again, and a press on its start marker scores."""
        self.assertTrue(harness.wait_until(self.shown_in_place), "the window back in its place")
        start, _ = self.route()
        self.display.click(*harness.cell_centre(start))
        self.park_pointer()
        self.wait_for(lambda s: harness.find_marker(s, "start_marker") is None,
                      what="the start marker erased by its press")


class FullScreenUnderOpenbox(OpenboxDesktop):
    """The window manager's full screen on a screen with room for the picture twice over: the
    picture at 2x, centred on black, crisp and played; out of it, the window as it was."""

    size = (1700, 1300)

    def full_screen(self, state):
        subprocess.run([os.environ["TRASA_FULL_SCREEN"], self.window, state], env=self.env,
                       check=True, timeout=10)

    def test_full_screen_shows_the_picture_at_the_largest_multiple_and_gives_it_back(self):
        start, finish = self.begin_play()
        placed = self.display.origin
        self.full_screen("on")
        self.display.origin, self.display.scale = (50, 50), 2  # (1700 - 1600) / 2, likewise
        offset = harness.NUMBERS["end_marker_offset"]
        x, y = (c - offset for c in harness.cell_centre(start))
        black = (0, 0, 0)

        def grown(shot):
            return (harness.shows(shot, "start_marker", x, y) and
                    all(shot.screen_rgb(*p) == black for p in ((10, 10), (1690, 1290))) and
                    len({shot.screen_rgb(2 * x + 50 + i, 2 * y + 50 + j)
                         for i in (0, 1) for j in (0, 1)}) == 1)
        self.wait_for(grown, what="the route at 2x, centred, crisp")
        self.display.click(*harness.cell_centre(start))
        self.park_pointer()
        self.wait_for(lambda s: harness.find_marker(s, "start_marker") is None,
                      what="the start marker erased by a press at 2x")
        self.full_screen("off")
        self.display.scale = 1
        self.assertTrue(harness.wait_until(lambda: self.frame_extents() is not None and
                                           self.display.origin == placed),
                        "the window back in its place")
        size = self.display.xdotool("getwindowgeometry", "--shell", self.window)
        self.assertIn("WIDTH={}".format(harness.NUMBERS["screen_w"]), size.split())
        self.wait_for(lambda s: harness.find_marker(s, "finish_marker") == finish,
                      what="the route at 1x, where it was")
        self.display.click(*harness.cell_centre(finish))
        self.park_pointer()
        self.wait_for(lambda s: harness.shows_at(s, "level_banner"), what="level 1 done")
        self.route()  # level 2, where Escape counts again
        self.leave_by_escape()
        self.quit()


class UnderXwayland(harness.GameTest):
    """Weston with its X11 back end on Xvfb, the game on the Xwayland it starts; input goes to
    weston's window on Xvfb, as from the player's own mouse."""

    def setUp(self):
        self.display = harness.Display()  # the screen weston draws its output on
        self.addCleanup(self.display.close)
        runtime = tempfile.mkdtemp(prefix="trasa-wayland-")
        os.chmod(runtime, 0o700)
        self.addCleanup(shutil.rmtree, runtime, True)
        log = os.path.join(runtime, "weston.log")
        socket = "wayland-trasa"
        self.weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--xwayland", "--width=960", "--height=720",
             f"--socket={socket}", "--idle-time=0", f"--log={log}"],
            env=dict(self.display.env, XDG_RUNTIME_DIR=runtime), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.addCleanup(self.weston.wait, 10)
        self.addCleanup(self.weston.terminate)

        def xwayland():
            if not os.path.exists(log):
                return None
            with open(log) as f:
                found = re.search(r"xserver listening on display (:\d+)", f.read())
            return found.group(1) if found else None
        name = harness.wait_until(xwayland, 20)
        self.assertTrue(name, "weston starts Xwayland")
        # As a Wayland desktop session starts its programs.
        self.env = dict(ENV, DISPLAY=name, WAYLAND_DISPLAY=socket, XDG_RUNTIME_DIR=runtime)

    def placed(self):
        """Once weston has placed the window and the title shows there: its place."""
        found = subprocess.run(["xdotool", "search", "--name", "^Trasa$"], env=self.env,
                               capture_output=True, text=True, timeout=10).stdout.split()
        if not found:
            return None
        facts = window_facts(self.env, found[0])
        if (facts["x"], facts["y"]) == (0, 0):
            return None
        self.display.origin = (facts["x"], facts["y"])
        return harness.shows_at(self.display.pixels(), "title_panel")

    def x_pointer(self):
        """Where Xwayland has the pointer, in the screen's coordinates."""
        run = subprocess.run(["xdotool", "getmouselocation"], env=self.env, capture_output=True,
                             text=True, timeout=10)
        found = re.search(r"x:(-?\d+) y:(-?\d+)", run.stdout)
        return (int(found.group(1)), int(found.group(2))) if found else None

    def bring_cursor_to(self, x, y):
        """The cursor brought to (x, y) in the game's window, from outside weston's window, as a
        hand moves it; True once Xwayland has it there. Weston's X11 back end moves its cursor
        by the steps the pointer on its window makes, not to where that pointer is, so the two
        drift apart as the pointer leaves and enters the window (measured: by one step); the
        hand then moves on by what is still missing, as a player's eye guides it."""
        target = (self.display.origin[0] + x, self.display.origin[1] + y)
        self.display.xdotool("mousemove", 950, 750)
        for k in range(1, 11):
            self.display.xdotool("mousemove", 950 + (target[0] - 950) * k // 10,
                                 750 + (target[1] - 750) * k // 10)
        for _ in range(4):
            if harness.wait_until(lambda: self.x_pointer() == target, 0.3, 0.02):
                return True
            now = self.x_pointer()
            if now is None:
                return False
            self.display.xdotool("mousemove_relative", "--", target[0] - now[0],
                                 target[1] - now[1])
        return False

    def rest_cursor_on_start(self):
        """The cursor on Start before the button is drawn, so that the game has no motion after
        the button appears to learn where it is from."""
        there = self.bring_cursor_to(*harness.zone_centre("start_hover_zone"))
        x1, y1, _, y2 = harness.ZONES["start_outer_frame"]
        drawn = harness.close_colour(self.display.pixels().rgb(x1, (y1 + y2) // 2),
                                     harness.colour("color_backdrop"))
        return there and not drawn

    def test_start_takes_a_click_from_the_cursor_resting_on_it(self):
        # A machine slow enough to draw Start before the cursor is in place gets another game.
        for _ in range(3):
            self.game = harness.Game(env=self.env)
            self.addCleanup(self.game.stop)
            self.assertTrue(harness.wait_until(self.placed, 20, 0.01), "the title in its window")
            if self.rest_cursor_on_start():
                break
            self.game.stop()
        else:
            self.fail("the cursor could not be brought to rest on Start before it was drawn")
        inner = harness.ZONES["start_inner_frame"]
        self.wait_for(lambda s: harness.close_colour(s.rgb(inner[0], inner[1] + 5),
                                                     harness.colour("color_accent")),
                      what="Start lit under the cursor resting on it")
        self.display.xdotool("click", 1)
        self.route()  # the board and the first route: the click counted where the cursor is
        self.leave_by_escape()
        self.assertTrue(self.bring_cursor_to(*harness.zone_centre("quit_zone")),
                        "the cursor on the quit button")
        self.display.xdotool("click", 1)
        code, _, _ = self.game.wait(timeout=2)
        self.assertEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
