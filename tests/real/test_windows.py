"""The Windows program under Wine on Xvfb, with real X input: the title, at every start of a dozen,
a played route with a miss and a hit, Escape to the game-over screen and quit, the window's
close button, Ctrl+C in the console it was started from, the end of the session, refusals of a
missing and a damaged data file in a message box; and the installer, silent, the game started
from its shortcut, and the uninstaller leaving nothing behind.

TRASA_GAME names trasa.exe (in the Windows build, beside the data file and the installer);
TRASA_BUILD a native build, for the layout and the pictures the screen is read against;
TRASA_HIGH_ADDRESSES the shim every start but the shortcut's goes through, which leaves the
program nothing below 4 GB."""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

import harness

WINDOWS_BUILD = os.path.dirname(harness.GAME)
SETUP = os.path.join(WINDOWS_BUILD, "trasa-setup.exe")
PREFIX = os.path.join(WINDOWS_BUILD, "wine")  # made once, kept between runs
WINE = dict(WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
INSTALLED = os.path.join(PREFIX, "drive_c", "Program Files", "Trasa")
# Under Wine the library's Windows port takes about 2 s to end after the quit button, as a bare
# program of it does after Escape; the player sees the window until then.
WINE_EXIT_S = 10
SHORTCUT = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Trasa.lnk"


def setUpModule():
    """Wine's prefix for the tests, made on a display of its own the first time."""
    display = harness.Display()
    try:
        subprocess.run(["wineboot", "-i"], env=dict(display.env, **WINE), check=True,
                       capture_output=True, timeout=300)
        subprocess.run(["wineserver", "-w"], env=dict(display.env, **WINE), timeout=120)
    finally:
        display.close()


def end_wine():
    """Every process of the tests' prefix ended: Wine's desktop process outlives the program
    for a while, bound to its display, and a program started on the next display would find it."""
    subprocess.run(["wineserver", "-k"], env=dict(os.environ, **WINE), timeout=60)
    # ... and the server itself gone: a program started while it ends would wait on it.
    subprocess.run(["wineserver", "-w"], env=dict(os.environ, **WINE), timeout=60)


def wine_display(test, size=(1024, 768)):
    """A display of its own for a test, Wine's processes ended before it closes."""
    display = harness.Display(size=size)
    test.addCleanup(display.close)
    test.addCleanup(end_wine)
    return display


def windows_path(path):
    """A path of this machine as a Windows program of the prefix names it (Wine's drive Z:)."""
    return "Z:" + path.replace("/", "\\")


def tearDownModule():
    end_wine()


def game_window(display):
    """The game's window once it shows the title, its corner made the origin of the game's own
    coordinates and its enlargement by the system (display scaling) their scale: Wine puts the
    window where it likes and moves it once it is shown, and keeps a hidden window of the same
    title for the program."""
    for window in display.windows("^Trasa$"):
        run = subprocess.run([os.environ["TRASA_WINDOW_FACTS"], window], env=display.env,
                             capture_output=True, text=True, timeout=10)
        if run.returncode != 0:
            continue
        facts = json.loads(run.stdout)
        width = int(dict(line.split("=") for line in display.xdotool(
            "getwindowgeometry", "--shell", window).split())["WIDTH"])
        display.origin = (facts["x"], facts["y"])
        display.scale = width / harness.NUMBERS["screen_w"]
        if harness.shows_at(display.pixels(), "title_panel"):
            return window
    return None


def painted(display, box):
    """The box has drawn its words: dark pixels on its light face, below its title bar."""
    run = subprocess.run(["xdotool", "getwindowgeometry", "--shell", box], env=display.env,
                         capture_output=True, text=True, timeout=10)
    shape = {k: int(v) for k, v in (line.split("=") for line in run.stdout.split())
             if k in ("X", "Y", "WIDTH", "HEIGHT")}
    shot = display.pixels()
    dark = 0
    for y in range(shape["Y"] + 30, shape["Y"] + shape["HEIGHT"] - 4, 2):
        for x in range(shape["X"] + 4, shape["X"] + shape["WIDTH"] - 4, 2):
            if 0 <= x < shot.width and 0 <= y < shot.height and max(shot.screen_rgb(x, y)) < 90:
                dark += 1
    return dark > 20


def message_boxes(display):
    """The windows titled as the game that show a box, drawn light on the black screen: Wine
    also keeps a window of that title for the program, hidden, and mapped early."""
    shot = display.pixels()
    boxes = []
    for window in display.windows("^Trasa$"):
        run = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                             env=display.env, capture_output=True, text=True, timeout=10)
        box = dict(line.split("=") for line in run.stdout.split())
        x, y = int(box.get("X", -1)) + int(box.get("WIDTH", 0)) // 2, int(box.get("Y", -1)) + 8
        if 0 <= x < shot.width and 0 <= y < shot.height and min(shot.screen_rgb(x, y)) > 160:
            boxes.append(window)
    return boxes


