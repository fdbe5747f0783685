"""An installed copy: laid out as Debian games are, valid desktop entry and metainfo, and a
launcher that finds its data from any working directory."""
import configparser
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import harness

LAYOUT = [
    "lib/games/trasa/trasa",
    "share/games/trasa/" + harness.DATA_NAME,
    "games/trasa",
    "share/applications/io.trasa.Trasa.desktop",
    "share/icons/hicolor/64x64/apps/io.trasa.Trasa.png",
    "share/metainfo/io.trasa.Trasa.metainfo.xml",
    "share/man/man6/trasa.6",
]


class Install(unittest.TestCase):
    def setUp(self):
        self.stage = tempfile.mkdtemp(prefix="trasa-install-")
        self.addCleanup(shutil.rmtree, self.stage, True)

    def install(self, prefix, destdir=None):
        env = dict(os.environ)
        if destdir:
            env["DESTDIR"] = destdir
        subprocess.run(["cmake", "--install", harness.BUILD, "--prefix", prefix], check=True,
                       capture_output=True, env=env, timeout=120)

    def test_staged_install_has_the_layout_and_valid_entries(self):
        self.install("/usr", destdir=self.stage)
        root = os.path.join(self.stage, "usr")
        for path in LAYOUT:
            self.assertTrue(os.path.exists(os.path.join(root, path)), path)
        self.assertTrue(os.access(os.path.join(root, "games/trasa"), os.X_OK))
        desktop = os.path.join(root, LAYOUT[3])
        subprocess.run(["desktop-file-validate", desktop], check=True, timeout=30)
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(desktop)
        self.assertEqual(entry["Desktop Entry"]["Exec"], "/usr/games/trasa")
        self.assertEqual(entry["Desktop Entry"]["Path"], "/usr/share/games/trasa")
        self.assertEqual(entry["Desktop Entry"]["Categories"], "Game;LogicGame;")
        # Docks match the running window to its entry by WM_CLASS (see test_start_up).
        self.assertEqual(entry["Desktop Entry"]["StartupWMClass"], "Trasa")
        # The game has no homepage to name, which AppStream 1.0 takes for a fault (and older
        # releases do not know of): the check passes, or fails for that alone.
        check = subprocess.run(["appstreamcli", "validate", "--no-net",
                                os.path.join(root, LAYOUT[5])],
                               capture_output=True, text=True, timeout=60)
        if check.returncode != 0:
            findings = [line for line in check.stdout.splitlines() if line[:3] in ("E: ", "W: ")]
            self.assertEqual([f for f in findings if not f.endswith(": url-homepage-missing")],
                             [], check.stdout + check.stderr)
            self.assertTrue(findings, check.stdout + check.stderr)
        subprocess.run(["man", "-l", "-Tutf8", os.path.join(root, LAYOUT[6])], check=True,
                       capture_output=True, timeout=30)
        lint = subprocess.run(["mandoc", "-T", "lint", "-W", "style", os.path.join(root, LAYOUT[6])],
                              capture_output=True, text=True, timeout=30)
        self.assertEqual((lint.returncode, lint.stdout + lint.stderr), (0, ""),
                         "the manual page has nothing for mandoc to warn of")

    def test_every_place_shows_the_release_the_changelog_records(self):
        with open(os.path.join(harness.SOURCE, "debian", "changelog")) as f:
            release = re.match(r"trasa \(([^)]+)\) ", f.readline()).group(1)
        self.install("/usr", destdir=self.stage)
        root = os.path.join(self.stage, "usr")
        with open(os.path.join(root, LAYOUT[6])) as f:
            heading = f.readline()
        with open(os.path.join(root, LAYOUT[5])) as f:
            releases = re.findall(r'<release version="([^"]+)"', f.read())
        shown = {"the game": harness.TEXTS["game_version"],
                 "the window's tag": harness.TEXTS["maker_tag_text"].rsplit(" ", 1)[-1],
                 "the manual page": re.search(r'"Trasa ([^"]+)"', heading).group(1),
                 "the metainfo's newest release": releases[0]}
        self.assertEqual(shown, dict.fromkeys(shown, release))

    def test_the_desktop_entry_command_starts_the_game_from_anywhere(self):
        prefix = os.path.join(self.stage, "usr")
        self.install(prefix)
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(os.path.join(prefix, LAYOUT[3]))
        command = entry["Desktop Entry"]["Exec"]
        display = harness.Display()
        self.addCleanup(display.close)
        game = subprocess.Popen([command], cwd="/", env=dict(display.env,
                                                             ASAN_OPTIONS="detect_leaks=0"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            shown = harness.wait_until(
                lambda: harness.shows_at(display.pixels(), "title_panel"), 10)
            self.assertTrue(shown, "the title shows: the data file was found")
            self.assertIsNone(game.poll())
        finally:
            game.terminate()
            game.communicate(timeout=10)


class PackageSetUp(unittest.TestCase):
    """scripts/deps.sh, with dpkg-query and apt-get stood in for: what counts as installed, and
    what it asks apt to do."""

    def run_deps(self, status_of):
        fake = tempfile.mkdtemp(prefix="trasa-deps-")
        self.addCleanup(shutil.rmtree, fake, True)
        log = os.path.join(fake, "apt.log")
        cases = "".join(f'    {name}) echo "{status}" ;;\n' for name, status in status_of.items())
        scripts = {
            "dpkg-query": f'#!/bin/sh\nfor a; do p="$a"; done\ncase "$p" in\n{cases}'
                          '    *) echo "install ok installed" ;;\nesac\n',
            "apt-get": f'#!/bin/sh\necho "$*" >> {log}\n',
        }
        for name, text in scripts.items():
            with open(os.path.join(fake, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(fake, name), 0o755)
        env = dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"])
        subprocess.run(["bash", os.path.join(harness.SOURCE, "scripts", "deps.sh"), "test"],
                       env=env, check=True, capture_output=True, timeout=30)
        if not os.path.exists(log):
            return []
        with open(log) as f:
            return f.read().splitlines()

    def test_packages_with_triggers_pending_count_as_installed(self):
        self.assertEqual(self.run_deps({"cmake": "install ok triggers-pending",
                                        "xvfb": "install ok triggers-awaited",
                                        "sox": "hold ok installed"}), [])

    def test_the_missing_packages_are_installed_after_an_update_and_no_others(self):
        calls = self.run_deps({"sox": "deinstall ok config-files", "xdotool": "unknown ok "
                                                                              "not-installed"})
        self.assertEqual(len(calls), 2, calls)
        self.assertIn("update", calls[0].split())
        self.assertEqual(sorted(calls[1].split()[-2:]), ["sox", "xdotool"], calls[1])


if __name__ == "__main__":
    unittest.main()
