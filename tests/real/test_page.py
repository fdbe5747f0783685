"""The page for players, in real browsers on Xvfb: on a phone and a tablet (Chromium's device
emulation, its DevTools' touch input) the picture fills the screen and a finger plays the whole
game, its first hit heard; ten new games in a row cost no memory and no listeners, and in
Firefox new games run one program in one memory and an ended game leaves no program behind;
missing or cut program files, no WebAssembly, no memory for the game and a data file larger
than the game takes are each said on the page (the last within seconds, in all three engines,
the tab's memory bounded); the large files' progress, a stopped and a broken-off download are
said; a refusal's reason is in view however long the page's address;
Tab and the browser's shortcuts are the browser's; trasa.html starts with a clean console.

TRASA_PAGE names the web build's folder; TRASA_BUILD a native build, for the layout and the
pictures the canvas is read against."""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import harness
from web_browsers import (PAGE, PAGE_FILES, W, H, DevTools, InBrowser, Server, page_copy,
                          page_scale)

DEVICES = {  # CSS pixels and device pixels a CSS pixel, as their browsers give them
    "phone, portrait": (390, 844, 3),
    "phone, landscape": (844, 390, 3),
    "tablet": (820, 1180, 2),
}
# The bound on a data file's stream, as the page and the game name it.
STREAM_MB = f"{harness.NUMBERS['data_stream_max_bytes'] >> 20} MB"
FINGER_CSS_PX = 8  # the radius of a finger's contact as the emulated touch screen reports it


def tree_rss_mb(pid):
    """Resident memory of a process and all its descendants, in MB."""
    total = 0
    for p in harness.process_tree(pid):
        try:
            with open(f"/proc/{p}/statm") as f:
                total += int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        except OSError:
            continue
    return total / 1e6


