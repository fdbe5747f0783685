"""The built data file: it passes the checker, broken ones do not, its sounds measure right,
it is small, and the same sources make it byte for byte again. Files at each bound of what a
data file may ask of the game are taken by the checker and the game; files past it are refused
by both, with the same words."""
import os
import resource
import shutil
import struct
import subprocess
import tempfile
import unittest
import wave

import harness

PARTS = harness.PARTS
CHECK = os.path.join(harness.BUILD, "check-data")
ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")


def check(path):
    run = subprocess.run([CHECK, path], capture_output=True, text=True, env=ENV, timeout=60)
    return run.returncode, run.stdout + run.stderr


def build_data(folder):
    """Generate the parts and assemble them into the folder's data file, as the build does."""
    parts = os.path.join(folder, "parts")
    harness.make_parts(parts)
    return parts, harness.assemble(os.path.join(folder, harness.DATA_NAME), parts=parts)


class DataFile(unittest.TestCase):
    def test_the_built_file_suits_the_game_and_is_small(self):
        code, report = check(harness.DATA)
        self.assertEqual(code, 0, report)
        self.assertIn("the file suits the game", report)
        self.assertLess(os.path.getsize(harness.DATA), 200 * 1024)

    def test_the_same_sources_make_the_same_file(self):
        one, two = tempfile.mkdtemp(), tempfile.mkdtemp()
        try:
            _, a = build_data(one)
            _, b = build_data(two)
            with open(a, "rb") as fa, open(b, "rb") as fb, open(harness.DATA, "rb") as fc:
                first, second, built = fa.read(), fb.read(), fc.read()
            self.assertEqual(first, second)
            self.assertEqual(first, built)
        finally:
            shutil.rmtree(one)
            shutil.rmtree(two)

    def test_broken_files_are_refused_for_the_right_reason(self):
        board = harness.colour("color_board")
        white = (255, 255, 255)
        mask = harness.colour("color_mask")
        regions, places = harness.REGIONS, harness.PLACES

        def marker_like_the_board(sheet):
            x0, y0, w, h = regions["start_marker"]
            for y in range(y0, y0 + h):
                for x in range(x0, x0 + w):
                    if sheet.get(x, y) != mask:
                        sheet.set(x, y, board)

        # The buttons image's own coordinates of a place on the screen.
        def on_buttons_image(screen_x, screen_y):
            bx, by, _, _ = regions["end_buttons"]
            at_x, at_y = places["end_buttons_at"]
            return bx + screen_x - at_x, by + screen_y - at_y

        def continue_seed_not_black(sheet):
            sheet.set(*on_buttons_image(*places["continue_seed"]), white)

        def quit_fill_leaks(sheet):
            # The border between the two buttons, gone: the rows below continue's outer zone
            # and above quit's, across the buttons.
            x1, quit_top, x2, _ = harness.ZONES["quit_outer_zone"]
            continue_bottom = harness.ZONES["continue_outer_zone"][3]
            for screen_y in range(continue_bottom + 1, quit_top):
                for screen_x in range(x1, x2 + 1):
                    sheet.set(*on_buttons_image(screen_x, screen_y), (0, 0, 0))

        def opaque_shared_column(sheet):
            x, y, _, _ = regions["blink_marker"]  # its first column is the waypoint's last
            sheet.set(x, y + 5, white)

        cases = [
            ("a marker painted in the board colour", marker_like_the_board,
             "FAIL start_marker"),
            ("a continue seed that is not black", continue_seed_not_black,
             "FAIL continue seed"),
            ("buttons whose fills meet", quit_fill_leaks, "outside its own button"),
            ("an opaque pixel in the shared column", opaque_shared_column,
             "FAIL column 95"),
        ]
        folder = tempfile.mkdtemp()
        try:
            parts, out = build_data(folder)
            original = harness.Bmp24(os.path.join(parts, "sheet.bmp")).data
            for name, edit, reason in cases:
                with self.subTest(name):
                    sheet = harness.Bmp24(os.path.join(parts, "sheet.bmp"))
                    sheet.data = bytearray(original)
                    edit(sheet)
                    sheet.save()
                    harness.assemble(out, parts=parts)
                    code, report = check(out)
                    self.assertEqual(code, 1, report)
                    self.assertIn(reason, report)
            with open(harness.DATA, "rb") as f:
                built = f.read()
            with open(out, "wb") as f:
                f.write(built[: len(built) * 2 // 3])
            code, report = check(out)
            self.assertEqual(code, 1, report)
            self.assertIn("damaged", report)
        finally:
            shutil.rmtree(folder)

    def test_what_is_no_file_is_refused_as_damaged(self):
        # A named pipe's opening would wait for a writer, for good.
        folder = tempfile.mkdtemp()
        try:
            for name, make in (("a folder", os.mkdir), ("a named pipe", os.mkfifo),
                               ("a device, by a link", lambda p: os.symlink("/dev/zero", p))):
                with self.subTest(name):
                    path = os.path.join(folder, name.replace(" ", "-"))
                    make(path)
                    code, report = check(path)
                    self.assertEqual(code, 1, report)
                    self.assertIn("damaged: it is not a data file", report)
        finally:
            shutil.rmtree(folder)


class Bounds(unittest.TestCase):
    """The files make_limit_files writes from the built one: at each bound, and just past it."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="trasa-bounds-")
        run = subprocess.run([os.environ["TRASA_MAKE_LIMIT_FILES"], harness.DATA, cls.folder],
                             cwd=cls.folder, capture_output=True, text=True, env=ENV, check=True,
                             timeout=120)
        cls.files = [line.split("\t") for line in run.stdout.splitlines()]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_the_checker_takes_each_bound_and_refuses_past_it(self):
        self.assertGreater(len(self.files), 12)
        for name, path, refusal in self.files:
            with self.subTest(name):
                code, report = check(path)
                if refusal:
                    self.assertEqual(code, 1, report)
                    self.assertIn("FAIL damaged: ", report)
                    self.assertIn(refusal, report)
                else:
                    self.assertEqual(code, 0, report)
                    self.assertIn("the file suits the game", report)

    def test_the_checker_claims_no_check_it_could_not_make(self):
        """Under an address space too small to walk a file of the bound's size (the checker as
        players build it: the sanitizers' shadow asks for more than any such limit), the checker
        says it could not check the file, and nothing more."""
        path = dict((name, path) for name, path, _ in self.files)["bytes-at-bound"]
        limit = 30 << 20
        run = subprocess.run([os.environ["TRASA_CHECK_PLAIN"], path], capture_output=True,
                             text=True, timeout=60,
                             preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS,
                                                                   (limit, limit)))
        self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
        self.assertIn("FAIL there is not enough memory to check it", run.stdout)
        self.assertNotIn("  ok ", run.stdout)

    def test_the_game_plays_each_bound_and_refuses_past_it(self):
        """In a folder of a long name, which the refusals name: each keeps its reason, on stderr
        and in its message box."""
        display = harness.Display()
        self.addCleanup(display.close)
        xmessage = harness.fake_xmessage_dir()  # the refusal's message box, answered at once
        self.addCleanup(shutil.rmtree, xmessage, True)
        env = dict(display.env, ASAN_OPTIONS="detect_leaks=0",
                   PATH=xmessage + os.pathsep + os.environ["PATH"])
        box_text = os.path.join(xmessage, "shown.txt")
        for name, path, refusal in self.files:
            with self.subTest(name):
                play = tempfile.mkdtemp(prefix="trasa-bound-" + "a-long-folder-name-" * 6,
                                        dir=self.folder)
                os.symlink(path, os.path.join(play, harness.DATA_NAME))
                game = harness.Game(cwd=play, env=env)
                if refusal:
                    code, _, err = game.wait(timeout=30)
                    self.assertEqual(code, 1, err)
                    self.assertIn(harness.DATA_NAME + " in " + play + " is damaged: ", err)
                    self.assertIn(refusal, err)
                    with open(box_text) as f:
                        box = " ".join(f.read().split())
                    os.remove(box_text)
                    self.assertIn(refusal, box)
                else:
                    shown = harness.wait_until(
                        lambda: harness.shows_at(display.pixels(), "title_panel"), 30)
                    alive = game.process.poll() is None
                    game.stop()
                    self.assertTrue(shown and alive, f"{name}: the title shows")


class Sounds(unittest.TestCase):
    """Figures of each sound, measured with sox and read back from the WAV files."""

    limits = {  # shortest and longest, in seconds
        "hit": (0.02, 0.15),
        "miss": (0.30, 0.50),
        "bonus": (0.40, 0.70),
        "level_done": (0.30, 1.50),
    }

    def stat(self, path):
        run = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True,
                             timeout=30)
        figures = {}
        for line in run.stderr.splitlines():
            if ":" in line:
                key, value = line.rsplit(":", 1)
                try:
                    figures[key.strip()] = float(value)
                except ValueError:
                    pass
        return figures

    def test_lengths_levels_fades_and_format(self):
        for name, (shortest, longest) in self.limits.items():
            with self.subTest(name):
                path = os.path.join(PARTS, name + ".wav")
                figures = self.stat(path)
                length = figures["Length (seconds)"]
                self.assertGreaterEqual(length, shortest)
                self.assertLessEqual(length, longest)
                peak = max(figures["Maximum amplitude"], -figures["Minimum amplitude"])
                peak_db = 20 * __import__("math").log10(peak)
                self.assertGreater(peak_db, -3.6)
                self.assertLess(peak_db, -2.4)
                self.assertLess(abs(figures["Mean    amplitude"]), 0.002, "no DC offset")
                with wave.open(path) as w:
                    self.assertEqual(w.getnchannels(), 1)
                    self.assertEqual(w.getsampwidth(), 2)
                    self.assertIn(w.getframerate(), (22050, 44100))
                    rate = w.getframerate()
                    frames = struct.unpack("<%dh" % w.getnframes(), w.readframes(w.getnframes()))
                fade = int(rate * 0.005)
                top = max(abs(v) for v in frames)
                for edge in (frames[:fade // 4], frames[-(fade // 4):]):
                    # The first and last quarter of a 5 ms fade stay well below the peak.
                    self.assertLess(max(abs(v) for v in edge), 0.3 * top)
                self.assertLess(abs(frames[0]), 0.01 * top)
                self.assertLess(abs(frames[-1]), 0.01 * top)


if __name__ == "__main__":
    unittest.main()
