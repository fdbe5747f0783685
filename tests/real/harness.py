"""Helpers for running the real game executable: an X server of its own, real input, screenshots,
and the game's pictures found on them.

Each test gets a fresh Xvfb (no window manager). The game's window then sits at the top-left
corner of the root window, so window and screen coordinates agree. Screenshots are read from
Xvfb's own framebuffer file (-fbdir), which, unlike xwd, also holds the pointer.

Where the game draws what comes from the build's layout.json, which `check-data --layout`
prints from the game's own header; the pictures come from the built sheet.
"""
import gzip
import functools
import json
import math
import operator
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import wave

SOURCE = os.environ.get("TRASA_SOURCE",
                        os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BUILD = os.environ.get("TRASA_BUILD", os.getcwd())
# The game to run: the build's, or the Windows program TRASA_GAME names, run under Wine;
# there through the start-up shim TRASA_HIGH_ADDRESSES names, where the tests give one, which
# takes the low 4 GB of its address space first, as 64-bit Windows lays a program out.
GAME = os.environ.get("TRASA_GAME", os.path.join(BUILD, "trasa"))
HIGH_ADDRESSES = ([os.environ["TRASA_HIGH_ADDRESSES"]] if "TRASA_HIGH_ADDRESSES" in os.environ
                  else [])
RUN = ["wine", *HIGH_ADDRESSES, GAME] if GAME.endswith(".exe") else [GAME]
with open(os.path.join(BUILD, "layout.json")) as _f:
    LAYOUT = json.load(_f)
TEXTS = LAYOUT["texts"]
DATA_NAME = TEXTS["data_file_name"]  # the data file's name, as the game opens it
DATA = os.path.join(BUILD, DATA_NAME)
PARTS = os.path.join(BUILD, "data_parts")
REGIONS = LAYOUT["regions"]  # name: (x, y, w, h) on the sheet
PLACES = LAYOUT["places"]  # name: (x, y) on the screen
ZONES = LAYOUT["zones"]  # name: (x1, y1, x2, y2) on the screen, inclusive
PALETTE = LAYOUT["palette"]  # name: 16-bit pixel value
PALETTE_RGB = LAYOUT["palette_rgb"]  # name: (r, g, b), as a screen of more bits shows it
NUMBERS = LAYOUT["numbers"]


class Display:
    """An Xvfb server at the given depth, with a framebuffer file to read back. Positions given
    to it and read from its screenshots are the game window's own: `origin`, the window's
    top-left corner on the screen, is (0, 0) until a window manager places it elsewhere."""

    origin = (0, 0)
    # Screen pixels to a picture pixel, where the system enlarges the window (display scaling):
    # a position given is taken at its pixel's centre there.
    scale = 1

    def __init__(self, depth=24, extra=(), size=(1024, 768)):
        self.fbdir = tempfile.mkdtemp(prefix="trasa-fb-")
        read_fd, write_fd = os.pipe()
        # No reset when the last client leaves, as on a desktop, whose window manager stays
        # connected: a reset drops every connection still being made, and a program started
        # while a test's xdotool was leaving found no display (6 starts in 1,500).
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{size[0]}x{size[1]}x{depth}",
             "-fbdir", self.fbdir, "-nolisten", "tcp", "-noreset", *extra],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        self.name = f":{number}"
        # A plain X display: no Wayland desktop around it and no scale of a desktop's set,
        # whatever the tests were started in.
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("WAYLAND_") and k != "GDK_SCALE"}
        self.env["DISPLAY"] = self.name

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)
        shutil.rmtree(self.fbdir, ignore_errors=True)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                              capture_output=True, text=True, timeout=10).stdout

    def windows(self, name_pattern="."):
        """The windows whose names match, as xdotool finds them; none yet is no error."""
        return subprocess.run(["xdotool", "search", "--name", name_pattern], env=self.env,
                              capture_output=True, text=True, timeout=10).stdout.split()

    def on_screen(self, x, y):
        """Where picture pixel (x, y) of the game's window is on the screen."""
        return (self.origin[0] + math.floor((x + 0.5) * self.scale),
                self.origin[1] + math.floor((y + 0.5) * self.scale))

    def move(self, x, y):
        self.xdotool("mousemove", *self.on_screen(x, y))

    def click(self, x, y, hold_s=0.12):
        """A press held for `hold_s` seconds, as a hand makes one, then a release."""
        self.move(x, y)
        self.xdotool("mousedown", 1)
        time.sleep(hold_s)
        self.xdotool("mouseup", 1)

    def tap(self, x, y):
        """A zero-length click, as automation and assistive tools send one: press and release
        back to back."""
        self.xdotool("mousemove", *self.on_screen(x, y), "click", 1)

    def key(self, name, hold_s=0.3):
        self.xdotool("keydown", name)
        time.sleep(hold_s)
        self.xdotool("keyup", name)

    def pixels(self):
        """The screen as rows of (r, g, b), read from the framebuffer file (XWD format)."""
        with open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb") as f:
            data = f.read()
        order = ">" if struct.unpack(">I", data[:4])[0] < 4096 else "<"
        header = struct.unpack(order + "25I", data[:100])
        header_size, width, height = header[0], header[4], header[5]
        bits_per_pixel, bytes_per_line, ncolors = header[11], header[12], header[19]
        masks = header[14], header[15], header[16]
        offset = header_size + ncolors * 12
        return Screenshot(data[offset:], width, height, bits_per_pixel, bytes_per_line, masks,
                          header[7] == 0, self.origin, self.scale)


