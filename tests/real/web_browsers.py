"""What the page's tests share: the page's folder served on 127.0.0.1 with a log of what is asked,
the three browser engines on a display of their own (Debian's Chromium and Firefox ESR, and
WebKitGTK's MiniBrowser, Safari's engine), Chromium's DevTools, Firefox's remote control, and the
game's picture read from the screen or from the page's canvas itself.

TRASA_PAGE names the web build's folder (index.html and what it loads, trasa.html);
TRASA_BUILD a native build, for the layout and the pictures the screen is read against."""
import base64
import functools
import glob
import http.server
import json
import os
import select
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import harness

PAGE = os.environ.get("TRASA_PAGE", os.path.join(harness.SOURCE, "build-web-work", "game"))
with open(os.path.join(PAGE, "page_files.txt")) as _f:
    PAGE_FILES = _f.read().split()  # every file of the page, as its build lists them
W, H = harness.NUMBERS["screen_w"], harness.NUMBERS["screen_h"]  # the game's picture
# WebKitGTK's own small browser, in its library's folder.
MINIBROWSER = (glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser") or ["MiniBrowser"])[0]


class Server:
    """The page's folder on a port of 127.0.0.1, every path asked for kept. With `streamed`, the
    data file is that many bytes of noise sent as a program would make them, in pieces and
    without saying their length first, and `sent` counts those that went out. `shaped` sends
    some of the page's files as a poor connection does, each named with how: ("trickle", bytes
    a second), ("stall", bytes sent before nothing more comes) or ("drop", bytes sent before the
    connection breaks); each with its whole length said first. `port` serves it on that port
    (one served before, for the same site once more)."""

    PIECE = 1 << 16
    TRICKLE_STEP_S = 0.1  # a trickle's pieces come this often

    def __init__(self, folder, streamed=0, shaped=None, port=0):
        self.asked = []
        self.sent = 0
        self.closing = threading.Event()
        outer = self
        noise = os.urandom(self.PIECE)

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                outer.asked.append(self.path)

            def send_shaped(self, how, amount):
                with open(os.path.join(folder, self.path.split("?")[0][1:]), "rb") as f:
                    body = f.read()
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(self.path))
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.close_connection = True
                try:
                    if how == "trickle":
                        step = max(1, int(amount * outer.TRICKLE_STEP_S))
                        for at in range(0, len(body), step):
                            self.wfile.write(body[at:at + step])
                            self.wfile.flush()
                            if outer.closing.wait(outer.TRICKLE_STEP_S):
                                return
                        return
                    self.wfile.write(body[:amount])
                    self.wfile.flush()
                    if how == "stall":
                        outer.closing.wait()
                    else:
                        self.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    return  # the page stopped reading

            def do_GET(self):
                name = self.path.split("?")[0][1:]
                if shaped and name in shaped:
                    return self.send_shaped(*shaped[name])
                if not (streamed and self.path.split("?")[0] == "/" + harness.DATA_NAME):
                    return super().do_GET()
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Connection", "close")
                self.end_headers()
                self.close_connection = True
                while outer.sent < streamed:
                    try:
                        self.wfile.write(noise)
                    except OSError:
                        return  # the page stopped reading
                    outer.sent += len(noise)

        class Quiet(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                pass  # a page that stops reading a file closes its connection: no fault

        handler = functools.partial(Handler, directory=folder)
        self.httpd = Quiet(("127.0.0.1", port), handler)
        self.port = self.httpd.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.closing.set()
        self.httpd.shutdown()
        self.httpd.server_close()


def page_copy(test, files=None):
    """A folder of the page's files, those named in `files` given as bytes in their place
    (None: left out), removed after the test."""
    folder = tempfile.mkdtemp(prefix="trasa-page-")
    test.addCleanup(shutil.rmtree, folder, True)
    for name in PAGE_FILES:
        given = (files or {}).get(name, ...)
        if given is ...:
            shutil.copy(os.path.join(PAGE, name), folder)
        elif given is not None:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(given)
    return folder


class DevTools:
    """Chromium's DevTools protocol over the pipe it is started with (fds 3 and 4), attached to
    its page: input a real touch screen gives, and the page's tabs."""

    WAIT_S = 60  # the longest any answer may take

    def __init__(self):
        commands_in, self.commands = os.pipe()
        self.replies, replies_out = os.pipe()
        self.child_fds = (commands_in, replies_out)
        self.next_id = 0
        self.pending = b""
        self.session = None
        self.uncaught = []  # the page's uncaught exceptions, once Runtime is enabled

    def in_child(self):
        """For the browser's process: the pipe's ends as the fds Chromium reads and writes."""
        ours = [os.dup(fd) for fd in self.child_fds]
        for number, fd in zip((3, 4), ours):
            os.dup2(fd, number)

    def started(self):
        for fd in self.child_fds:
            os.close(fd)
        self.out = os.fdopen(self.commands, "wb", buffering=0)
        self.inp = os.fdopen(self.replies, "rb", buffering=0)

    def send(self, method, session=True, answered=True, **params):
        """A command, and its result once the browser answers; sent alone where it is not
        `answered` (its answer passed over with the others' when it comes)."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        self.out.write(json.dumps(message).encode() + b"\0")
        if not answered:
            return None
        while True:
            while b"\0" not in self.pending:
                if not select.select([self.inp], [], [], self.WAIT_S)[0]:
                    raise RuntimeError(f"no answer to {method} within {self.WAIT_S} s")
                chunk = self.inp.read(65536)
                if not chunk:
                    raise RuntimeError("the browser closed its DevTools pipe")
                self.pending += chunk
            text, self.pending = self.pending.split(b"\0", 1)
            reply = json.loads(text)
            if reply.get("method") in ("Inspector.targetCrashed", "Target.targetCrashed"):
                raise RuntimeError(f"the page crashed: {reply}")
            if reply.get("method") == "Runtime.exceptionThrown":
                self.uncaught.append(reply["params"]["exceptionDetails"])
            if reply.get("id") == self.next_id:
                self.refused = reply.get("error")  # what the browser said of a call it refused
                return reply.get("result", {})

    def attach(self):
        """To the page the browser opened."""
        pages = [t for t in self.send("Target.getTargets", False)["targetInfos"]
                 if t["type"] == "page"]
        self.page = pages[0]["targetId"]
        self.session = self.send("Target.attachToTarget", False, targetId=self.page,
                                 flatten=True)["sessionId"]

    def tap(self, x, y, radius=None, loads_page=False):
        """A finger down and up at once at (x, y) of the page, in CSS pixels; with `radius`, the
        finger's contact as a touch screen reports it, in CSS pixels. A press that `loads_page`
        anew has its lift sent with it: sent once the press is answered, the lift may reach
        a page that never saw the press, and Chromium then never answers for it."""
        point = {"x": x, "y": y}
        if radius:
            point.update(radiusX=radius, radiusY=radius)
        self.send("Input.dispatchTouchEvent", answered=not loads_page, type="touchStart",
                  touchPoints=[point])
        self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def evaluate(self, expression):
        """The value of a JS expression in the page (a promise's, once it settles); None where
        it throws, as it does before the page has loaded."""
        reply = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                          awaitPromise=True)
        return None if "exceptionDetails" in reply else reply["result"].get("value")

    def safe_area(self, top=0, right=0, bottom=0, left=0):
        """The safe area's insets a device with a notch and a home bar gives, in CSS pixels;
        False where this Chromium cannot stand for one."""
        self.send("Emulation.setSafeAreaInsetsOverride",
                  insets={"top": top, "right": right, "bottom": bottom, "left": left})
        return not self.refused

    def emulate(self, width, height, ratio, mobile=True):
        """The page as a phone or tablet shows it: a viewport of `width` x `height` CSS pixels
        at `ratio` device pixels each, with touch input."""
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=mobile)
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def picture(self):
        """The game's picture as the page's canvas holds it, in the picture's own pixels (black
        before the page has one)."""
        data = self.evaluate(
            "(() => { const c = document.getElementById('game');"
            " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            " let s = ''; for (let i = 0; i < d.length; i += 4)"
            " s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
            " return btoa(s); })()")
        return CanvasView(base64.b64decode(data) if data else bytes(3 * W * H))

    def rect(self, selector):
        """Where an element of the page is, in CSS pixels: left, top, width, height."""
        return self.evaluate(f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
                             ".getBoundingClientRect(); return [r.left, r.top, r.width, "
                             "r.height]; })()")

    def close(self):
        for f in (getattr(self, "out", None), getattr(self, "inp", None)):
            if f:
                f.close()


class Marionette:
    """Firefox's remote control, in the browser's own (chrome) context: what only the browser
    may do, as collecting all its processes' garbage and reading their memory reports."""

    WAIT_S = 60  # the longest any answer may take

    def __init__(self, profile):
        """Connected to the Firefox running on `profile`, told to listen on a port of its
        choosing, which it writes there."""
        written = os.path.join(profile, "MarionetteActivePort")

        def named():
            try:
                with open(written) as f:
                    return int(f.read())
            except (OSError, ValueError):  # not yet written, or not whole
                return None
        port = harness.wait_until(named, self.WAIT_S)
        if not port:
            raise RuntimeError(f"Firefox named no remote control port within {self.WAIT_S} s")
        self.connection = socket.create_connection(("127.0.0.1", port), timeout=self.WAIT_S)
        self.pending = b""
        self.next_id = 0
        self.receive()  # its greeting
        self.send("WebDriver:NewSession", capabilities={})
        self.send("Marionette:SetContext", value="chrome")

    def receive(self):
        """One message: its length, a colon, then that many bytes of JSON."""
        while b":" not in self.pending:
            self.pending += self.connection.recv(65536)
        length, self.pending = self.pending.split(b":", 1)
        while len(self.pending) < int(length):
            self.pending += self.connection.recv(65536)
        text, self.pending = self.pending[:int(length)], self.pending[int(length):]
        return json.loads(text)

    def send(self, command, **params):
        self.next_id += 1
        text = json.dumps([0, self.next_id, command, params]).encode()
        self.connection.sendall(str(len(text)).encode() + b":" + text)
        while True:
            kind, number, error, result = self.receive()
            if kind == 1 and number == self.next_id:
                if error:
                    raise RuntimeError(f"{command}: {error.get('message')}")
                return result

    def run(self, script):
        """The value a script passes to its last argument, a callback, in the browser's
        context."""
        return self.send("WebDriver:ExecuteAsyncScript", script=script, args=[])["value"]

    def in_page(self, expression):
        """The value of a JS expression in the page the browser shows (a promise's, once it
        settles); None where it throws or is rejected."""
        self.send("Marionette:SetContext", value="content")
        try:
            return self.run(f"const done = arguments[arguments.length - 1];"
                            f" Promise.resolve().then(() => ({expression}))"
                            f".then(done, () => done(null));")
        finally:
            self.send("Marionette:SetContext", value="chrome")

    def collect(self):
        """Every process's garbage collected and its cycles broken, as about:memory's
        "Minimize memory usage" does, twice: the second takes what the first let go."""
        for _ in range(2):
            self.run('const [done] = arguments;'
                     'Cc["@mozilla.org/memory-reporter-manager;1"]'
                     '.getService(Ci.nsIMemoryReporterManager).minimizeMemoryUsage(done);')

    def memory(self, *fragments):
        """Bytes of all the browser's processes' memory reports whose path holds each of
        `fragments`."""
        holds = json.dumps(fragments)
        return self.run(
            'const [done] = arguments; let bytes = 0;'
            'Cc["@mozilla.org/memory-reporter-manager;1"]'
            '.getService(Ci.nsIMemoryReporterManager).getReports((process, path, kind, units,'
            f' amount) => {{ if ({holds}.every(f => path.includes(f))) bytes += amount; }},'
            ' null, () => done(bytes), null, false);')

    def close(self):
        self.connection.close()


def page_scale(room, ratio=1):
    """CSS pixels a picture pixel takes in a window of `room` CSS pixels, as the page fits it:
    a whole multiple of device pixels where one fills all but 5% of the exact fit, otherwise the
    exact fit."""
    exact = min(room[0] / W, room[1] / H)
    whole = int(exact * ratio)
    return whole / ratio if whole >= 1 and whole / (exact * ratio) >= 0.95 else exact


class CanvasView:
    """The game's picture as the canvas holds it: RGB bytes, a row of the picture after another;
    read as the screenshots are."""

    scale = 1  # one value a pixel

    def __init__(self, rgb):
        self.data = rgb

    def rgb(self, x, y):
        at = 3 * (y * W + x)
        return tuple(self.data[at:at + 3])


class PageDisplay(harness.Display):
    """Xvfb of a given size, where the page fills the screen and the picture is centred on it,
    scaled as the page scales it: the largest whole multiple that fits, or smaller if it must.
    Each size the tests use leaves the page's controls room above the picture, which the page
    then leaves where it is."""

    def __init__(self, size):
        self.size = size
        super().__init__(size=size)
        self.scale = page_scale(size)
        self.origin = tuple(int((room - side * self.scale) / 2 + 0.5)
                            for room, side in zip(size, (W, H)))


class InBrowser(harness.GameTest):
    """A test of the page in one browser; subclasses name it."""

    browser = None
    size = (820, 740)  # the picture at 1:1 (a whole multiple filling all but 5%), controls above
    kiosk = True       # the page alone on the screen, no browser around it
    flags = ()         # more of Chromium's command line
    prefs = {}         # more of Firefox's preferences

    def open(self, url, size=None, sound=None, devtools=None, remote=False):
        """The browser on a display of its own, the page filling its window; Chromium with its
        DevTools pipe, if given; Firefox with its remote control, if asked (self.remote)."""
        self.display = PageDisplay(size or self.size)
        self.addCleanup(self.display.close)
        self.launch(url, sound, devtools, remote)
        self.park_pointer()

    def launch(self, url, sound=None, devtools=None, remote=False):
        """The browser on this test's display, with a new profile, opening the page."""
        profile = self.profile = tempfile.mkdtemp(prefix="trasa-browser-")
        self.addCleanup(shutil.rmtree, profile, True)
        env = dict(self.display.env, HOME=profile)
        if sound:
            env.update(HOME=sound.home, XDG_RUNTIME_DIR=sound.runtime)
        w, h = self.display.size
        if self.browser == "chromium":
            command = ["chromium", f"--user-data-dir={profile}", "--no-first-run",
                       "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
                       "--disable-features=Translate,TranslateUI", "--disable-translate",
                       "--enable-logging=stderr", "--window-position=0,0",
                       f"--window-size={w},{h}", *self.flags,
                       *(["--kiosk"] if self.kiosk else []), url]
            if os.geteuid() == 0:
                command.insert(1, "--no-sandbox")  # Chromium refuses its sandbox to root
        elif self.browser == "webkit":
            # Full screen on the display, its compositing off as Xvfb needs; its console to
            # its output.
            env.update(WEBKIT_DISABLE_COMPOSITING_MODE="1", XDG_DATA_HOME=profile,
                       XDG_CACHE_HOME=profile)
            command = [MINIBROWSER, "--full-screen",
                       "--enable-write-console-messages-to-stdout=true", url]
        else:
            with open(os.path.join(profile, "user.js"), "w") as f:
                f.write('user_pref("devtools.console.stdout.content", true);\n'
                        'user_pref("browser.shell.checkDefaultBrowser", false);\n'
                        'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n'
                        # Its own fixes for other sites' pages, which it counts on the console.
                        'user_pref("extensions.webcompat.perform_injections", false);\n')
                for name, value in self.prefs.items():
                    f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
                if remote:  # on a port of its choosing
                    f.write('user_pref("marionette.port", 0);\n')
            command = ["firefox-esr", "--new-instance", "--profile", profile, "--kiosk",
                       "--width", str(w), "--height", str(h),
                       *(["--marionette", "-remote-allow-system-access"] if remote else []), url]
        self.log = tempfile.TemporaryFile()
        self.addCleanup(self.log.close)
        if devtools:
            command.insert(1, "--remote-debugging-pipe")
        self.page = subprocess.Popen(command, env=env, stdout=self.log, stderr=self.log,
                                     close_fds=not devtools,
                                     preexec_fn=devtools.in_child if devtools else None)
        self.addCleanup(self.close_browser)
        if self.browser == "webkit":
            self.fill_screen()
        if devtools:
            devtools.started()
            self.addCleanup(devtools.close)
            devtools.attach()
        if remote:
            self.remote = Marionette(profile)
            self.addCleanup(self.remote.close)

    def fill_screen(self):
        """MiniBrowser's window over the whole screen: full screen hides its bars, but with no
        window manager to ask its window stays at its first size."""
        window = harness.wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "."], env=self.display.env,
            capture_output=True, text=True, timeout=10).stdout.split(), 30)
        self.assertTrue(window, "MiniBrowser's window")
        w, h = self.display.size
        self.display.xdotool("windowmove", window[0], 0, 0)
        self.display.xdotool("windowsize", window[0], w, h)

    def close_browser(self):
        self.page.terminate()
        try:
            self.page.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.page.kill()
            self.page.wait(timeout=10)

    def wait_for(self, check, timeout=10.0, what=""):
        """As a game's test waits, a failure also telling whether the browser still runs and
        the last it printed."""
        try:
            return super().wait_for(check, timeout, what)
        except self.failureException as e:
            state = "running" if self.page.poll() is None else f"ended ({self.page.returncode})"
            tail = "\n".join(self.said().splitlines()[-40:])
            raise self.failureException(f"{e}\nthe browser is {state}; it printed last:\n{tail}") \
                from None

    def said(self):
        """What the browser printed, the page's console among it."""
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def wait_for_title(self):
        """The title, the pointer kept off it: a browser may put it in the middle as it opens."""
        def shown(shot):
            self.park_pointer()
            return harness.shows_at(shot, "title_panel")
        self.wait_for(shown, 60, "title panel")

    def ended_note(self, shot):
        """The page's note over the middle of the picture: its dark box, most of it between
        the letters."""
        points = [(W // 2 + dx, H // 2 + dy) for dx in range(-150, 151, 10)
                  for dy in range(-20, 21, 5)]
        dark = sum(harness.close_colour(shot.rgb(x, y), (0, 16, 16), 2) for x, y in points)
        return dark > len(points) * 0.4

    def quit(self, zero_length=False, within=10):
        """The quit button: the page then says the game has ended."""
        x, y = harness.zone_centre("quit_zone")
        self.display.click(x, y)
        self.park_pointer()
        self.wait_for(self.ended_note, within, "the ended page")