class Touched(InBrowser):
    """The page in Chromium with its DevTools, read from its canvas and touched through them."""

    browser = "chromium"

    def setUp(self):
        self.server = Server(PAGE)
        self.addCleanup(self.server.close)
        self.devtools = DevTools()

    def start_page(self, device=None, sound=None, url=None):
        self.open(url or self.server.url, size=(1024, 768), sound=sound, devtools=self.devtools)
        if device:
            self.devtools.emulate(*DEVICES[device])
        self.wait_on_canvas(lambda p: harness.shows_at(p, "title_panel"), "the title")

    def wait_on_canvas(self, check, what, timeout=30):
        found = harness.wait_until(lambda: check(self.devtools.picture()), timeout, 0.1)
        self.assertTrue(found, f"{what} on the page's canvas; the page's note: {self.note()!r}")
        return found

    def wait_for_start_button(self):
        """The title's Start button drawn: its outer frame on the black."""
        x1, y1, x2, y2 = harness.ZONES["start_outer_frame"]
        self.wait_on_canvas(lambda p: harness.close_colour(p.rgb(x1, (y1 + y2) // 2),
                                                           harness.colour("color_backdrop")),
                            "the Start button")

    def picture_at(self, x, y):
        """Where the picture's pixel (x, y) is on the page, in CSS pixels."""
        left, top, width, height = self.devtools.rect("#game")
        return left + (x + 0.5) * width / W, top + (y + 0.5) * height / H

    def tap_picture(self, x, y):
        self.devtools.tap(*self.picture_at(x, y), radius=FINGER_CSS_PX)

    def tap_element(self, selector, loads_page=False):
        left, top, width, height = self.devtools.rect(selector)
        self.devtools.tap(left + width / 2, top + height / 2, radius=FINGER_CSS_PX,
                          loads_page=loads_page)

    def route_on_canvas(self):
        def found(p):
            start = harness.find_marker(p, "start_marker")
            finish = harness.find_marker(p, "finish_marker")
            return (start, finish) if start and finish else None
        return self.wait_on_canvas(found, "a route")

    def end_and_quit(self):
        """The page's control, which stands for the window's close button, to the game-over
        screen; its quit button to the ended page."""
        self.tap_element("#end")
        self.wait_on_canvas(lambda p: harness.shows_at(p, "game_over_banner"),
                            "the game-over panel")
        self.tap_picture(*harness.zone_centre("quit_zone"))
        self.assertTrue(harness.wait_until(lambda: (self.note() or "").startswith("Koniec gry")),
                        "the ended page")

    def note(self):
        """What the page's note says, or None while it is hidden."""
        return self.devtools.evaluate(
            "document.getElementById('note').hidden ? null : "
            "document.getElementById('note').textContent")


class OnPhonesAndTablets(Touched):
    def test_the_picture_fills_each_screen_crisp_from_two_device_pixels(self):
        self.start_page()
        for device, (width, height, ratio) in DEVICES.items():
            with self.subTest(device):
                self.devtools.emulate(width, height, ratio)
                scale = page_scale((width, height), ratio)

                def fitted():
                    left, top, w, h = self.devtools.rect("#game")
                    return abs(w - W * scale) < 0.01 and abs(h - H * scale) < 0.01
                self.assertTrue(harness.wait_until(fitted, 10), self.devtools.rect("#game"))
                left, top, w, h = self.devtools.rect("#game")
                # The limiting side filled (all but 5% of it by a whole multiple), the picture
                # centred to a device pixel.
                self.assertTrue(w >= 0.95 * width - 0.01 or h >= 0.95 * height - 0.01, (w, h))
                self.assertLess(abs(left - (width - w) / 2), 1 / ratio)
                self.assertLess(abs(top - (height - h) / 2), 1 / ratio)
                crisp = self.devtools.evaluate(
                    "document.getElementById('game').classList.contains('crisp')")
                self.assertEqual(crisp, scale * ratio >= 2, f"{scale * ratio:.2f} device pixels")

    def test_nothing_shifts_as_the_page_loads(self):
        # Loaded on the phone, the page's layout shifts (as the browser scores them, the
        # measure of the web's own audits) add up to at most 0.1 by the game's title.
        self.start_page("phone, portrait")
        self.devtools.send("Page.reload", ignoreCache=False)
        self.wait_on_canvas(lambda p: harness.shows_at(p, "title_panel"), "the title again")
        shifts = self.devtools.evaluate(
            "(function () { var o = new PerformanceObserver(function () {});"
            " o.observe({type: 'layout-shift', buffered: true});"
            " var seen = o.takeRecords().map(function (e) { return e.value; });"
            " o.disconnect(); return seen; })()")
        self.assertLessEqual(sum(shifts), 0.1, shifts)

    def test_a_finger_plays_a_whole_game_its_first_hit_heard(self):
        sound = harness.SoundServer()
        self.addCleanup(sound.close)
        recording = harness.Recording(sound)
        self.addCleanup(recording.close)
        self.start_page("phone, landscape", sound)
        self.wait_for_start_button()
        # Beside Start, within the finger's reach: it starts the game.
        hx1, hy1, _, hy2 = harness.ZONES["start_hover_zone"]
        self.tap_picture(hx1 - 6, (hy1 + hy2) // 2)
        start, finish = self.route_on_canvas()
        # Off each marker, on the board: each counts as the marker. The start's tap lands 4 of
        # the phone's millimetres (160 CSS pixels an inch) from its centre, away from the
        # finish, past what a finger counted in a desktop's millimetres would reach.
        reach = harness.NUMBERS["end_marker_offset"] + 4
        x, y = harness.cell_centre(start)
        picture_px_a_mm = 160 / 25.4 / (self.devtools.rect("#game")[2] / W)
        away = 1 if harness.cell_centre(finish)[0] < x else -1
        pressed = time.perf_counter()
        self.tap_picture(x + away * round(4 * picture_px_a_mm), y)
        heard = recording.onset(pressed)
        self.wait_on_canvas(lambda p: harness.find_marker(p, "start_marker") is None,
                            "the start marker erased by the tap beside it")
        self.assertIsNotNone(heard, "the first hit heard")
        print(f"the first tap's hit heard {heard * 1000:.0f} ms after it")
        x, y = harness.cell_centre(finish)
        self.tap_picture(x, y + reach)
        self.wait_on_canvas(lambda p: harness.shows_at(p, "level_banner"), "the level banner")
        self.route_on_canvas()
        self.end_and_quit()
        self.assertTrue(self.devtools.evaluate("document.getElementById('controls').hidden"))


# Viewports of phones in both orientations (one with its address bar shown), tablets and
# desktop windows, in CSS pixels and device pixels a CSS pixel; and the insets of a device with a
# notch at its side and a home bar, as such a phone held landscape has them.
VIEWPORTS = [(844, 390, 3), (844, 334, 3), (932, 430, 3), (740, 360, 3), (640, 360, 3),
             (390, 844, 3), (1024, 768, 2), (1366, 1024, 2), (768, 1024, 2), (800, 600, 1),
             (1000, 600, 1), (1920, 1080, 1)]
INSETS = {"no insets": (0, 0, 0, 0), "a notch and a home bar": (0, 47, 21, 47)}


class PageControls(Touched):
    # The page's layout at one moment: its picture's and its controls' boxes (left, top, width,
    # height), each control's null where it is hidden. Read in one go: read in turns, a fit
    # between them would pair one layout's picture with another's controls.
    LAYOUT = ("(() => { const box = s => { const e = document.querySelector(s);"
              " if (e.hidden) return null; const r = e.getBoundingClientRect();"
              " return [r.left, r.top, r.width, r.height]; };"
              " return {picture: box('#game'), controls: box('#controls'),"
              " full: box('#full'), end: box('#end')}; })()")

    def layout_fault(self, viewport, insets):
        """What is wrong with the page's layout now, or None: a control over the picture, the
        picture outside the safe area, or smaller than the room it was fitted to."""
        width, height, _ = viewport
        top, right, bottom, left = insets
        layout = self.devtools.evaluate(self.LAYOUT)
        canvas = layout["picture"]
        x1, y1, x2, y2 = canvas[0], canvas[1], canvas[0] + canvas[2], canvas[1] + canvas[3]
        eps = 0.01
        if x1 < left - eps or y1 < top - eps or x2 > width - right + eps or \
                y2 > height - bottom + eps:
            return f"the picture {canvas} leaves the safe area"
        for name in ("full", "end"):
            if not layout[name]:
                continue
            cx, cy, cw, ch = layout[name]
            if cx < x2 - eps and x1 < cx + cw - eps and cy < y2 - eps and y1 < cy + ch - eps:
                return f"#{name} {cx, cy, cw, ch} covers the picture {canvas}"
        # The rooms: the whole safe area, what the controls' box leaves below it or beside it.
        cx, cy, cw, ch = layout["controls"]
        boxes = [(left, top, width - right, height - bottom),
                 (left, cy + ch, width - right, height - bottom), (left, top, cx, height - bottom)]
        # Fitted to one of the rooms the controls leave it: it fills that room's narrower side
        # (all but 5% of it, by a whole multiple).
        for bx1, by1, bx2, by2 in boxes:
            inside = bx1 - eps <= x1 and by1 - eps <= y1 and x2 <= bx2 + eps and y2 <= by2 + eps
            if inside and (canvas[2] >= 0.95 * (bx2 - bx1) - eps or
                           canvas[3] >= 0.95 * (by2 - by1) - eps):
                return None
        return f"the picture {canvas} is smaller than its room: {boxes}"

    def taken(self, viewport, insets):
        """Whether the page has had the emulated change, and its frame since: the window's size
        as its media queries see it (not the page's own, which a page wider than a phone's
        window widens), its device pixels and the safe area's insets, then two frames, by which
        the window's resize event and the page's watchers have come. Before, the old layout may
        be judged, and a layout fitted to the old window can be a right one for the new
        (800 x 600's picture below the controls' row, for 1000 x 600)."""
        width, height, ratio = viewport
        seen = self.devtools.evaluate(
            f"(() => {{ const s = getComputedStyle(document.getElementById('safe'));"
            f" return [matchMedia('(width: {width}px) and (height: {height}px)').matches,"
            f" devicePixelRatio, parseFloat(s.paddingTop), parseFloat(s.paddingRight),"
            f" parseFloat(s.paddingBottom), parseFloat(s.paddingLeft)]; }})()")
        if seen != [True, ratio, *insets]:
            return False
        return self.devtools.evaluate(
            "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))")

    def test_no_control_ever_covers_the_picture(self):
        self.start_page()
        for viewport in VIEWPORTS:
            for name, insets in INSETS.items():
                with self.subTest(viewport=viewport, insets=name):
                    width, height, ratio = viewport
                    if not self.devtools.safe_area(*insets):
                        self.skipTest("this Chromium cannot stand for a safe area")
                    self.devtools.emulate(width, height, ratio, mobile=ratio > 1)
                    self.assertTrue(harness.wait_until(lambda: self.taken(viewport, insets), 10),
                                    "the page never had the change")
                    harness.wait_until(lambda: self.layout_fault(viewport, insets) is None, 10)
                    self.assertIsNone(self.layout_fault(viewport, insets))

    def test_zakoncz_acts_only_in_a_level_and_fits_a_finger(self):
        self.start_page("phone, landscape")
        end = "document.getElementById('end')"
        self.assertTrue(harness.wait_until(lambda: self.devtools.evaluate(end + ".disabled"), 10),
                        "not offered on the title")
        _, _, w, h = self.devtools.rect("#end")
        self.assertGreaterEqual(min(w, h), 48, "as large as a finger")
        self.tap_element("#end")  # on the title: nothing, and nothing kept for later
        self.wait_for_start_button()
        self.tap_picture(*harness.zone_centre("start_hover_zone"))
        self.route_on_canvas()
        self.assertTrue(harness.wait_until(
            lambda: not self.devtools.evaluate(end + ".disabled"), 10), "offered in the level")
        self.assertFalse(harness.shows_at(self.devtools.picture(), "game_over_banner"),
                         "the tap on the title was not kept")
        self.end_and_quit()

    def test_the_player_may_zoom_the_page_but_not_the_board(self):
        self.start_page("phone, portrait")
        viewport = self.devtools.evaluate(
            "document.querySelector('meta[name=viewport]').content")
        self.assertNotIn("user-scalable", viewport)
        self.assertNotIn("maximum-scale", viewport)
        touch = "getComputedStyle(document.{}).touchAction"
        self.assertEqual(self.devtools.evaluate(touch.format("getElementById('game')")), "none")
        self.assertEqual(self.devtools.evaluate(touch.format("body")), "manipulation")


class NewGames(Touched):
    def counts(self):
        """After a full collection: the resident memory of the browser's processes in MB, and
        the page's event listeners."""
        self.devtools.send("HeapProfiler.collectGarbage")
        listeners = self.devtools.send("Memory.getDOMCounters")["jsEventListeners"]
        return tree_rss_mb(self.page.pid), listeners

    def play_and_quit(self):
        self.wait_for_start_button()
        self.tap_picture(*harness.zone_centre("start_hover_zone"))
        self.route_on_canvas()
        self.end_and_quit()

    def test_a_press_the_moment_the_game_has_ended_starts_the_next(self):
        self.start_page()
        self.wait_for_start_button()
        self.tap_picture(*harness.zone_centre("start_hover_zone"))
        self.route_on_canvas()
        self.tap_element("#end")
        self.wait_on_canvas(lambda p: harness.shows_at(p, "game_over_banner"),
                            "the game-over panel")
        # A press made in the same moment the page says the game has ended, before anything
        # else the page has to do.
        self.devtools.evaluate(
            "new MutationObserver(function (changes, watch) {"
            " var note = document.getElementById('note');"
            " if (note.hidden || note.textContent.indexOf('Koniec gry') !== 0) return;"
            " watch.disconnect(); window.dispatchEvent(new PointerEvent('pointerdown'));"
            "}).observe(document.getElementById('note'),"
            " {attributes: true, childList: true, characterData: true, subtree: true}), true")
        self.tap_picture(*harness.zone_centre("quit_zone"))
        self.wait_on_canvas(lambda p: harness.shows_at(p, "title_panel"), "a new game's title")

    def test_ten_new_games_keep_neither_memory_nor_listeners(self):
        sound = harness.SoundServer()  # a player's browser has its sound output
        self.addCleanup(sound.close)
        self.start_page(sound=sound)
        # Taken over by its service worker, the page loads anew at its next new game, as for a
        # new build: loaded anew now, the ten games are one page's, none of them started by a
        # press that a new page's load cuts short.
        self.assertTrue(harness.wait_until(
            lambda: self.devtools.evaluate("!!navigator.serviceWorker.controller"), 30))
        self.devtools.send("Page.reload")
        self.assertTrue(harness.wait_until(lambda: self.devtools.evaluate(
            "performance.getEntriesByType('navigation')[0].type") == "reload", 30))
        self.wait_on_canvas(lambda p: harness.shows_at(p, "title_panel"), "the title")
        counted = []
        for game in range(1, 12):
            if game > 1:
                self.tap_element("#note")
                self.wait_on_canvas(lambda p: harness.shows_at(p, "title_panel"), "the title")
            if game in (2, 11):  # at the title of the game after one, and after ten
                counted.append(self.counts())
            if game < 11:
                self.play_and_quit()
        after_one, after_ten = counted
        print(f"the browser's memory and the page's listeners after one game {after_one}, "
              f"after ten {after_ten}")
        # A listener kept per game would add nine. Either count may hold one more for a moment,
        # one the page adds and takes away again (seen after one game and after ten).
        self.assertLessEqual(after_ten[1], after_one[1] + 1, "listeners")
        # A game that kept its program and its sound held on to some 14 MB.
        self.assertLess(after_ten[0], after_one[0] + 30, "MB")


class FirstVisitInFirefox(InBrowser):
    """A first visit downloads each of the page's files once: the service worker keeps the bytes
    the page fetched, not a second download of its own."""

    browser = "firefox"

    def test_each_file_comes_once(self):
        server = Server(page_copy(self))
        self.addCleanup(server.close)
        self.open(server.url, remote=True)
        kept = harness.wait_until(lambda: self.remote.in_page(
            "navigator.serviceWorker.controller ? caches.keys() : null"), 30)
        self.assertTrue(kept, "the page's service worker never took it over")
        for name in PAGE_FILES:
            asked = server.asked.count("/" + name) + (
                server.asked.count("/") if name == "index.html" else 0)
            self.assertEqual(asked, 1, f"{name}: {server.asked}")


class FirstVisitInWebKit(InBrowser):
    """The same in WebKitGTK, which has no remote control for a player's own kind of session
    (its automation's sessions are private, and keep no copies across its processes): the page
    visited in a frame of a page of the test's own on the same site, which asks the site for
    "/installed" once the page's service worker has been installed and taken over."""

    browser = "webkit"
    PROBE = ("<!DOCTYPE html><html><body style='margin:0'>"
             "<iframe src='./' style='border:0;width:100vw;height:100vh'></iframe><script>"
             "(function look() { navigator.serviceWorker.getRegistration('./').then(function (r) {"
             " if (r && r.active && r.active.state === 'activated') fetch('installed');"
             " else setTimeout(look, 100); }); })();"
             "</script></body></html>")

    def test_each_file_comes_once(self):
        folder = page_copy(self)
        with open(os.path.join(folder, "probe.html"), "w", encoding="utf-8") as f:
            f.write(self.PROBE)
        server = Server(folder)
        self.addCleanup(server.close)
        self.open(server.url + "probe.html")
        self.assertTrue(harness.wait_until(lambda: "/installed" in server.asked, 60),
                        f"the page's service worker never took it over: {server.asked}")
        for name in PAGE_FILES:
            asked = server.asked.count("/" + name) + (
                server.asked.count("/") if name == "index.html" else 0)
            self.assertEqual(asked, 1, f"{name}: {server.asked}")


class NewGamesInFirefox(InBrowser):
    """Firefox keeps an ended game's program until it next collects its garbage, which it may
    not do for many games (some 18 MB each): every game of the page runs one compiled program in
    one memory. And an ended game's sound output kept all of it for good: once all its garbage
    is collected, the page holds the instance of the game it plays alone."""

    browser = "firefox"
    PARTS = ("/non-heap/code/wasm", "/non-heap/elements/wasm",
             "class(WebAssembly.Instance)/objects/malloc-heap/misc")

    def programs(self, collected):
        """The page's WebAssembly in MB, as it is or once Firefox has collected all it can: its
        compiled code, its memories and its instances' own data."""
        if collected:
            self.remote.collect()
        return tuple(round(self.remote.memory("window-objects", "127.0.0.1", what) / 1e6, 2)
                     for what in self.PARTS)

    def test_ended_games_leave_no_program_behind(self):
        server = Server(PAGE)
        self.addCleanup(server.close)
        sound = harness.SoundServer()  # each game's sound output too, the first press on
        self.addCleanup(sound.close)
        with open(os.path.join(PAGE, "page.js"), encoding="utf-8") as f:
            pages = int(re.search(r"memory_pages = (\d+)", f.read()).group(1))
        one_memory = round(pages * 65536 / 1e6, 2)  # the page's memory for its games, in MB
        self.open(server.url, sound=sound, remote=True)
        # The first new game of a first visit loads the page anew, its service worker having
        # taken it over: counted from the second game's title, once the page it replaced has
        # gone.
        for game in range(1, 5):  # three games played and ended after it, the fifth at its title
            self.wait_for_title()
            if game == 2:
                seen = []
                alone = harness.wait_until(
                    lambda: seen.append(self.programs(True)) or seen[-1][1] == one_memory, 20)
                self.assertTrue(alone, f"the page loaded anew held {seen[-1]} MB of WebAssembly")
                one = seen[-1]
                self.assertGreater(min(one), 0, "the page's program among Firefox's reports")
            self.begin_play()
            self.leave_by_escape()
            self.quit()
            self.display.click(W // 2, H // 2)  # on the ended page: a new game
            self.park_pointer()
        self.wait_for_title()
        uncollected = self.programs(collected=False)
        # The last game's sound output is let go a moment after it ends.
        held = []
        let_go = harness.wait_until(lambda: held.append(self.programs(True)) or held[-1] == one,
                                    20)
        print(f"the page's WebAssembly code, memory and instances in MB: in its second game "
              f"{one}, in its fifth {uncollected}, collected {held[-1]}")
        self.assertEqual(uncollected[:2], one[:2], "the fifth game's program and memory, "
                                                   "uncollected, the second's")
        self.assertTrue(let_go, f"three ended games' instances let go: {held[-1]} MB held, "
                                f"{one} MB in the second game")


class WithNoNetwork(Touched):
    """Once opened, the page starts and plays with its site gone, a new game included. A new
    build served takes the old one's place whole on a visit online; a site caught between two
    builds leaves the one kept before in use. A kept file whose bytes no longer match its sum,
    as a faulty disk or browser leaves it, is taken from the site, which mends the entry; with
    the site gone, a damaged page is said in the page's words."""

    def build(self, folder, title):
        """The page in `folder` made a build of its own, told apart by its title."""
        index = os.path.join(folder, "index.html")
        with open(index, encoding="utf-8") as f:
            text = re.sub(r"<title>[^<]*</title>", f"<title>{title}</title>", f.read())
        with open(index, "w", encoding="utf-8") as f:
            f.write(text)
        subprocess.run([sys.executable, os.path.join(harness.SOURCE, "web", "offline_worker.py"),
                        os.path.join(harness.SOURCE, "web", "offline.js"),
                        os.path.join(folder, "offline.js"), folder,
                        *[n for n in PAGE_FILES if n != "offline.js"]], check=True)
        return text

    def kept(self):
        """The page's caches, once its service worker has taken it over."""
        return self.devtools.evaluate(
            "navigator.serviceWorker.controller ? caches.keys() : null")

    def reload_to_title(self, title):
        self.devtools.send("Page.reload", ignoreCache=False)
        self.assertTrue(harness.wait_until(
            lambda: self.devtools.evaluate("document.title") == title, 30), "the page reloaded")
        self.wait_on_canvas(lambda p: harness.shows_at(p, "title_panel"), "the title")

    def new_game_after_one(self, title, loads_page=False):
        """A game played and quit, and the page's next: at its title, of the build named (the
        page loaded anew for it, where a new build has taken it over)."""
        self.wait_for_start_button()
        self.tap_picture(*harness.zone_centre("start_hover_zone"))
        self.route_on_canvas()
        self.end_and_quit()
        self.tap_element("#note", loads_page)
        self.assertTrue(harness.wait_until(
            lambda: self.devtools.evaluate("document.title") == title, 30), title)
        self.wait_on_canvas(lambda p: harness.shows_at(p, "title_panel"), "a new game's title")

    def kept_page(self):
        """A copy of the page served and opened once: its folder, and the caches its service
        worker keeps it in once it has taken the page over."""
        folder = page_copy(self)
        self.server = Server(folder)
        self.addCleanup(self.server.close)
        self.start_page()
        kept = harness.wait_until(self.kept, 30)
        self.assertTrue(kept, "the page's service worker never took it over")
        return folder, kept

    def test_it_plays_offline_and_takes_a_new_build_whole(self):
        folder, first = self.kept_page()
        # Kept from the files the page and the browser fetched: none of them was fetched a
        # second time.
        for name in PAGE_FILES:
            asked = self.server.asked.count("/" + name) + (
                self.server.asked.count("/") if name == "index.html" else 0)
            self.assertEqual(asked, 1, f"{name}: {self.server.asked}")
        names = self.devtools.evaluate(
            f"caches.open({first[0]!r}).then(function (c) {{ return c.keys(); }})"
            ".then(function (k) { return k.map(function (r) { return r.url; }); })")
        self.assertEqual(sorted(n[len(self.server.url):] for n in names),
                         sorted(n for n in PAGE_FILES if n != "offline.js"), "the page's files alone")
        port = self.server.port
        self.server.close()
        # With the site gone: a reload, a game and a new one.
        self.reload_to_title("Trasa")
        self.new_game_after_one("Trasa")
        # A new build on the site, the page of the build before still open: its next new game
        # is the new build's, brought in whole, and it plays offline.
        page_b = self.build(folder, "Trasa B")
        server = Server(folder, port=port)
        self.addCleanup(server.close)
        self.new_game_after_one("Trasa B", loads_page=True)
        seen = []  # the caches as they change: the new build's made, then the old one let go
        second = harness.wait_until(
            lambda: seen.append(self.kept()) or (len(seen[-1] or []) == 1 and seen[-1] != first
                                                 and seen[-1]), 60)
        self.assertTrue(second, f"the new build not kept alone: {seen[-1]}")
        server.close()
        self.reload_to_title("Trasa B")
        # A site caught mid-way: the next build's worker, the build before's page.
        self.build(folder, "Trasa C")
        with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
            f.write(page_b)
        server = Server(folder, port=port)
        self.addCleanup(server.close)
        state = self.devtools.evaluate(
            "navigator.serviceWorker.getRegistration().then(function (r) {"
            " return r.update().then(function () {"
            "  var w = r.installing; if (!w) return 'no new worker';"
            "  return new Promise(function (done) { w.onstatechange = function () {"
            "   if (w.state !== 'installing') done(w.state); }; }); }); })")
        self.assertEqual(state, "redundant", "a worker whose files are not its own")
        self.assertEqual(self.kept(), second)

    # Each kept file damaged a way a cache entry may be: garbage, cut short, one bit flipped.
    DAMAGE = {"trasa.wasm": "garbage", "trasa.js": "cut", harness.DATA_NAME: "bit",
              "page.js": "garbage", "index.html": "garbage"}

    def entries(self, shelf, names):
        """Each entry's SHA-256 in the cache `shelf`, as the worker sums it."""
        return self.devtools.evaluate(
            f"caches.open({shelf!r}).then(function (c) {{ return Promise.all({names!r}.map("
            "function (n) { return c.match(n).then(function (r) { return r.arrayBuffer(); })"
            ".then(function (b) { return crypto.subtle.digest('SHA-256', b); })"
            ".then(function (s) { return Array.from(new Uint8Array(s), function (x) {"
            " return (x + 256).toString(16).slice(1); }).join(''); }); })); })")

    def damage(self, shelf, damage):
        self.devtools.evaluate(
            f"caches.open({shelf!r}).then(function (c) {{ var how = {damage!r};"
            " return Promise.all(Object.keys(how).map(function (n) {"
            "  return c.match(n).then(function (r) { return r.arrayBuffer(); })"
            "  .then(function (b) { var u = new Uint8Array(b.slice(0));"
            "   if (how[n] === 'cut') u = u.slice(0, u.length >> 1);"
            "   else if (how[n] === 'bit') u[u.length >> 1] ^= 4;"
            "   else u = new TextEncoder().encode('garbage');"
            "   return c.put(n, new Response(u)); }); })); })")

    def test_a_damaged_entry_is_taken_from_the_site_and_mended(self):
        folder, shelf = self.kept_page()
        names = sorted(self.DAMAGE)
        sums = []
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                sums.append(hashlib.sha256(f.read()).hexdigest())
        self.damage(shelf[0], self.DAMAGE)
        self.assertTrue(all(a != b for a, b in zip(self.entries(shelf[0], names), sums)))
        self.reload_to_title("Trasa")
        self.new_game_after_one("Trasa")
        self.assertEqual(self.entries(shelf[0], names), sums, "every entry mended from the site")
        # With the site gone, the page itself damaged once more: the page's words, not the
        # browser's page for a failed load.
        self.damage(shelf[0], {"index.html": "garbage"})
        self.server.close()
        self.devtools.send("Page.reload", ignoreCache=False)
        self.assertTrue(harness.wait_until(lambda: "uszkodzona" in (self.devtools.evaluate(
            "document.body ? document.body.textContent : ''") or ""), 30), "the page's words")


class BrokenFiles(Touched):
    """The page's own files broken as a host might serve them, or a browser without
    WebAssembly: each fault said on the page, in the page's words."""

    def said_on_the_page(self, url, words):
        self.open(url, devtools=self.devtools)
        self.assertTrue(harness.wait_until(lambda: words in (self.note() or ""), 30),
                        f"{words!r} not said: {self.note()!r}")
        self.assertTrue(self.devtools.evaluate(
            "document.getElementById('controls').hidden"), "nothing offered to play")

    def test_missing_and_cut_program_files_are_said(self):
        with open(os.path.join(PAGE, "trasa.js"), "rb") as f:
            program = f.read()
        with open(os.path.join(PAGE, "trasa.wasm"), "rb") as f:
            wasm = f.read()
        for name, files, words in (
                ("trasa.js missing", {"trasa.js": None}, "plik trasa.js"),
                ("trasa.js cut short", {"trasa.js": program[:len(program) // 2]}, "plik trasa.js"),
                ("trasa.wasm missing", {"trasa.wasm": None}, "plik trasa.wasm"),
                ("trasa.wasm cut short", {"trasa.wasm": wasm[:len(wasm) // 2]}, "plik trasa.wasm")):
            with self.subTest(name):
                server = Server(page_copy(self, files))
                self.addCleanup(server.close)
                self.devtools = DevTools()
                self.said_on_the_page(server.url, words)
                self.close_browser()
                self.display.close()

    def test_memory_refused_is_said(self):
        """A browser with no memory to give the game (its refusal put in before the page's
        scripts run): said, and nothing left uncaught."""
        self.open(self.server.url, devtools=self.devtools)
        self.devtools.send("Page.enable")  # which its scripts for new documents need
        self.devtools.send("Page.addScriptToEvaluateOnNewDocument", source=(
            "WebAssembly.Memory = function () { throw new RangeError('out of memory'); };"))
        self.devtools.send("Page.reload")
        self.assertTrue(harness.wait_until(lambda: "nie dala jej pamieci" in (self.note() or ""),
                                           30), self.note())
        self.assertTrue(self.devtools.evaluate(
            "document.getElementById('controls').hidden"), "nothing offered to play")
        self.devtools.send("Runtime.enable")  # reports what the page has left uncaught so far
        self.devtools.evaluate("new Promise(function (r) { setTimeout(r, 0); })")
        self.assertEqual([e.get("exception", {}).get("description", e["text"])
                          for e in self.devtools.uncaught], [])

    def test_a_page_script_that_never_runs_is_said_by_the_page_itself(self):
        """page.js missing or no script, and a browser that runs none: the page's own note says
        which, naming JavaScript only for the browser that runs no script."""
        with open(os.path.join(PAGE, "page.js"), "rb") as f:
            script = f.read()
        late = ("getComputedStyle(document.querySelector('#note .late')).opacity === '1' && "
                "document.getElementById('note').innerText")
        for what, page_js in (("missing", None), ("cut short", script[:len(script) // 2]),
                              ("an HTML page", b"<!DOCTYPE html><title>404</title>")):
            with self.subTest(what):
                server = Server(page_copy(self, {"page.js": page_js}))
                self.devtools = DevTools()
                self.open(server.url, devtools=self.devtools)
                try:
                    said = harness.wait_until(lambda: self.devtools.evaluate(late), 30)
                    self.assertIn("pliki nie nadeszly z witryny", said or "")
                    self.assertNotIn("JavaScript", said or "")
                finally:
                    self.close_browser()
                    self.display.close()
                    server.close()
        with self.subTest("no script run at all"):
            self.devtools = DevTools()
            self.open(self.server.url, devtools=self.devtools)
            self.devtools.send("Emulation.setScriptExecutionDisabled", value=True)
            self.devtools.send("Page.reload", ignoreCache=False)
            said = harness.wait_until(lambda: "JavaScript" in (self.devtools.evaluate(
                "document.getElementById('note').innerText") or "") and self.devtools.evaluate(
                "document.getElementById('note').innerText"), 30)
            self.assertIn("wlaczonym JavaScriptem", said or "")
            self.assertNotIn("pliki nie nadeszly", said or "")



class PoorConnections(Touched):
    """The page's three large files over a poor connection, each in turn. Trickled: its progress
    said until the game's first picture, the page never blank and never blaming JavaScript.
    Stopped (before any byte, or halfway): said within 20 s, with what the player can do.
    Broken off halfway: said as a file that failed."""

    def test_each_large_file_trickled_stopped_and_broken_off(self):
        names = (harness.DATA_NAME, "trasa.wasm", "trasa.js")
        size = {n: os.path.getsize(os.path.join(PAGE, n)) for n in names}
        stopped = {harness.DATA_NAME: "the site stopped sending it",
                   "trasa.wasm": "trasa.wasm przestal nadchodzic",
                   "trasa.js": "trasa.js przestal nadchodzic"}
        failed = {harness.DATA_NAME: "the connection to the site failed",
                  "trasa.wasm": "trasa.wasm jest niedostepny lub uszkodzony",
                  "trasa.js": "trasa.js jest niedostepny lub uszkodzony"}
        for name in size:
            for how, amount, words in (("trickle", size[name] // 10, None),  # 10 s of it
                                       ("stall", 0, stopped[name]),
                                       ("stall", size[name] // 2, stopped[name]),
                                       ("drop", size[name] // 2, failed[name])):
                with self.subTest(f"{name}: {how} after {amount} bytes"):
                    server = Server(PAGE, shaped={name: (how, amount)})
                    self.devtools = DevTools()
                    self.open(server.url, size=(1024, 768), devtools=self.devtools)
                    try:
                        if words:
                            self.said_within(words, 20)
                        else:
                            self.loads_saying_so(name)
                    finally:
                        self.close_browser()
                        self.display.close()
                        server.close()

    def said_within(self, words, seconds):
        began = time.monotonic()
        said = harness.wait_until(lambda: words in (self.note() or ""), seconds + 5, 0.1)
        self.assertTrue(said, f"{words!r} not said: {self.note()!r}")
        self.assertLess(time.monotonic() - began, seconds)
        self.assertTrue(self.devtools.evaluate(
            "document.getElementById('controls').hidden"), "nothing offered to play")

    def loads_saying_so(self, name):
        seen = []  # what the page showed, each tenth of a second: its note, or its picture
        late = ("(function () { var l = document.querySelector('#note .late');"
                " return !!l && getComputedStyle(l).opacity !== '0'; })()")

        def title():
            note, picture = self.note(), self.devtools.picture()
            shown = harness.shows_at(picture, "title_panel")
            drawn = shown or len({picture.rgb(x, y) for x in range(0, W, 40)
                                  for y in range(0, H, 40)}) > 1
            seen.append((note, drawn, self.devtools.evaluate(late)))
            return shown
        self.assertTrue(harness.wait_until(title, 30, 0.1), f"no title; last seen {seen[-3:]}")
        notes = [note for note, _, _ in seen if note]
        self.assertTrue(any(name in note and " z " in note for note in notes),
                        f"{name}'s progress never said: {set(notes)}")
        self.assertFalse(any(blames for _, _, blames in seen), "the line for a page whose "
                         "script never ran, shown while the script loads the game")
        # From the page's first showing of its note (before it, the browser's own blank page).
        shown = next(i for i, (note, _, _) in enumerate(seen) if note)
        self.assertEqual([i for i, (note, drawn, _) in enumerate(seen[shown:], shown)
                          if not note and not drawn],
                         [], "the page blank before the game's first picture")


# Refusals, each with words it says: the program's own (no data file) and the page's (one
# announced too large, its connection then broken off; a program file that is none, as a host's
# error page in its place).
NOT_A_PROGRAM = b"<!DOCTYPE html>\n<title>502 Bad Gateway</title>\n<h1>Bad Gateway</h1>\n"
REFUSALS = (("no data file", None, None, "the site lacks"),
            ("too large, broken off", None, {harness.DATA_NAME: ("drop", 1 << 16)},
             "is larger than"),
            ("trasa.js an error page", {"trasa.js": NOT_A_PROGRAM}, None, "plik trasa.js"),
            # said by index.html's own note, not by page.js
            ("page.js an error page", {"page.js": NOT_A_PROGRAM}, None,
             "pliki nie nadeszly z witryny"))


def refusal_server(test, files, shaped):
    """The page served with no data file and `files` in place of its own, or, with `shaped`,
    a data file of 1 GB sent as it says."""
    folder = page_copy(test, dict(files or {}, **{harness.DATA_NAME: None}))
    if shaped:
        with open(os.path.join(folder, harness.DATA_NAME), "wb") as f:
            f.truncate(1 << 30)
    return Server(folder, shaped=shaped)


class UncaughtNothing(Touched):
    """A refusal, the program's (no data file) or the page's own (one announced too large, its
    connection then broken off; a program file that is none; a page script that is none),
    leaves no uncaught exception or rejection in the page."""

    def test_refusals_leave_nothing_uncaught(self):
        for what, files, shaped, words in REFUSALS:
            with self.subTest(what):
                server = refusal_server(self, files, shaped)
                self.devtools = DevTools()
                self.open(server.url, size=(1024, 768), devtools=self.devtools)
                try:
                    self.assertTrue(harness.wait_until(lambda: words in (self.note() or ""), 30),
                                    self.note())
                    # Enabled now, Runtime reports the exceptions the page has thrown so far.
                    self.devtools.send("Runtime.enable")
                    self.devtools.evaluate("new Promise(function (r) { setTimeout(r, 0); })")
                    self.assertEqual([e.get("exception", {}).get("description", e["text"])
                                      for e in self.devtools.uncaught], [])
                finally:
                    self.close_browser()
                    self.display.close()
                    server.close()


class QuietRefusals:
    """The same refusals as UncaughtNothing's in the engines with no DevTools here: the
    browser's output, which carries the page's console and its faults, holds the refusal's own
    words and nothing uncaught."""

    size = (820, 620)
    # Firefox says what a page leaves uncaught on its output only with this; the browser's own
    # scripts' errors, which it then says too, name their resource: or chrome: files.
    prefs = {"browser.dom.window.dump.enabled": True}
    uncaught = {"firefox": r"JavaScript error: (?!(resource|chrome|moz-extension):)|[Uu]nhandled",
                "webkit": r"CONSOLE JS ERROR|[Uu]nhandled"}

    def test_refusals_leave_nothing_uncaught(self):
        for what, files, shaped, words in REFUSALS:
            with self.subTest(what):
                server = refusal_server(self, files, shaped)
                self.open(server.url)
                try:
                    if files and "page.js" in files:  # no script of the page's says a word
                        self.assertTrue(harness.wait_until(lambda: "/page.js" in server.asked,
                                                           30), "page.js asked for")
                    else:
                        self.assertTrue(harness.wait_until(lambda: words in self.said(), 30),
                                        self.said()[-2000:])
                    # What is left uncaught is said straight after the refusal's words: 2 s is
                    # many times what that takes.
                    fault = lambda: [line for line in self.said().splitlines()  # noqa: E731
                                     if re.search(self.uncaught[self.browser], line)]
                    harness.wait_until(fault, 2)
                    self.assertEqual(fault(), [])
                finally:
                    self.close_browser()
                    self.display.close()
                    server.close()


def nested_past_the_bound(folder):
    """A data file with data files nested one deeper than the game walks, made from the built
    one in `folder`."""
    run = subprocess.run([os.path.join(harness.BUILD, "make_limit_files"), harness.DATA, folder],
                         capture_output=True, text=True, check=True, timeout=120)
    return dict((name, path) for name, path, _ in
                (line.split("\t") for line in run.stdout.splitlines()))["nesting-past-bound"]


class LongAddresses(Touched):
    """The page served from a folder of some 3,000 characters: each refusal, the program's
    (no data file, one nested too deep) and the page's own (one too large), names it by its
    start and its end and shows its reason whole, on a desktop's window and on a phone turned
    either way."""

    def test_each_refusal_shows_its_reason_whole(self):
        deep = tempfile.mkdtemp(prefix="trasa-long-")
        self.addCleanup(shutil.rmtree, deep, True)
        folder = os.path.join(deep, *["f" * 250] * 12)
        os.makedirs(folder)
        for name in PAGE_FILES:
            if name != harness.DATA_NAME:
                shutil.copy(os.path.join(PAGE, name), folder)
        server = Server(deep)
        self.addCleanup(server.close)
        url = server.url + os.path.relpath(folder, deep) + "/"
        served = os.path.join(folder, harness.DATA_NAME)
        made = tempfile.mkdtemp(prefix="trasa-limits-")
        self.addCleanup(shutil.rmtree, made, True)
        shutil.copy(nested_past_the_bound(made), os.path.join(deep, "nested.dat"))
        shutil.rmtree(made)
        for what, reason in (("no data file", "the site lacks"),
                             ("a data file nested too deep", "nested deeper than 16"),
                             ("a data file too large", "is larger than " + STREAM_MB)):
            if what.endswith("too deep"):
                shutil.copy(os.path.join(deep, "nested.dat"), served)
            if what.endswith("too large"):
                with open(served, "wb") as f:
                    f.truncate(1 << 30)
            for device in (None, "phone, portrait", "phone, landscape"):
                with self.subTest(f"{what}, {device or 'a desktop window'}"):
                    self.devtools = DevTools()
                    self.open(url, size=(1024, 768), devtools=self.devtools)
                    if device:
                        self.devtools.emulate(*DEVICES[device])
                    try:
                        self.assertTrue(harness.wait_until(
                            lambda: reason in (self.note() or ""), 30), self.note())
                        said = self.note()
                        self.assertIn("f" * 20 + "..." + "f" * 20, said, "the folder's middle")
                        self.assertLess(len(said), 600, said)
                        self.assertTrue(self.devtools.evaluate(
                            "(function () { var n = document.getElementById('note');"
                            " var r = n.getBoundingClientRect();"
                            " return n.scrollHeight <= n.clientHeight + 1 && r.top >= 0 &&"
                            " r.bottom <= innerHeight; })()"), f"{said!r} not shown whole")
                    finally:
                        self.close_browser()
                        self.display.close()


class WithoutWebAssembly(InBrowser):
    """Firefox with WebAssembly turned off, as a player may have it: said on the page (and in
    the console, where the test reads it)."""

    browser = "firefox"
    prefs = {"javascript.options.wasm": False}

    def test_no_webassembly_is_said(self):
        server = Server(PAGE)
        self.addCleanup(server.close)
        self.open(server.url)
        self.assertTrue(harness.wait_until(lambda: "nie uruchamia WebAssembly" in self.said(), 60),
                        self.said()[-2000:])
        self.assertFalse(harness.shows_at(self.display.pixels(), "title_panel"))


class LargeDataFiles:
    """A data file far larger than the game takes, as a player might put beside the page: the
    page refuses it with the desktop's words within seconds, reading no more of it than the
    game could take, the browser's memory staying bounded."""

    size = (820, 620)

    def refused(self, folder, streamed=0):
        server = Server(folder, streamed=streamed)
        self.addCleanup(server.close)
        self.open(server.url)
        words = "is damaged: it is larger than " + STREAM_MB
        began = time.monotonic()
        self.assertTrue(harness.wait_until(lambda: words in self.said(), 60, 0.05),
                        self.said()[-2000:])
        took = time.monotonic() - began
        memory = tree_rss_mb(self.page.pid)
        print(f"{self.browser}: refused after {took:.1f} s, {server.sent / 1e6:.0f} MB sent, "
              f"the browser's processes {memory:.0f} MB")
        self.assertLess(took, 15, "refused within seconds")
        return server, memory

    def test_a_2_gb_file_is_refused_from_its_size(self):
        folder = page_copy(self, {harness.DATA_NAME: None})
        with open(os.path.join(folder, harness.DATA_NAME), "wb") as f:
            f.truncate(2 << 30)
        _, memory = self.refused(folder)
        self.assertLess(memory, 1500, "MB: nothing like the file's size")

    def test_a_1_gb_file_sent_without_its_length_is_refused_as_it_comes(self):
        server, _ = self.refused(page_copy(self), streamed=1 << 30)
        self.assertLess(server.sent, 1 << 28, "bytes sent: the page stopped reading")


class BrowsersKeys(Touched):
    """Keys the game does not read are the browser's: Tab moves on, Ctrl+L goes to the address
    bar, as on a plain page."""

    kiosk = False  # an address bar to go to

    def test_tab_and_ctrl_l_leave_the_page(self):
        self.start_page()
        self.display.xdotool("mousemove", 400, 300, "click", 1)  # on the title: nothing
        self.assertTrue(harness.wait_until(lambda: self.devtools.evaluate("document.hasFocus()")))
        self.display.key("Tab", hold_s=0.05)
        self.assertTrue(harness.wait_until(lambda: self.devtools.evaluate(
            "document.activeElement && document.activeElement.tagName") == "BUTTON"),
            "Tab moves to the page's controls")
        self.display.xdotool("key", "ctrl+l")
        self.assertTrue(harness.wait_until(
            lambda: not self.devtools.evaluate("document.hasFocus()")),
            "Ctrl+L takes the keyboard to the address bar")


class CleanConsole:
    """trasa.html opened from disk, played up to its first route: the browser's console has
    nothing to say of it."""

    size = (820, 740)  # the picture at 1:1, the page's controls above it
    # What each browser logs of a page's console and of its faults, on its output.
    noise = {"chromium": r"CONSOLE|Refused|Content Security|Content-Security|deprecated",
             "firefox": r"console\.(error|warn)|Content-Security-Policy|JavaScript (error|warning)",
             "webkit": r"CONSOLE"}

    def test_trasa_html_starts_with_a_clean_console(self):
        self.open("file://" + os.path.join(PAGE, "trasa.html"))
        self.begin_play()
        self.display.click(*harness.cell_centre(self.route()[1]))  # a miss: sound plays
        self.wait_for(lambda s: harness.shows_at(s, "miss_banner"), what="the miss banner")
        said = [line for line in self.said().splitlines()
                if re.search(self.noise[self.browser], line)]
        self.assertEqual(said, [], "the console")


# What every engine must do, a test case in each (Chromium's console after a refusal is read
# from its DevTools, in UncaughtNothing).
for _engine in ("chromium", "firefox", "webkit"):
    for _kind in (LargeDataFiles, CleanConsole, QuietRefusals):
        if _engine in getattr(_kind, "uncaught", {_engine: None}):
            _name = f"{_kind.__name__}In{'WebKit' if _engine == 'webkit' else _engine.title()}"
            globals()[_name] = type(_name, (_kind, InBrowser), {"browser": _engine})


if __name__ == "__main__":
    unittest.main()
