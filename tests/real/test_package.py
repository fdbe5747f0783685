"""The Debian package: it builds from a clean checkout, lintian finds no error or warning in it,
it installs, its command starts the game from any folder, and removing it leaves nothing."""
import os
import shutil
import subprocess
import tempfile
import unittest

import harness

TOOLS = ("dpkg-buildpackage", "dh", "lintian")


def clean_checkout(into):
    """The source tree as a fresh clone has it: what git tracks or would track, no builds."""
    listed = subprocess.run(["git", "-C", harness.SOURCE, "ls-files", "-z", "--cached",
                             "--others", "--exclude-standard"], capture_output=True)
    if listed.returncode != 0:
        shutil.copytree(harness.SOURCE, into, ignore=shutil.ignore_patterns("build*", ".git"))
        return
    for name in filter(None, listed.stdout.decode().split("\0")):
        source = os.path.join(harness.SOURCE, name)
        if os.path.isfile(source):
            os.makedirs(os.path.join(into, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(source, os.path.join(into, name))


@unittest.skipIf([t for t in TOOLS if shutil.which(t) is None],
                 "dpkg-buildpackage, debhelper or lintian cannot be found; scripts/deps.sh test "
                 "installs them")
class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="trasa-package-")
        tree = os.path.join(cls.folder, "trasa")
        clean_checkout(tree)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("ASAN", "UBSAN"))}
        build = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=tree, env=env,
                               capture_output=True, text=True, timeout=1200)
        cls.build_log = build.stdout + build.stderr
        debs = [f for f in os.listdir(cls.folder)
                if f.startswith("trasa_") and f.endswith(".deb")]
        cls.deb = os.path.join(cls.folder, debs[0]) if build.returncode == 0 and debs else None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.assertIsNotNone(self.deb, "the package did not build:\n" + self.build_log[-3000:])

    def test_lintian_finds_no_error_or_warning(self):
        run = subprocess.run(["lintian", "--fail-on", "error,warning", self.deb],
                             capture_output=True, text=True, timeout=600)
        found = [line for line in run.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(found, [])
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_installs_starts_from_anywhere_and_leaves_nothing_when_removed(self):
        if os.geteuid() != 0:
            self.skipTest("installing a package needs root")
        if subprocess.run(["dpkg-query", "-W", "-f=${Status}", "trasa"], capture_output=True,
                          text=True).stdout.startswith("install ok"):
            self.skipTest("trasa is installed on this machine already; it is left alone")
        subprocess.run(["dpkg", "-i", self.deb], check=True, capture_output=True, timeout=300)
        try:
            files = subprocess.run(["dpkg", "-L", "trasa"], check=True, capture_output=True,
                                   text=True).stdout.split("\n")
            self.start_from_the_root_folder()
        finally:
            subprocess.run(["dpkg", "-r", "trasa"], check=True, capture_output=True,
                           timeout=300)
        left = [f for f in files if f and os.path.exists(f) and not os.path.isdir(f)]
        self.assertEqual(left, [])
        for folder in ("/usr/lib/games/trasa", "/usr/share/games/trasa"):
            self.assertFalse(os.path.exists(folder), folder)

    def start_from_the_root_folder(self):
        display = harness.Display()
        self.addCleanup(display.close)
        game = subprocess.Popen(["/usr/games/trasa"], cwd="/", env=display.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(harness.wait_until(
                lambda: harness.shows_at(display.pixels(), "title_panel"), 10),
                "the title shows: the installed data file was found")
        finally:
            game.terminate()
            game.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