class Screenshot:
    def __init__(self, raw, width, height, bpp, stride, masks, little_endian, origin=(0, 0),
                 scale=1):
        self.raw, self.width, self.height = raw, width, height
        self.bpp, self.stride, self.masks = bpp, stride, masks
        self.little = little_endian
        self.origin, self.scale = origin, scale

    def rgb(self, x, y):
        """The picture pixel at (x, y) of the game's window as 8-bit red, green, blue; where
        the window is enlarged, the screen's pixel at its centre."""
        return self.screen_rgb(self.origin[0] + math.floor((x + 0.5) * self.scale),
                               self.origin[1] + math.floor((y + 0.5) * self.scale))

    def screen_rgb(self, x, y):
        """The pixel at (x, y) of the whole screen."""
        size = self.bpp // 8
        at = y * self.stride + x * size
        value = int.from_bytes(self.raw[at:at + size], "little" if self.little else "big")
        out = []
        for mask in self.masks:
            shift = (mask & -mask).bit_length() - 1
            top = mask >> shift
            out.append(((value & mask) >> shift) * 255 // top)
        return tuple(out)

    def save_png(self, path, width=800, height=600):
        """Write the game's window (or the top-left of the screen) as a PNG, for people to look
        at."""
        import zlib
        rows = b"".join(b"\0" + bytes(c for x in range(width) for c in self.rgb(x, y))
                        for y in range(height))
        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        png = (b"\x89PNG\r\n\x1a\n" +
               chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
               chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(png)


class Bmp24:
    """A 24-bit BMP as the data tools write it (bottom-up rows), readable and editable pixel by
    pixel."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = bytearray(f.read())
        self.offset, = struct.unpack("<I", self.data[10:14])
        self.w, self.h = struct.unpack("<ii", self.data[18:26])
        self.stride = (self.w * 3 + 3) & ~3
        self.path = path

    def at(self, x, y):
        return self.offset + (self.h - 1 - y) * self.stride + x * 3

    def get(self, x, y):
        i = self.at(x, y)
        return self.data[i + 2], self.data[i + 1], self.data[i]

    def set(self, x, y, rgb):
        i = self.at(x, y)
        self.data[i + 2], self.data[i + 1], self.data[i] = rgb

    def save(self):
        with open(self.path, "wb") as f:
            f.write(self.data)

    @staticmethod
    def write_grey(path, width, height):
        """A plain grey picture of the given size."""
        stride = (width * 3 + 3) & ~3
        pixels = (b"\x80" * (width * 3) + b"\0" * (stride - width * 3)) * height
        header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835,
                           2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + pixels)


SHEET = Bmp24(os.path.join(PARTS, "sheet.bmp"))
CONSOLE_FONT = "/usr/share/consolefonts/Lat15-Terminus16.psf.gz"


def make_parts(folder):
    """The pictures, sounds and font drawn again into `folder`, as the build does."""
    os.makedirs(folder, exist_ok=True)
    psf = os.path.join(folder, "console_font.psf")
    with gzip.open(CONSOLE_FONT) as packed, open(psf, "wb") as plain:
        plain.write(packed.read())
    subprocess.run([os.path.join(BUILD, "make_data"), folder, psf, *map(str, icon_sizes())],
                   check=True, capture_output=True, timeout=120)


def icon_sizes():
    """The icon's sizes as the build drew them: the desktop's (icon.png), then the page's."""
    with open(os.path.join(PARTS, "icon.png"), "rb") as f:
        desktop = struct.unpack(">I", f.read(24)[16:20])[0]  # the PNG header's width
    page = sorted(int(n[len("icon-"):-len(".png")]) for n in os.listdir(PARTS)
                  if re.fullmatch(r"icon-[0-9]+\.png", n))
    return [desktop, *page]


def game_objects(parts=PARTS):
    """The game's own objects as (KIND, FILE) pairs in the order the game addresses them, as the
    assembly script lists them."""
    run = subprocess.run([os.path.join(SOURCE, "tools", "assemble_data.sh"), "--list",
                          parts], check=True, capture_output=True, text=True, timeout=30)
    return [tuple(line.split("=", 1)) for line in run.stdout.splitlines()]


def assemble(out, *objects, parts=None, compression="-c2"):
    """A data file made by the project's one assembly script: the game's own objects from a
    folder of parts, or (KIND, FILE) pairs of one's own, in order."""
    listed = [parts] if parts else [f"{kind}={path}" for kind, path in objects]
    subprocess.run([os.path.join(SOURCE, "tools", "assemble_data.sh"), compression, out,
                    *listed], check=True, capture_output=True, timeout=120)
    return out


def colour(name):
    """A palette colour of the game as a 24-bit screen shows it."""
    return tuple(PALETTE_RGB[name])


def close_colour(a, b, tolerance=8):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def shows_line(shot, x, y, line, beside):
    """The picture pixel at (x, y) of a line one pixel wide shows the line's colour (by name):
    where the system enlarges the window smoothly, the line is blended with what lies beside
    it, and the colour seen is then nearer the line's."""
    seen, wanted, other = shot.rgb(x, y), colour(line), colour(beside)
    if shot.scale == 1:
        return close_colour(seen, wanted)
    return sum((a - b) ** 2 for a, b in zip(seen, wanted)) < sum(
        (a - b) ** 2 for a, b in zip(seen, other))


@functools.lru_cache(maxsize=None)
def amid_its_own_colour(x, y):
    """The sheet's pixel and its eight neighbours are one colour: where the system enlarges the
    window smoothly, only such a pixel keeps its colour on the screen."""
    wanted = SHEET.get(x, y)
    return all(0 <= x + dx < SHEET.w and 0 <= y + dy < SHEET.h and
               SHEET.get(x + dx, y + dy) == wanted for dx in (-1, 0, 1) for dy in (-1, 0, 1))


def shows(shot, region, x, y, every=2):
    """The opaque pixels of a sheet region (by name) are on the screenshot at (x, y); in an
    enlarged window, those amid their own colour."""
    rx, ry, w, h = REGIONS[region]
    mask = colour("color_mask")
    checked = 0
    for dy in range(0, h, every):
        for dx in range(0, w, every):
            wanted = SHEET.get(rx + dx, ry + dy)
            if wanted == mask:
                continue
            if shot.scale != 1 and not amid_its_own_colour(rx + dx, ry + dy):
                continue
            checked += 1
            if not close_colour(shot.rgb(x + dx, y + dy), wanted):
                return False
    return checked > 0


def shows_at(shot, region):
    """The region is on the screenshot where the game puts it (its place shares its name)."""
    return shows(shot, region, *PLACES[region + "_at"])


def cell_centre(n):
    """Where the centre of cell n (1 to 88, row by row) is on the screen, as the game's own
    tables put it."""
    return tuple(LAYOUT["cell_centres"][str(n)])


def marker_cells(shot, region):
    """Every cell whose marker of this kind the screen shows."""
    offset = NUMBERS["waypoint_marker_offset" if region == "waypoint_marker"
                     else "end_marker_offset"]
    return [n for n in range(1, NUMBERS["cell_count"] + 1)
            if shows(shot, region, cell_centre(n)[0] - offset, cell_centre(n)[1] - offset,
                     every=3)]


def find_marker(shot, region):
    """The cell whose centre carries this marker on the screen, or None."""
    cells = marker_cells(shot, region)
    return cells[0] if cells else None


def life_icons(shot):
    """How many life icons the status bar shows."""
    x, y = PLACES["life_icons_at"]
    count = 0
    while count < 12 and shows(shot, "life_icon", x + NUMBERS["life_icon_pitch"] * count, y):
        count += 1
    return count


def zone_centre(name):
    x1, y1, x2, y2 = ZONES[name]
    return (x1 + x2) // 2, (y1 + y2) // 2


def fake_xmessage_dir():
    """A folder with an xmessage that records its text instead of waiting for a click."""
    folder = tempfile.mkdtemp(prefix="trasa-xmessage-")
    script = os.path.join(folder, "xmessage")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nfor a; do last="$a"; done\n'
                'printf "%s\\n" "$last" >> "$(dirname "$0")/shown.txt"\n')
    os.chmod(script, 0o755)
    return folder


class Game:
    """The real executable, started in `cwd` on a display (or none); `ignored` signals are
    ignored from the start, as in a job a shell starts in the background; `prefix`, a command
    that sets up the process and then becomes the game (setpriv)."""

    def __init__(self, cwd=None, env=None, ignored=(), prefix=()):
        cwd = cwd or os.path.dirname(GAME)  # the game's folder holds its data file

        def ignore():
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)
        self.process = subprocess.Popen([*prefix, *RUN], cwd=cwd, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True,
                                        preexec_fn=ignore if ignored else None)

    def wait(self, timeout=10):
        self.out, self.err = self.process.communicate(timeout=timeout)
        return self.process.returncode, self.out, self.err

    def wait_status(self, timeout):
        """The raw wait status once the game has ended, or None if it runs on after `timeout`
        seconds; it tells a core dump apart, which the return code does not."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            pid, status = os.waitpid(self.process.pid, os.WNOHANG)
            if pid:
                self.process.returncode = os.waitstatus_to_exitcode(status)
                self.out, self.err = self.process.communicate()
                return status
            time.sleep(0.005)
        return None

    def stop(self):
        """SIGTERM, if it still runs; what it printed is kept in `out` and `err`."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.out, self.err = self.process.communicate(timeout=10)


