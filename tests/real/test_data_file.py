"""The built data file: it passes the checker, broken ones do not, its sounds measure right,
it is small, and the same sources make it byte for byte again."""
import os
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
    """Generate the parts and assemble them into folder/elementy.dat, as the build does."""
    parts = os.path.join(folder, "parts")
    harness.make_parts(parts)
    return parts, harness.assemble(os.path.join(folder, "elementy.dat"), parts=parts)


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
        board = harness.rgb565(0x0104)
        white = (255, 255, 255)

        def marker_like_the_board(sheet):
            for y in range(0, 33):
                for x in range(0, 33):
                    if sheet.get(x, y) != (255, 0, 255):
                        sheet.set(x, y, board)

        def continue_seed_not_black(sheet):
            sheet.set(233, 220, white)

        def quit_fill_leaks(sheet):
            for x in range(233, 233 + 126):  # the border between the two buttons, gone
                for y in (233, 234, 235, 236):
                    sheet.set(x, y, (0, 0, 0))

        def opaque_shared_column(sheet):
            sheet.set(95, 5, white)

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