def set_display_scaling(dpi):
    """The prefix's display scaling, as Windows' settings set it (96: 100 %), for the programs
    started after it."""
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"], env=dict(os.environ, **WINE),
                   check=True, capture_output=True, timeout=120)
    end_wine()


class UnderWine(harness.GameTest):
    def start(self, cwd=None, screen=(1024, 768)):
        self.display = wine_display(self, screen)
        self.env = dict(self.display.env, **WINE)
        self.game = harness.Game(cwd=cwd, env=self.env)
        self.addCleanup(self.game.stop)
        self.window = harness.wait_until(lambda: game_window(self.display), 60)
        self.assertTrue(self.window, "the title in the game's window")

    def test_a_route_with_a_miss_and_a_hit_then_escape_and_quit(self):
        self.start()
        start, finish = self.begin_play()
        self.display.click(*harness.cell_centre(finish))  # the start marker was expected: a miss
        self.park_pointer()
        self.wait_for(lambda s: harness.shows_at(s, "miss_banner"), what="the miss banner")
        start, finish = self.route()  # the same level again, a new route
        self.display.click(*harness.cell_centre(start))
        self.park_pointer()
        self.wait_for(lambda s: harness.find_marker(s, "start_marker") is None,
                      what="the start marker erased by its hit")
        self.leave_by_escape()
        self.quit(within=WINE_EXIT_S)

    def test_it_starts_every_time(self):
        # Start-up waits on the library's window thread to take the mouse's input event, and
        # that thread must never sit waiting for a window message it has already taken: under
        # Wine it did at one cold start in five, and the window never came.
        self.display = wine_display(self)
        env = dict(self.display.env, **WINE)
        for n in range(12):
            game = harness.Game(env=env)
            self.addCleanup(game.stop)
            shown = harness.wait_until(lambda: game_window(self.display), 60)
            game.stop()
            end_wine()  # the next start a cold one, as a player's first
            self.assertTrue(shown, f"start {n + 1}: the title")

    def test_it_starts_and_plays_at_each_display_scaling(self):
        # 100, 125, 150 and 200 %: a program that declares no awareness of them is enlarged by
        # the system (Wine 10) or left as it is (Wine 8); the frame the system draws around the
        # enlarged window need not be the one it announces. Either way the program starts, the
        # pointer meets what it is on, and each new screen shows as it comes.
        self.addCleanup(set_display_scaling, 96)
        for dpi in (96, 120, 144, 192):
            with self.subTest(dpi=dpi):
                set_display_scaling(dpi)
                self.start(screen=(2048, 1536))
                self.assertIn(self.display.scale, (1, dpi / 96), "the window's enlargement")
                _, finish = self.begin_play()
                self.display.click(*harness.cell_centre(finish))  # a miss: start was expected
                self.park_pointer()
                self.wait_for(lambda s: harness.shows_at(s, "miss_banner"), what="the miss")
                self.route()  # the same level again, a new route
                self.leave_by_escape()
                self.quit(within=WINE_EXIT_S)
                end_wine()

    def test_the_windows_close_button_ends_the_play(self):
        self.start()
        self.begin_play()
        subprocess.run([os.environ["TRASA_SEND_CLOSE"], self.window], env=self.env, check=True,
                       timeout=10)
        self.park_pointer()
        self.wait_for_game_over()
        self.quit(within=WINE_EXIT_S)

    def test_ctrl_c_in_the_console_it_was_started_from_ends_it(self):
        # Started from a console (Wine's cmd, in a process group of its own as a terminal's job),
        # then Ctrl+C there: the terminal's SIGINT to the whole group.
        self.display = wine_display(self)
        shim = [windows_path(path) for path in harness.HIGH_ADDRESSES]
        console = subprocess.Popen(["wine", "cmd", "/c", *shim, "trasa.exe"], cwd=WINDOWS_BUILD,
                                   env=dict(self.display.env, **WINE), start_new_session=True,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(console.wait, 30)
        self.addCleanup(end_wine)
        self.assertTrue(harness.wait_until(lambda: game_window(self.display), 60), "the title")
        os.killpg(console.pid, signal.SIGINT)
        self.assertTrue(harness.wait_until(lambda: console.poll() is not None, WINE_EXIT_S),
                        "the console's job ended")
        self.assertTrue(harness.wait_until(lambda: game_window(self.display) is None, 10),
                        "the game's window gone")

    def test_the_end_of_the_session_ends_it_itself(self):
        # Log-off or shutdown, as Wine's session ending sends it: a program that does not end
        # by itself is killed (status -9 here).
        self.start()
        self.begin_play()
        subprocess.run(["wineboot", "--end-session"], env=self.env, check=True, timeout=60)
        code, _, _ = self.game.wait(timeout=WINE_EXIT_S)
        self.assertEqual(code, 0)

    def test_missing_and_damaged_data_files_are_refused_in_a_message_box(self):
        with open(harness.DATA, "rb") as f:
            built = f.read()
        for name, data, fault in (("missing", None, "cannot open " + harness.DATA_NAME + " in "),
                                  ("damaged", built[:len(built) // 2], "is damaged: ")):
            with self.subTest(name):
                # The game started in a folder whose data file is missing or damaged.
                folder = tempfile.mkdtemp(prefix="trasa-wine-")
                self.addCleanup(shutil.rmtree, folder, True)
                if data is not None:
                    with open(os.path.join(folder, harness.DATA_NAME), "wb") as f:
                        f.write(data)
                display = wine_display(self)
                env = dict(display.env, **WINE)
                game = harness.Game(cwd=folder, env=env)
                self.addCleanup(game.stop)
                self.assertTrue(harness.wait_until(lambda: message_boxes(display), 60),
                                "a message box")
                self.assertIsNone(game.process.poll(), "it waits for the player")
                # Return on its OK button, once: the box has painted its text, so its window
                # takes messages, and is given the keyboard, as a click on it gives it.
                box = message_boxes(display)[0]
                self.assertTrue(harness.wait_until(lambda: painted(display, box), 30),
                                "the message box shows its text")
                subprocess.run(["xdotool", "windowfocus", "--sync", box, "keydown", "Return",
                                "sleep", "0.2", "keyup", "Return"], env=display.env,
                               check=True, capture_output=True, timeout=10)
                code, _, err = game.wait(timeout=30)
                self.assertEqual(code, 1, err)
                self.assertIn(fault, err)
                self.assertEqual(display.windows("Program Error|winedbg"), [], "no crash dialog")
                end_wine()  # before the next display


class Installer(unittest.TestCase):
    def wine(self, *command, timeout=120):
        return subprocess.run(["wine", *command], env=dict(self.display.env, **WINE),
                              capture_output=True, text=True, timeout=timeout)

    def test_install_start_from_the_shortcut_and_uninstall(self):
        self.display = wine_display(self)
        shutil.rmtree(INSTALLED, ignore_errors=True)
        self.assertEqual(self.wine(SETUP, "/S").returncode, 0)
        self.assertEqual(sorted(os.listdir(INSTALLED)),
                         ["COPYRIGHT.txt", "LICENSE.txt", harness.DATA_NAME, "trasa.exe",
                          "uninstall.exe"])
        with open(harness.DATA, "rb") as a, open(os.path.join(INSTALLED, harness.DATA_NAME),
                                                 "rb") as b:
            self.assertEqual(a.read(), b.read(), "the data file, byte for byte")
        key = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Trasa"
        self.assertIn("uninstall.exe", self.wine("reg", "query", key, "/v",
                                                 "UninstallString").stdout)
        # Windows lists the release the game shows.
        self.assertIn(harness.TEXTS["game_version"], self.wine("reg", "query", key, "/v",
                                                               "DisplayVersion").stdout.split())
        # The shortcut as the Start menu opens it: the game finds its data in its own folder.
        starter = subprocess.Popen(["wine", "start", SHORTCUT], env=dict(self.display.env, **WINE),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(starter.wait, 30)
        self.assertTrue(harness.wait_until(lambda: game_window(self.display), 60),
                        "the title: the data file was found")
        end_wine()
        # The uninstaller as Windows lists it, silent; it finishes from a copy of itself.
        self.assertEqual(self.wine(os.path.join(INSTALLED, "uninstall.exe"), "/S").returncode, 0)
        self.assertTrue(harness.wait_until(lambda: not os.path.exists(INSTALLED), 60),
                        "the installed folder removed")
        start_menu = os.path.join(PREFIX, "drive_c", "ProgramData", "Microsoft", "Windows",
                                  "Start Menu", "Programs", "Trasa.lnk")
        self.assertFalse(os.path.exists(start_menu), "the shortcut removed")
        self.assertNotEqual(self.wine("reg", "query", key).returncode, 0, "unregistered")


if __name__ == "__main__":
    unittest.main()