def process_tree(pid):
    """The process and all its descendants, by pid."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
    tree, grown = {pid}, True
    while grown:
        more = {p for p, parent in parents.items() if parent in tree} - tree
        tree |= more
        grown = bool(more)
    return tree


def wait_until(check, timeout=10.0, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        result = check()
        if result:
            return result
        time.sleep(step)
    return check()


class SoundServer:
    """A sound server of the test's own, as a desktop runs it: PulseAudio, or PipeWire with its
    session manager and its PulseAudio service (Debian 12's desktop); a private runtime folder,
    one null sink whose monitor is recorded, and a home folder whose .asoundrc points ALSA's
    default device at the server through ALSA's plugin for it. `env` is what a program needs
    to play into it. The servers keep what they store of their own outside that home."""

    RATE = 44100  # Hz, of the sink and its recording

    def __init__(self, server="pulseaudio"):
        self.root = tempfile.mkdtemp(prefix="trasa-sound-")
        self.runtime = os.path.join(self.root, "run")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(self.home)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.home)
        own = {name: os.path.join(self.root, name.lower()) for name in
               ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")}
        servers_env = dict(self.env, **own)
        self.servers = []
        try:
            if server == "pipewire":
                self.start_pipewire(servers_env)
            else:
                self.start_pulseaudio(servers_env)
            if not wait_until(self.answers, 20):
                raise RuntimeError(f"{server} did not start")
            for command in ([f"load-module module-null-sink sink_name=game rate={self.RATE}"]
                            if server == "pipewire" else []) + ["set-default-sink game"]:
                subprocess.run(["pactl", *command.split()], env=self.env, check=True,
                               capture_output=True, timeout=10)
        except Exception:
            self.close()
            raise

    def start(self, command, env):
        """A server, its messages kept in the root folder (while the test runs) for a failure
        to be looked into."""
        with open(os.path.join(self.root, os.path.basename(command[0]) + ".log"), "w") as log:
            self.servers.append(subprocess.Popen(command, env=env, stdout=log, stderr=log))

    def start_pulseaudio(self, env):
        config = os.path.join(self.root, "server.pa")
        with open(config, "w") as f:
            f.write("load-module module-native-protocol-unix\n"
                    f"load-module module-null-sink sink_name=game rate={self.RATE}\n")
        self.asoundrc("pulse")
        # The cookie a desktop's home holds, where the server and its clients both find it.
        env = dict(env, XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        self.start(["pulseaudio", "-n", "-F", config, "--daemonize=no", "--exit-idle-time=-1",
                    "--log-target=stderr"], env)

    def start_pipewire(self, env):
        bus = os.path.join(self.runtime, "bus")
        self.start(["dbus-daemon", "--session", f"--address=unix:path={bus}", "--nofork",
                    "--nopidfile"], env)
        wait_until(lambda: os.path.exists(bus), 10, 0.01)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"] = (
            f"unix:path={bus}")
        self.asoundrc("pipewire", pipewire_alsa_plugins())
        for command in (["pipewire"], ["wireplumber"], ["pipewire-pulse"]):
            self.start(command, env)

    def asoundrc(self, kind, plugins=None):
        """ALSA's default device through the server's plugin, the plugin's libraries named
        where they are not installed."""
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            for part, library in (plugins or {}).items():
                f.write(f'{part}_type.{kind} {{ lib "{library}" }}\n')
            f.write(f"pcm.!default {{ type {kind} }}\nctl.!default {{ type {kind} }}\n")

    def answers(self):
        return subprocess.run(["pactl", "info"], env=self.env, capture_output=True,
                              timeout=10).returncode == 0

    def close(self):
        for server in reversed(self.servers):
            server.terminate()
            server.wait(timeout=10)
        shutil.rmtree(self.root, ignore_errors=True)


def pipewire_alsa_plugins():
    """PipeWire's ALSA plugins (pcm and ctl) by path: the installed ones, or, where Debian's
    pipewire-alsa is not installed (it cannot be beside pulseaudio), those scripts/deps.sh
    unpacked from the archive's package into build-downloads/."""
    libraries = "/usr/lib/x86_64-linux-gnu/alsa-lib"
    names = {part: f"libasound_module_{part}_pipewire.so" for part in ("pcm", "ctl")}
    if all(os.path.exists(os.path.join(libraries, n)) for n in names.values()):
        return {}
    unpacked = os.path.join(SOURCE, "build-downloads", "pipewire-alsa") + libraries
    if not all(os.path.exists(os.path.join(unpacked, n)) for n in names.values()):
        raise RuntimeError(f"PipeWire's ALSA plugin is in neither {libraries} nor {unpacked}: "
                           "scripts/deps.sh test fetches it")
    return {part: os.path.join(unpacked, n) for part, n in names.items()}


def sounds_in(values, rate, gap_ms=30):
    """The sounds among 16-bit samples as (start, length, loudest sample), start and length in
    seconds, a sound being what passes the recording's threshold until `gap_ms` of silence
    follow; and the longest silence within any of them, in seconds."""
    step = rate // 1000
    peaks = [max(map(abs, values[k:k + step]), default=0) for k in range(0, len(values), step)]
    # A millisecond's level is the loudest within 2 ms of it: a buzzing sound's peaks come and
    # go faster than that, and would cut it into pieces.
    level = [max(peaks[max(0, ms - 2):ms + 3]) for ms in range(len(peaks))]
    found, inner_gap, begin, quiet = [], 0, None, 0
    for ms, v in enumerate(level + [0] * gap_ms):
        if v > Recording.THRESHOLD:
            if begin is None:
                begin = ms
            elif quiet:
                inner_gap = max(inner_gap, quiet)
            quiet = 0
        elif begin is not None:
            quiet += 1
            if quiet == gap_ms:
                end = ms - quiet + 1
                found.append((begin / 1000, (end - begin) / 1000, max(peaks[begin:end])))
                begin, quiet = None, 0
    return found, inner_gap / 1000


def wav_samples(path):
    """The samples of a 16-bit mono WAV file, as the game's sound parts are, and its rate."""
    with wave.open(path) as w:
        return list(memoryview(w.readframes(w.getnframes())).cast("h")), w.getframerate()


class Recording:
    """The sink's monitor, recorded from now on at 16 bits mono, each sample placed in time on
    this process's perf_counter clock: a sample cannot arrive before it was played, so the
    earliest arrival less the samples before it, among the chunks that came soon after a
    sample, places it (a server may hand over some stretches faster than they play, as
    PipeWire does when a stream starts, which would place the whole stream too early)."""

    THRESHOLD = 1500  # of 32767: louder than this is sound (as in sounds_in)
    HORIZON = 0.3     # seconds of chunks after a sample that place it

    def __init__(self, sound):
        # Silence played into the sink all along: a sink that nothing plays into stops, and its
        # monitor with it, and the samples around a sound could not be placed.
        with open("/dev/zero", "rb") as zeros:
            self.silence = subprocess.Popen(
                ["pacat", "-d", "game", "--raw", "--format=s16le", f"--rate={sound.RATE}",
                 "--channels=1"], env=sound.env, stdin=zeros, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        self.process = subprocess.Popen(
            ["parec", "-d", "game.monitor", "--raw", "--format=s16le", f"--rate={sound.RATE}",
             "--channels=1", "--latency-msec=5"], env=sound.env, stdout=subprocess.PIPE)
        self.rate = sound.RATE
        self.data = bytearray()
        self.arrivals = []  # (perf_counter time, samples received by then)
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        # The server takes a moment to start a recording: what is played before it starts, no
        # recording has.
        if not wait_until(lambda: len(self.arrivals) >= 10, 15, 0.01):
            self.close()
            raise RuntimeError("the sink's monitor gives nothing to record")

    def read(self):
        while True:
            chunk = self.process.stdout.read1(4096)
            if not chunk:
                return
            now = time.perf_counter()
            with self.lock:
                self.data += chunk
                self.arrivals.append((now, len(self.data) // 2))

    def start_near(self, at):
        """The stream's start, as the chunks that came within the horizon after time `at`
        place it."""
        with self.lock:
            placed = [t - n / self.rate for t, n in self.arrivals if at <= t <= at + self.HORIZON]
        return min(placed) if placed else None

    def samples(self, since, seconds):
        """The samples from time `since` on, once `seconds` of them (and the chunks that place
        them) have come; and the stream's start as they place it."""
        wait_until(lambda: self.arrivals and
                   self.arrivals[-1][0] >= since + seconds + self.HORIZON, seconds + 10, 0.01)
        start = self.start_near(since)
        if start is None:
            raise RuntimeError("the sink's monitor stopped: nothing came after the time asked")
        with self.lock:
            first = max(0, int((since - start) * self.rate))
            end = first + int(seconds * self.rate)
            return memoryview(bytes(self.data[2 * first:2 * end])).cast("h"), first, start

    def onset(self, since, within=0.5):
        """Seconds from `since` to the first sound after it, or None if there is none."""
        values, first, start = self.samples(since, within)
        for k, v in enumerate(values):
            if abs(v) > self.THRESHOLD:
                return start + (first + k) / self.rate - since
        return None

    def fit(self, template, template_rate, since, between):
        """Seconds from `since`, within the span `between` (two such), to where a sound whose
        first samples are `template` (at `template_rate`, which divides the recording's) starts
        in the recording: the place it correlates with best, weighed by the recording's own
        loudness there, so that a louder stretch nearby does not draw it. Placed in time as
        `sounds` from the same `since` places its sounds."""
        step = self.rate // template_rate
        values, first, start = self.samples(since, between[1] + len(template) / template_rate)
        offset = start + first / self.rate - since
        values = values.tolist()[::step]
        norm = math.sqrt(sum(v * v for v in template))
        best, best_at = -2.0, 0
        for k in range(max(0, round((between[0] - offset) * template_rate)),
                       round((between[1] - offset) * template_rate)):
            window = values[k:k + len(template)]
            energy = math.sqrt(sum(map(operator.mul, window, window))) or 1.0
            score = sum(map(operator.mul, window, template)) / (energy * norm)
            if score > best:
                best, best_at = score, k
        return offset + best_at / template_rate

    def sounds(self, since, seconds):
        """The sounds from `since` on, as in `sounds_in`, their starts in seconds from `since`."""
        values, first, start = self.samples(since, seconds)
        found, inner_gap = sounds_in(values, self.rate)
        offset = start + first / self.rate - since
        return [(offset + begin, length, loudest) for begin, length, loudest in found], inner_gap

    def close(self):
        for process in (self.process, self.silence):
            process.terminate()
            process.wait(timeout=10)
        self.reader.join(timeout=10)  # it ends at the recording's end of file
        self.process.stdout.close()


class GameTest(unittest.TestCase):
    """A test that plays the real game in an X server of its own."""

    def start(self, depth=24, ignored=()):
        self.display = Display(depth)
        self.game = Game(env=self.display.env, ignored=ignored)
        self.addCleanup(self.display.close)
        self.addCleanup(self.game.stop)

    def wait_for(self, check, timeout=10.0, what=""):
        """Wait until check(screenshot) holds; on failure keep the screen as a PNG."""
        result = wait_until(lambda: check(self.display.pixels()), timeout)
        if not result:
            path = os.path.join(BUILD, f"failed-{self.id().rsplit('.', 1)[-1]}.png")
            self.display.pixels().save_png(path)
            self.fail(f"{what}: not seen within {timeout} s; the screen is in {path}")
        return result

    def wait_for_title(self):
        self.wait_for(lambda s: shows_at(s, "title_panel"), what="title panel")

    def begin_play(self, zero_length=False):
        """Title, the lit Start button, a click, and the first route's start and finish cells."""
        self.wait_for_title()
        x1, y1, x2, y2 = ZONES["start_outer_frame"]
        self.wait_for(lambda s: shows_line(s, x1, (y1 + y2) // 2, "color_backdrop", "color_black"),
                      what="the Start button")
        x, y = zone_centre("start_hover_zone")
        self.display.move(x, y)
        inner = ZONES["start_inner_frame"]
        moves = [0]

        def lit(shot):
            # A hand on the mouse moves on until the button lights: Wine 10 drops a motion
            # that follows the game's own placing of the pointer too closely, and one move of
            # xdotool's is all the motion there is.
            if shows_line(shot, inner[0], inner[1] + 5, "color_accent", "color_board"):
                return True
            moves[0] += 1
            self.display.move(x + moves[0] % 2, y)
            return False
        self.wait_for(lit, what="Start lit under the pointer")
        if zero_length:
            self.display.tap(x, y)
        else:
            self.display.click(x, y)
        return self.route()

    def park_pointer(self):
        """Out of the board: the X server draws the pointer into the screenshots too."""
        self.display.move(NUMBERS["screen_w"] - 5, NUMBERS["screen_h"] - 5)

    def route(self):
        """The start and finish cells of the route the screen shows, once it shows one."""
        self.park_pointer()
        def found(shot):
            start = find_marker(shot, "start_marker")
            finish = find_marker(shot, "finish_marker")
            return (start, finish) if start and finish else None
        return self.wait_for(found, what="a route with start and finish")

    def wait_for_game_over(self):
        self.wait_for(lambda s: shows_at(s, "game_over_banner"), what="game-over panel")

    def leave_by_escape(self):
        """Escape, pressed once, then the game-over panel; the pointer parked first, so that it
        hides nothing of the panel."""
        self.park_pointer()
        self.display.key("Escape")
        self.wait_for_game_over()

    def quit(self, zero_length=False, within=2):
        """The quit button: the game ends with status 0 within `within` seconds."""
        x, y = zone_centre("quit_zone")
        if zero_length:
            self.display.tap(x, y)
        else:
            self.display.click(x, y)
        code, _, _ = self.game.wait(timeout=within)
        self.assertEqual(code, 0)
