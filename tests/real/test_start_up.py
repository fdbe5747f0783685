"""The real executable's start-up: refusals with a clear message, and a first window."""
import json
import os
import resource
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

import harness

PARTS = harness.PARTS


def refusals(err):
    """The game's own lines on stderr but for the note, on a machine without sound, that it
    plays silent."""
    return [l for l in err.splitlines()
            if l.startswith("trasa:") and l != "trasa: no sound device: playing silent"]


class StartUpFailures(unittest.TestCase):
    def setUp(self):
        self.display = harness.Display()
        self.folder = tempfile.mkdtemp(prefix="trasa-start-")
        self.xmessage = harness.fake_xmessage_dir()
        self.env = dict(self.display.env,
                        PATH=self.xmessage + os.pathsep + os.environ["PATH"],
                        ASAN_OPTIONS="detect_leaks=0")

    def tearDown(self):
        self.display.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.xmessage, ignore_errors=True)

    def refused(self, env=None):
        """Run the game in the test folder; it must end on its own with status 1."""
        started = time.monotonic()
        code, _, err = harness.Game(cwd=self.folder, env=env or self.env).wait(timeout=20)
        self.assertLess(time.monotonic() - started, 10)
        self.assertEqual(code, 1, err)
        lines = refusals(err)
        self.assertEqual(len(lines), 1, err)
        return lines[0]

    def shown(self):
        path = os.path.join(self.xmessage, "shown.txt")
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()

    def test_a_long_message_is_broken_into_lines_the_box_shows_whole(self):
        deep = os.path.join(self.folder, "a" * 30, "b" * 30, "c" * 30)
        os.makedirs(deep)
        code, _, err = harness.Game(cwd=deep, env=self.env).wait(timeout=20)
        self.assertEqual(code, 1, err)
        line = refusals(err)[0]
        lines = [l for l in self.shown().splitlines() if l]
        self.assertTrue(all(len(l) <= 60 for l in lines), lines)
        whole = lines[0]
        for l in lines[1:]:
            whole += l if whole.endswith("/") else " " + l
        self.assertEqual(whole, harness.TEXTS["refusal_heading"] + " " + line[len("trasa: "):])

    def test_no_display(self):
        env = {k: v for k, v in self.env.items() if k != "DISPLAY"}
        line = self.refused(env)
        self.assertIn("display", line)
        self.assertFalse(line.rstrip().endswith(":"), "the message ends in words, not a colon")
        self.assertEqual(self.shown(), "")

    def test_the_refusals_name_the_file_the_folder_and_the_fault(self):
        ours = harness.game_objects()  # the game's table of objects, in its order
        kinds = [kind for kind, _ in ours]
        font, sheet = kinds.index("FONT"), kinds.index("BMP")
        cases = [
            ("missing", [], "cannot open " + harness.DATA_NAME),
            ("too few objects", ours[:-1],
             f"holds {len(ours) - 1} objects, the game needs {len(ours)}"),
            ("a sound where the font goes",
             ours[:font] + [("SAMP", os.path.join(self.folder, "not_a_font.wav"))] +
             ours[font + 1:], f"object {font} is a sound, the game needs a font"),
            ("a small sheet", ours[:sheet] + [("BMP", os.path.join(self.folder, "small.bmp"))] +
             ours[sheet + 1:], "the sprite sheet is 100 x 100 pixels"),
        ]
        with open(harness.DATA, "rb") as f:
            built = f.read()
        flipped = bytearray(built)
        flipped[1] ^= 0x20  # the file's magic number
        cases += [
            ("truncated", built[:len(built) // 2], "is damaged: "),
            ("a flipped header", bytes(flipped), "is damaged: it is not a data file"),
        ]
        harness.Bmp24.write_grey(os.path.join(self.folder, "small.bmp"), 100, 100)
        shutil.copy(os.path.join(PARTS, "hit.wav"), os.path.join(self.folder, "not_a_font.wav"))
        for name, objects, fault in cases:
            with self.subTest(name):
                data = os.path.join(self.folder, harness.DATA_NAME)
                if os.path.exists(data):
                    os.remove(data)
                if isinstance(objects, bytes):
                    with open(data, "wb") as f:
                        f.write(objects)
                elif objects:
                    harness.assemble(data, *objects)
                line = self.refused()
                self.assertIn(harness.DATA_NAME, line)
                self.assertIn(self.folder, line)
                self.assertIn(fault, line)
                self.assertIn(fault, " ".join(self.shown().split("\n")),
                              "the message is shown in a window too")
                lines = self.shown().splitlines()
                self.assertTrue(all(len(l) <= 60 for l in lines),
                                f"every line fits the message box: {lines}")
                os.remove(os.path.join(self.xmessage, "shown.txt"))

    def test_what_is_no_file_is_refused_at_once_as_damaged(self):
        # A named pipe's opening would wait for a writer, for good.
        data = os.path.join(self.folder, harness.DATA_NAME)
        cases = [("a folder", lambda: os.mkdir(data)), ("a named pipe", lambda: os.mkfifo(data)),
                 ("a device, by a link", lambda: os.symlink("/dev/zero", data))]
        for name, make in cases:
            with self.subTest(name):
                make()
                line = self.refused()
                self.assertIn(harness.DATA_NAME + " in " + self.folder + " is damaged: it is not a data "
                              "file", line)
                if os.path.isdir(data) and not os.path.islink(data):
                    os.rmdir(data)
                else:
                    os.remove(data)


class MemoryLimits(unittest.TestCase):
    """The game as players run it, under limits of its address space from too small for its
    timer's thread to ample: each start ends in a refusal of the game's, or at the title. Where
    the X connection itself finds no memory first, on the library's input thread, the game ends
    as it does when the display goes: status 1 and Xlib's message, which names the fault."""

    def test_each_limit_ends_in_a_refusal_or_the_title(self):
        display = harness.Display()
        self.addCleanup(display.close)
        xmessage = harness.fake_xmessage_dir()  # a refusal's message box, closed at once
        self.addCleanup(shutil.rmtree, xmessage, True)
        env = dict(display.env, PATH=xmessage + os.pathsep + os.environ["PATH"])
        outcomes = {}
        for mb in range(24, 201, 4):
            limit = mb << 20

            def limited(limit=limit):
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
            game = subprocess.Popen([os.environ["TRASA_PLAIN"]], cwd=harness.BUILD, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    text=True, preexec_fn=limited)
            try:
                titled = harness.wait_until(
                    lambda: game.poll() is not None or
                    harness.shows_at(display.pixels(), "title_panel"), 20)
                self.assertTrue(titled, f"{mb} MB: neither a refusal nor the title")
                if game.poll() is None:
                    outcomes[mb] = "title"
                    continue
                err = game.stderr.read()
                self.assertEqual(game.returncode, 1, f"{mb} MB: {err}")
                if "XIO:  fatal IO error 12 (Cannot allocate memory)" in err:
                    outcomes[mb] = "Xlib: no memory for the X connection"
                    continue
                lines = refusals(err)
                self.assertEqual(len(lines), 1, f"{mb} MB: {err}")
                outcomes[mb] = lines[0]
            finally:
                if game.poll() is None:
                    game.kill()
                game.wait(timeout=10)
                game.stderr.close()
        for mb, said in outcomes.items():
            print(f"{mb} MB: {said}")
        self.assertEqual(outcomes[200], "title", "the game starts with ample memory")




class FirstWindow(harness.GameTest):
    def test_opens_800_by_600_and_shows_the_board_after_start(self):
        self.start()
        window = harness.wait_until(self.display.windows)
        self.assertTrue(window)
        self.assertTrue(harness.wait_until(
            lambda: "800x600" in self.display.xdotool("getwindowgeometry", window[0])))
        self.begin_play()
        shot = self.display.pixels()
        self.assertTrue(harness.close_colour(shot.rgb(15, 300), harness.colour("color_frame")))
        self.assertTrue(harness.close_colour(shot.rgb(300, 5), harness.colour("color_backdrop")))
        legend = sum(harness.close_colour(shot.rgb(x, y), harness.colour("color_text"))
                     for x in range(19, 300) for y in range(6, 22))
        self.assertGreater(legend, 200, "the legend is drawn")
        tag = sum(harness.close_colour(shot.rgb(x, y), harness.colour("color_accent"), 2)
                  for x in range(632, 785) for y in range(8, 17))
        self.assertGreater(tag, 60, "the maker tag is drawn")


class WindowIdentity(harness.GameTest):
    """What docks and task switchers show: the game's name, class and icon, not the library's."""

    def facts(self, title):
        window = harness.wait_until(lambda: self.display.windows(f"^{title}$"))
        self.assertTrue(window, f"a window titled {title}")
        return self.facts_of(window[0])

    def facts_of(self, window):
        run = subprocess.run([os.environ["TRASA_WINDOW_FACTS"], window], env=self.display.env,
                             capture_output=True, text=True, check=True, timeout=10)
        return json.loads(run.stdout)

    def library_facts(self):
        """The window of a bare program of the library, to compare with. It is not the program
        under test: one that ends or stalls before its window shows is started again, and what
        it said and how it ended are kept for the failure."""
        ended = []
        for _ in range(3):
            with tempfile.TemporaryFile() as out:
                bare = subprocess.Popen([os.environ["TRASA_BARE_WINDOW"], "10"],
                                        env=self.display.env, stdout=out,
                                        stderr=subprocess.STDOUT)
                found = harness.wait_until(
                    lambda: self.display.windows("^bare_window$") or bare.poll() is not None, 8)
                try:
                    if isinstance(found, list):
                        return self.facts_of(found[0])
                finally:
                    bare.kill()
                    status = bare.wait(timeout=10)
                out.seek(0)
                ended.append((status, out.read().decode(errors="replace")[-2000:]))
        self.fail(f"the bare program showed no window: {ended}")

    def test_title_class_and_icon_are_the_games(self):
        self.start()
        self.wait_for_title()
        game = self.facts("Trasa")
        self.assertEqual((game["title"], game["instance"], game["class"]),
                         ("Trasa", "trasa", "Trasa"))
        self.assertEqual(game["icon"][:2], [64, 64])
        # What freedesktop panels and task managers read: whose window it is, its UTF-8 title,
        # and the icon at every size they show, drawn (opaque in the middle, clear in the
        # rounded corner).
        self.assertEqual(game["pid"], self.game.process.pid)
        self.assertEqual(game["machine"], socket.gethostname())
        self.assertEqual(game["net_name"], "Trasa")
        sizes = [icon[:2] for icon in game["net_icons"]]
        self.assertEqual(sizes, [[n, n] for n in (16, 24, 32, 48, 64, 128)])
        for _, _, centre, corner in game["net_icons"]:
            self.assertEqual(centre >> 24, 0xFF)
            self.assertLess(corner >> 24, 16)
        # Only the protocol the library answers: a window that announces _NET_WM_PING and never
        # answers it is reported as hung.
        self.assertEqual(game["protocols"], ["WM_DELETE_WINDOW"])
        self.game.stop()
        library = self.library_facts()
        self.assertEqual(library["class"], "Allegro", "the library's own window, to compare")
        self.assertNotEqual(game["icon"], library["icon"])


if __name__ == "__main__":
    unittest.main()
