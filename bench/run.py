"""Benchmark: the game against the floor (bench/bare_window.cpp, a bare program of the same library
that starts the same way, opens the same window, installs sound and polls the mouse with rest(1)),
measured in the same run: start-up, waiting CPU (also on ALSA's null device), peak memory and the
time from a press to the screen; then the game's own work per event, and what reading the largest
data file at each bound of the walk costs. Prints two tables; run by hand. With --windows, the
Windows program's start-up under Wine instead, beside the same bare program built for Windows. With
--web, the page in Chromium, Firefox and WebKitGTK (or the one named), beside the same bare program
built with the browser port on the game's own page, and a plain hand-written page
(bench/plain_page.html): page opened to the title, press to screen and to ear (also with two busy
loops beside the browser), the browser's CPU (also with the page behind another tab) and what the
page transfers; in Chromium also Lighthouse's mobile audit of the page and the plain page (fetched
from npm once).

The sound figures are taken through PulseAudio, PipeWire and a device of dmix's geometry (ALSA's
default with no sound server), each also 20-30 s after the game was held still 200 ms and after
30 s of busy loops on half the cores. With --sound, only those (or the one named); with
--starts N, each of the game's figures there is the worst of N starts of the game, each pressed
after --title-s seconds (45 unless given) on the title; --busy N busy loops beside the programs in
the loaded figures (2 unless given).

usage: python3 bench/run.py [--windows | --web [chromium | firefox | webkit]
                             | --sound [pulseaudio | pipewire | dmix] [--starts N [--title-s S]] [--busy N]]
       (installs what it needs, builds build-bench and, with --windows, build-windows/game,
       with --web, build-web, then measures)
"""
import ctypes
import gzip
import json
import math
import mmap
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
BUILD = os.path.join(ROOT, "build-bench")
STARTS = 21         # start-up: the median of this many runs of each program, taken in turn
WAITS = 3           # waiting CPU: the median of this many runs of 10 s
PRESSES = 30        # press to screen and to ear: this many presses of each program
STARTS_WEB = 5      # page opened to title: the median of this many of each page, taken in turn
# A press on a page comes this long after the motion onto its point, as a hand stops on a target
# before it clicks. A motion makes the browser begin a frame at once, and in Chromium a press
# that reaches the page after that frame has begun waits for the next, up to 16.7 ms later: a
# press sent straight after its motion measures that race more than the page.
POINTED_S = 0.1
HASTY_S = 0.05  # on the page also a hastier hand's, whose press comes this soon after its motion
INPUT_TURN_S = 0.01  # the library's input thread handles X's events once in this long
PHASES = random.Random(1)  # where in that turn each native press falls, the same each run
TICKS = os.sysconf("SC_CLK_TCK")


def option(name, default):
    """The number given after `name` on the command line, else `default`."""
    if name in sys.argv:
        return type(default)(sys.argv[sys.argv.index(name) + 1])
    return default


GAME_STARTS = option("--starts", 1)  # press to ear: the game's worst start of this many
TITLE_S = option("--title-s", 45.0 if GAME_STARTS > 1 else 0.0)  # on the title before playing
SOUND_BUSY = option("--busy", 2)  # busy loops beside the programs for the loaded sound figures


def build():
    """Everything the measures read, before any of it is read."""
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "deps.sh"), "test"], check=True)
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DTRASA_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count())], check=True,
                   stdout=subprocess.DEVNULL)


build()
os.environ["TRASA_BUILD"] = BUILD
sys.path.insert(0, os.path.join(ROOT, "tests", "real"))
import harness  # noqa: E402

GAME = harness.GAME
BARE = os.path.join(BUILD, "bare_window")
ALSA_FLOOR = os.path.join(BUILD, "bench", "alsa_floor")
# The ALSA floor's buffers, smallest first, as periods x frames at 44100 Hz.
ALSA_BUFFERS = ((2, 64), (2, 128), (3, 128), (2, 256), (3, 256), (2, 512), (3, 512), (4, 512),
                (3, 1024))
SERVERS = ("pulseaudio", "pipewire")  # the desktops' sound servers, each measured
DMIX = "dmix"  # ALSA's default with no sound server, as a device of dmix's geometry models it
DMIX_FLOOR = (4, 1024)  # the one buffer that device takes, as periods x frames
RECOVERY_S = 30.0  # after a stall or a busy spell, the press to ear is back within this long
RECOVERY_BUSY = max(1, os.cpu_count() // 2)  # the busy spell's loops: half the cores
BUSY_SPELL_S = 30.0
STALL_S = 0.2
EAR_GOAL = 1.25  # the game's press to ear, at most this many times the ALSA floor's
BOARD = harness.colour("color_board")


class Frame:
    """One pixel of the X server's framebuffer, read in place."""

    def __init__(self, display, x, y):
        shot = harness.Display.pixels(display)
        self.file = open(os.path.join(display.fbdir, "Xvfb_screen0"), "rb")
        self.map = mmap.mmap(self.file.fileno(), 0, access=mmap.ACCESS_READ)
        self.at = len(self.map) - len(shot.raw) + y * shot.stride + x * 4

    def rgb(self):
        b, g, r = self.map[self.at], self.map[self.at + 1], self.map[self.at + 2]
        return r, g, b

    def close(self):
        self.map.close()
        self.file.close()


class XTest:
    """Real X input sent from this process, so that no process start lies between a press and
    the clock that times it."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.name.encode())

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XSync(self.dpy, 0)

    def settle(self, x, y):
        """Onto (x, y) in many small steps: the library drops up to 16 motions after it has
        warped the pointer itself, and a program that never saw the pointer move would answer
        a press where it last knew it."""
        for step in range(20, -1, -1):
            self.move(x + step % 2, y)

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        self.x11.XSync(self.dpy, 0)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


class DeviceOfLongPeriods:
    """ALSA's default as a machine with no sound server has it: a device of dmix's geometry
    (tests/real/fixed_period_device.cpp; 48 kHz, 4,096 frames in periods of 1,024), which keeps
    every frame it takes in a file, each program's after the last's, and logs when it played
    them. Stands where a sound server does: its `home` is the programs' HOME."""

    RATE = 48000

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="trasa-bench-dmix-")
        self.runtime = self.home
        self.file = os.path.join(self.home, "recording.raw")
        plugin = os.path.join(BUILD, "libasound_module_pcm_trasa_fixed_periods.so")
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write(f'pcm_type.trasa_fixed_periods {{ lib "{plugin}" }}\n'
                    f'pcm.!default {{ type trasa_fixed_periods file "{self.file}" }}\n')

    def close(self):
        shutil.rmtree(self.home, True)


class DeviceRecording:
    """What a DeviceOfLongPeriods played, read as harness.Recording reads a sink's monitor: the
    left channel, each frame placed in time by the device's log of its starts."""

    THRESHOLD = harness.Recording.THRESHOLD

    def __init__(self, device):
        self.device, self.rate = device, device.RATE

    def starts(self):
        """(first frame, CLOCK_MONOTONIC s) of each start of the device."""
        try:
            with open(self.device.file + ".log") as f:
                return [(int(first), int(ns) / 1e9) for _, first, ns, _ in
                        (line.split() for line in f if line.startswith("start "))]
        except OSError:
            return []

    def frame_at(self, starts, moment):
        """The first frame heard at `moment` or later, and when it was heard."""
        recorded = os.path.getsize(self.device.file) // 4
        for (first, at), (following, _) in zip(starts, starts[1:] + [(recorded, None)]):
            if at + (following - first) / self.rate > moment:
                frame = first + max(0, math.ceil((moment - at) * self.rate))
                return frame, at + (frame - first) / self.rate
        return None

    def samples(self, since, seconds):
        """The left channel from the frame heard at `since` on, once `seconds` of it were
        played; and when its first frame was heard."""
        found = harness.wait_until(lambda: self.frame_at(self.starts(), since + seconds),
                                   seconds + 10, 0.01)
        if not found:
            raise RuntimeError("the device stopped playing before the time asked")
        first, heard = self.frame_at(self.starts(), since)
        with open(self.device.file, "rb") as f:
            f.seek(first * 4)
            data = f.read(int(seconds * self.rate) * 4)
        return memoryview(data).cast("h")[::2], heard

    def onset(self, since, within=0.5):
        values, heard = self.samples(since, within)
        for k, v in enumerate(values):
            if abs(v) > self.THRESHOLD:
                return heard + k / self.rate - since
        return None

    def sounds(self, since, seconds):
        values, heard = self.samples(since, seconds)
        found, inner_gap = harness.sounds_in(values.tolist(), self.rate)
        return [(heard - since + b, length, loudest) for b, length, loudest in found], inner_gap

    def close(self):
        pass


def recording_of(sound):
    """What the sink or the device plays from now on."""
    if isinstance(sound, DeviceOfLongPeriods):
        return DeviceRecording(sound)
    return harness.Recording(sound)


def pause_before_press():
    """A hand stops on its target before it presses, and its press falls anywhere in the
    library's 10 ms turn of handling X's input: a press sent as soon as the program has drawn
    its last answer would come at the same point of that turn each time."""
    time.sleep(POINTED_S + PHASES.random() * INPUT_TURN_S)


def time_press(xtest, frame, changed, what="the program"):
    """When a press was sent, and the seconds until the framebuffer showed its answer."""
    began = time.perf_counter()
    xtest.button(True)
    end = began + 2.0
    while not changed(frame.rgb()):
        if time.perf_counter() > end:
            raise SystemExit(f"a press on {what} got no answer on the screen within 2 s")
    took = time.perf_counter() - began
    xtest.button(False)
    return began, took


class Presses:
    """What each press of a run got: the seconds to the screen and to the ear (None where it
    was never heard), and the presses whose sound was not heard whole: as long as its samples
    at the level the sink has it, with no silence in it that they do not have. The ear is timed
    to the sound's first sample: the onset found in the recording, less the time the sound's own
    samples take to grow past the recording's threshold at the level heard (a sound that swells
    is heard as early as a click)."""

    def __init__(self, samples, rate):
        self.screen, self.ear, self.broken = [], [], 0
        self.samples, self.rate = samples, rate  # the sound each press plays
        self.peak = max(map(abs, samples))

    def add(self, recording, began, took):
        self.screen.append(took)
        onset = recording.onset(began)
        if onset is None:
            self.ear.append(None)
            return
        length = len(self.samples) / self.rate
        heard, gap = recording.sounds(began + onset - 0.005, length + 0.1)
        whole = False
        gain = heard[0][2] / self.peak if heard else 1.0
        if len(heard) == 1:
            [(_, expected, _)], own_gap = harness.sounds_in(
                [round(v * gain) for v in self.samples], self.rate)
            whole = abs(heard[0][1] - expected) <= 0.01 and gap <= own_gap + 0.005
        self.broken += 0 if whole else 1
        swell = next((k for k, v in enumerate(self.samples)
                      if abs(v * gain) > harness.Recording.THRESHOLD), 0)
        self.ear.append(onset - swell / self.rate)

    def heard(self):
        return [t for t in self.ear if t is not None]

    def unheard(self):
        return self.ear.count(None)


def start(program, display, *args, env=None):
    return subprocess.Popen([program, *args], cwd=BUILD, env=env or display.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop(process):
    process.kill()
    process.wait()


def time_to_first_frame(program, display):
    """Exec to the first frame on the screen: the title's panel, or the floor's frame, both in
    the board's colour where this pixel is, inside the panel's border."""
    x, y = harness.PLACES["title_panel_at"]
    frame = Frame(display, x + 10, y + 70)
    began = time.perf_counter()
    process = start(program, display)
    while not harness.close_colour(frame.rgb(), BOARD, 4):
        time.sleep(0.0005)
    took = time.perf_counter() - began
    stop(process)
    frame.close()
    return took


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def processes_named(name):
    """The pids of the processes whose command is `name`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == name:
                    found.append(int(pid))
        except OSError:
            pass
    return found


def peak_rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class Player(harness.GameTest):
    """Drives the real game through its screens for the measures below."""

    def runTest(self):
        pass

    def on_display(self, display, game):
        self.display, self.game = display, game

    def start_playing(self):
        self.begin_play()

    def play_level_one(self):
        """Both markers of the first route, then the next route."""
        start, finish = self.route()
        self.display.click(*harness.cell_centre(start))
        self.display.click(*harness.cell_centre(finish))
        self.next_route()

    def next_route(self):
        """The start cell of the next route, going through the game-over screen's continue
        button when the last life is gone."""
        def seen(shot):
            if harness.shows_at(shot, "game_over_banner"):
                return "game over"
            start = harness.find_marker(shot, "start_marker")
            return start if start and harness.find_marker(shot, "finish_marker") else None
        self.park_pointer()
        found = self.wait_for(seen, 15, "a route or the game-over panel")
        if found == "game over":
            self.display.click(*harness.zone_centre("continue_zone"))
            return self.next_route()
        return found


class GameSession:
    """The game started on this sound, on its title `title_s` seconds, its output running
    silent, then played for its presses."""

    def __init__(self, display, sound, title_s=0.0):
        self.display = display
        self.game = start(GAME, display, env=dict(display.env, HOME=sound.home,
                                                  XDG_RUNTIME_DIR=sound.runtime))
        self.player = Player()
        self.player.on_display(display, self.game)
        self.player.wait_for_title()
        time.sleep(title_s)
        self.player.start_playing()
        self.xtest = XTest(display)
        self.recording = recording_of(sound)

    def presses(self):
        return Presses(*harness.wav_samples(os.path.join(harness.PARTS, "hit.wav")))

    def press(self, presses):
        """A press on the start marker of the next route, timed into `presses` and heard (the
        hit) before the finish marker is pressed: a miss (or, on level 1, a hit), which deals
        the next route."""
        cell = self.player.next_route()
        x, y = harness.cell_centre(cell)
        # Watch a pixel of the marker up and to the left of the pointer, which the X server
        # draws down and to the right of where it points.
        frame = Frame(self.display, x - 8, y - 8)
        shown = frame.rgb()
        self.xtest.move(x + 5, y + 5)
        pause_before_press()
        began, took = time_press(self.xtest, frame, lambda c: c != shown)
        frame.close()
        presses.add(self.recording, began, took)
        finish = harness.find_marker(self.display.pixels(), "finish_marker")
        if finish:
            self.xtest.move(*harness.cell_centre(finish))
            self.xtest.button(True)
            self.xtest.button(False)

    def close(self):
        self.recording.close()
        self.xtest.close()
        stop(self.game)


def game_press_times(display, sound, title_s=0.0):
    """PRESSES presses of one start of the game."""
    session = GameSession(display, sound, title_s)
    presses = session.presses()
    while len(presses.screen) < PRESSES:
        session.press(presses)
    session.close()
    return presses


def recovery_rows(display, sound, floor, server):
    """Press to ear in the last third of RECOVERY_S of presses after the game was held still
    (SIGSTOP) STALL_S, and after RECOVERY_BUSY busy loops ran BUSY_SPELL_S beside it: back
    within the goal of the `floor` by then, and every sound of the whole span whole."""
    rows = []
    session = GameSession(display, sound)
    try:
        before = session.presses()
        while len(before.screen) < 5:
            session.press(before)
        for upset in (f"a {STALL_S * 1000:.0f} ms stop", f"{BUSY_SPELL_S:.0f} s of "
                      f"{RECOVERY_BUSY} busy loops"):
            if upset.endswith("stop"):
                os.kill(session.game.pid, signal.SIGSTOP)
                time.sleep(STALL_S)
                os.kill(session.game.pid, signal.SIGCONT)
            else:
                busy = busy_loops(RECOVERY_BUSY)
                time.sleep(BUSY_SPELL_S)
                for loop in busy:
                    stop(loop)
            after, late = session.presses(), session.presses()
            began = time.perf_counter()
            while time.perf_counter() - began < RECOVERY_S:
                session.press(late if time.perf_counter() - began > RECOVERY_S * 2 / 3
                              else after)
            if not late.heard():
                raise SystemExit(f"{server}: no press heard {RECOVERY_S:.0f} s after {upset}")
            g, f = statistics.median(late.heard()), percentile(floor.heard(), 0.5)
            rows.append((f"{server}: press to ear {RECOVERY_S * 2 / 3:.0f}-{RECOVERY_S:.0f} s "
                         f"after {upset}, median", f"{g * 1000:.1f} ms", f"{f * 1000:.1f} ms",
                         g / f, f"{EAR_GOAL:.2f}x: {EAR_GOAL * f * 1000:.1f} ms"))
            rows.append((f"{server}: sounds unheard, not whole after {upset}",
                         f"{after.unheard() + late.unheard()}, {after.broken + late.broken}",
                         "", None, "0, 0"))
    finally:
        session.close()
    return rows


def floor_click(rate=22050):
    """The click the floors play at each press (bench/floor_window.h), at the given rate."""
    hz, frames = 880, rate * 100 // 1000
    return [round(20000 * math.sin(2 * math.pi * hz * k / rate)) for k in range(frames)], rate


def floor_press_times(display, sound, program=BARE, args=("300",), rate=22050, presses=PRESSES):
    """Presses on a floor's window, each timed to its rectangle and its click; with the
    times the ALSA floor said its device ran dry."""
    floor = subprocess.Popen([program, *args], cwd=BUILD, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True,
                             env=dict(display.env, HOME=sound.home,
                                      XDG_RUNTIME_DIR=sound.runtime))
    x, y = 400, 300
    frame = Frame(display, x - 8, y - 8)
    while not harness.close_colour(frame.rgb(), BOARD, 4):
        time.sleep(0.001)
    xtest = XTest(display)
    xtest.settle(x, y)
    recording = recording_of(sound)
    timed = Presses(*floor_click(rate))
    for _ in range(presses):
        pause_before_press()
        began, took = time_press(xtest, frame, lambda c: not harness.close_colour(c, BOARD, 4))
        timed.add(recording, began, took)
        while not harness.close_colour(frame.rgb(), BOARD, 4):
            time.sleep(0.0005)
    recording.close()
    stop(floor)
    timed.underruns = floor.stdout.read().count("underrun")
    xtest.close()
    frame.close()
    return timed


def alsa_floor(display, sound, periods, frames, presses=PRESSES, plain_x=False):
    """The ALSA floor at this buffer; with `plain_x`, in a plain X window that answers each
    press as X delivers it."""
    return floor_press_times(display, sound, ALSA_FLOOR,
                             ("300", str(periods), str(frames)) + (("x",) if plain_x else ()),
                             44100, presses)


def whole_alsa_buffer(display, sound):
    """The smallest buffer of the ALSA floor that stays whole through this server with the busy
    loops beside it: every click heard, whole, and no underrun, over as many presses as are
    timed."""
    for periods, frames in ALSA_BUFFERS:
        busy = busy_loops(SOUND_BUSY)
        try:
            trial = alsa_floor(display, sound, periods, frames)
        finally:
            for loop in busy:
                stop(loop)
        if trial.unheard() == 0 and trial.broken == 0 and trial.underruns == 0:
            return periods, frames
    raise SystemExit(f"no ALSA buffer of {ALSA_BUFFERS} stayed whole")


def busy_loops(count=2):
    """Busy loops, as other programs that want a core each, at the programs' priority."""
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(count)]


def sound_rows(display, server):
    """Press to screen beside the bare window, and press to ear through this sound server (or
    the device of dmix's geometry) beside the ALSA floor at the smallest buffer that stays whole
    there, quiet and with the busy loops beside the programs; then the game's press to ear
    after a stall and after a busy spell."""
    rows = []
    sound = DeviceOfLongPeriods() if server == DMIX else harness.SoundServer(server)
    try:
        # That device takes one buffer, which stays whole.
        periods, frames = DMIX_FLOOR if server == DMIX else whole_alsa_buffer(display, sound)
        rows.append((f"{server}: ALSA floor's buffer", "", f"{periods}x{frames}", None, ""))
        game_presses = game_starts(display, sound)
        floor_presses = alsa_floor(display, sound, periods, frames)
        x_presses = alsa_floor(display, sound, periods, frames, plain_x=True)
        # The bare window's own output, the library's, cannot open that device (48 kHz only);
        # the screen is the same on every sound.
        floors = (("", floor_press_times(display, sound)),) if server != DMIX else ()
        for floor, presses in floors + ((" (floor: plain X)", x_presses),):
            for name, share in (("median", 0.5), ("95th percentile", 0.95)):
                g = max(percentile(game.screen, share) for game in game_presses)
                f = percentile(presses.screen, share)
                rows.append((f"{server}: press to screen{floor}, {name}", f"{g * 1000:.2f} ms",
                             f"{f * 1000:.2f} ms", g / f,
                             f"1.1x + 1 ms: {(1.1 * f + 0.001) * 1000:.2f} ms"))
        rows += ear_rows(game_presses, floor_presses, f"{server}: ", "", EAR_GOAL)
        rows += ear_rows(game_presses, x_presses, f"{server}: ", " (floor: plain X + ALSA)",
                         EAR_GOAL)
        busy = busy_loops(SOUND_BUSY)
        try:
            loaded_game = game_starts(display, sound)
            loaded_floor = alsa_floor(display, sound, periods, frames)
            loaded_x = alsa_floor(display, sound, periods, frames, plain_x=True)
        finally:
            for loop in busy:
                stop(loop)
        rows += ear_rows(loaded_game, loaded_floor, f"{server}: ", f", {SOUND_BUSY} busy loops",
                         EAR_GOAL)
        rows += ear_rows(loaded_game, loaded_x, f"{server}: ",
                         f", {SOUND_BUSY} busy loops (floor: plain X + ALSA)", EAR_GOAL)
        rows += recovery_rows(display, sound, x_presses, server)
    finally:
        sound.close()
    return rows


def game_starts(display, sound):
    """The presses of each of the game's starts."""
    return [game_press_times(display, sound, TITLE_S) for _ in range(GAME_STARTS)]


def ear_rows(games, floor, server, under, goal):
    """Press to the sound's onset at the sink, for the game's hit (its worst start) and the
    floor's click; the presses never heard, and the sounds not heard whole."""
    rows = []
    starts = f" (worst of {len(games)} starts)" if len(games) > 1 else ""
    for name, share in (("median", 0.5), ("95th percentile", 0.95)):
        g = max(percentile(game.heard(), share) for game in games)
        f = percentile(floor.heard(), share)
        rows.append((f"{server}press to ear{under}, {name}{starts}", f"{g * 1000:.1f} ms",
                     f"{f * 1000:.1f} ms", g / f, f"{goal:.2f}x: {goal * f * 1000:.1f} ms"))
    unheard = sum(game.unheard() for game in games)
    rows.append((f"{server}presses unheard{under}",
                 f"{unheard}/{sum(len(game.ear) for game in games)}",
                 f"{floor.unheard()}/{len(floor.ear)}", None, "0"))
    rows.append((f"{server}sounds not whole{under}", f"{sum(game.broken for game in games)}",
                 f"{floor.broken}", None, "0"))
    return rows


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def waiting_cpu(display, env):
    """The bare program's and the game's CPU seconds over 10 s waiting for a press, the game in
    its first level, each the median of WAITS runs with `env`; and their peak memory in KB."""
    bare_cpus, game_cpus, bare_rss, game_rss = [], [], 0, 0
    for _ in range(WAITS):
        bare = start(BARE, display, "60", env=env)
        time.sleep(1.0)
        before = cpu_seconds(bare.pid)
        time.sleep(10)
        bare_cpus.append(cpu_seconds(bare.pid) - before)
        bare_rss = max(bare_rss, peak_rss_kb(bare.pid))
        stop(bare)

        game = start(GAME, display, env=env)
        player = Player()
        player.on_display(display, game)
        player.start_playing()
        time.sleep(0.5)
        before = cpu_seconds(game.pid)
        time.sleep(10)
        game_cpus.append(cpu_seconds(game.pid) - before)
        player.play_level_one()
        game_rss = max(game_rss, peak_rss_kb(game.pid))
        stop(game)
    return statistics.median(bare_cpus), statistics.median(game_cpus), bare_rss, game_rss


def main():
    rows = []
    display = harness.Display(24, extra=("-wr",))
    try:
        # Turn about, so that whatever else the machine does falls on both alike.
        bare_starts, game_starts = [], []
        for _ in range(STARTS):
            bare_starts.append(time_to_first_frame(BARE, display))
            game_starts.append(time_to_first_frame(GAME, display))
        bare_s, game_s = statistics.median(bare_starts), statistics.median(game_starts)
        rows.append(("start-up to first frame", f"{game_s * 1000:.0f} ms",
                     f"{bare_s * 1000:.0f} ms", game_s / bare_s, "1.05"))

        # CPU while waiting for the player in a level, and memory over a played level: with
        # this machine's sound as it is, then on ALSA's null device, which keeps no time.
        null_home = tempfile.mkdtemp(prefix="trasa-bench-null-")
        with open(os.path.join(null_home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        for what, env, goal in (("", display.env, "1.05"),
                                (", ALSA's null device", dict(display.env, HOME=null_home),
                                 "1.25")):
            bare_cpu, game_cpu, bare_rss, game_rss = waiting_cpu(display, env)
            rows.append((f"CPU over 10 s in a level{what}", f"{game_cpu:.2f} s",
                         f"{bare_cpu:.2f} s", game_cpu / bare_cpu if bare_cpu else float("inf"),
                         goal))
            if not what:
                rows.append(("peak resident memory", f"{game_rss / 1024:.1f} MB",
                             f"{bare_rss / 1024:.1f} MB", game_rss / bare_rss, ""))
        shutil.rmtree(null_home, True)

        for server in SERVERS + (DMIX,):
            rows += sound_rows(display, server)
    finally:
        display.close()

    # The game's own work, from Google Benchmark.
    run = subprocess.run([os.path.join(BUILD, "bench", "game_work"),
                          "--benchmark_format=json", "--benchmark_min_time=0.5"],
                         cwd=BUILD, check=True, capture_output=True, text=True)
    work = {b["name"]: b for b in json.loads(run.stdout)["benchmarks"]}

    def us(name):
        b = work[name]
        scale = {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]]
        return b["real_time"] * scale

    rows.append(("one hit (restore + present)", f"{us('hit'):.1f} us", "", None, ""))
    for n in (2, 44, 88):
        rows.append((f"level set-up, route of {n}", f"{us(f'prepare/{n}'):.1f} us", "",
                     None, ""))
    rows.append(("data file check", f"{us('check') / 1000:.2f} ms", "", None, ""))
    rows.append(("data file load", f"{us('load') / 1000:.2f} ms", "", None, ""))
    size = os.path.getsize(harness.DATA)
    rows.append(("data file size", f"{size / 1024:.0f} KB", "", None, ""))

    print_rows(rows)
    print_bounds()


def print_bounds():
    """What reading the largest file at each bound of the walk costs, beside the built file:
    each in a process of its own, the median of three."""
    folder = os.path.join(BUILD, "limit_files")
    os.makedirs(folder, exist_ok=True)
    made = subprocess.run([os.path.join(BUILD, "make_limit_files"), harness.DATA, folder],
                          cwd=folder, check=True, capture_output=True, text=True).stdout
    files = [("the built file", harness.DATA)]
    files += [(name, path) for name, path, refusal in
              (line.split("\t") for line in made.splitlines()) if not refusal]
    print()
    print(f"{'data file':28} {'size':>9} {'walk':>9} {'walk+load':>10} {'peak memory':>12}")
    for name, path in files:
        runs = [json.loads(subprocess.run([os.path.join(BUILD, "bench", "load_figures"), path],
                                          check=True, capture_output=True, text=True).stdout)
                for _ in range(3)]
        walk = statistics.median(r["walk_ms"] for r in runs)
        load = statistics.median(r["load_ms"] for r in runs)
        peak = max(r["peak_mb"] for r in runs)
        size = os.path.getsize(path) / 1024
        print(f"{name:28} {size:>6.0f} KB {walk:>6.1f} ms {load:>7.1f} ms {peak:>9.1f} MB")
    print("goal: walk at most 200 ms on a 16 MB file; walk and load at most 250 ms and 64 MB")


def windows_starts():
    """Exec of `wine` to the first frame, for the Windows program and the floor built for
    Windows, each from Wine's processes all ended (as a player starts it); the window's place is
    Wine's, read once from the game's."""
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "windows.sh")], check=True)
    folder = os.path.join(ROOT, "build-windows", "game")
    subprocess.run(["cmake", "--build", folder, "--target", "bare_window"], check=True,
                   stdout=subprocess.DEVNULL)
    env_wine = dict(WINEPREFIX=os.path.join(folder, "wine"), WINEDEBUG="-all",
                    WINEDLLOVERRIDES="mscoree,mshtml=")
    display = harness.Display(24, extra=("-wr",))
    env = dict(display.env, **env_wine)

    def end_wine():
        subprocess.run(["wineserver", "-k"], env=env)
        subprocess.run(["wineserver", "-w"], env=env)

    def first_frame(program, origin):
        x, y = harness.PLACES["title_panel_at"]
        frame = Frame(display, origin[0] + x + 10, origin[1] + y + 70)
        began = time.perf_counter()
        process = subprocess.Popen(["wine", program], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while not harness.close_colour(frame.rgb(), BOARD, 4):
            time.sleep(0.0005)
        took = time.perf_counter() - began
        stop(process)
        frame.close()
        end_wine()
        return took

    try:
        subprocess.run(["wineboot", "-i"], env=env, check=True, capture_output=True)
        end_wine()
        game = subprocess.Popen(["wine", "trasa.exe"], cwd=folder, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        def placed():
            for window in display.windows("^Trasa$"):
                shape = dict(line.split("=") for line in display.xdotool(
                    "getwindowgeometry", "--shell", window).split())
                if (shape["WIDTH"], shape["HEIGHT"]) == (str(harness.NUMBERS["screen_w"]),
                                                         str(harness.NUMBERS["screen_h"])):
                    display.origin = (int(shape["X"]), int(shape["Y"]))
                    return harness.shows_at(display.pixels(), "title_panel")
            return False
        harness.wait_until(placed, 60)
        origin = display.origin
        stop(game)
        end_wine()
        # CPU over 10 s on the title: the Windows program with Wine's server, which does part
        # of its drawing, beside the native program on the same display.
        wine_cpus, native_cpus = [], []
        for _ in range(WAITS):
            game = subprocess.Popen(["wine", "trasa.exe"], cwd=folder, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            harness.wait_until(placed, 60)
            time.sleep(1.0)
            watched = [game.pid, *processes_named("wineserver")]
            before = sum(cpu_seconds(pid) for pid in watched)
            time.sleep(10)
            wine_cpus.append(sum(cpu_seconds(pid) for pid in watched) - before)
            stop(game)
            end_wine()
            native = start(GAME, display)
            display.origin = (0, 0)
            harness.wait_until(lambda: harness.shows_at(display.pixels(), "title_panel"), 10)
            time.sleep(1.0)
            before = cpu_seconds(native.pid)
            time.sleep(10)
            native_cpus.append(cpu_seconds(native.pid) - before)
            stop(native)
        bare_starts, game_starts = [], []
        for _ in range(7):
            bare_starts.append(first_frame("bare_window.exe", origin))
            game_starts.append(first_frame("trasa.exe", origin))
    finally:
        end_wine()
        display.close()
    bare_s, game_s = statistics.median(bare_starts), statistics.median(game_starts)
    print(f"{'figure, under Wine':32} {'game':>10} {'floor':>10} {'ratio':>7}")
    print(f"{'start-up to first frame':32} {game_s * 1000:>7.0f} ms {bare_s * 1000:>7.0f} ms "
          f"{game_s / bare_s:>7.2f}")
    wine_cpu, native_cpu = statistics.median(wine_cpus), statistics.median(native_cpus)
    print(f"{'CPU over 10 s on the title':32} {wine_cpu:>8.2f} s {native_cpu:>8.2f} s "
          f"{wine_cpu / native_cpu if native_cpu else float('inf'):>7.2f}  goal 1.25 (the floor: "
          "the native program)")
    print(f"trasa.exe {os.path.getsize(os.path.join(folder, 'trasa.exe')) / 1e6:.2f} MB, "
          f"trasa-setup.exe {os.path.getsize(os.path.join(folder, 'trasa-setup.exe')) / 1e6:.2f} MB")


def process_tree_cpu(pid):
    """CPU seconds so far of the process and each of its descendants, by pid."""
    seconds = {}
    for p in harness.process_tree(pid):
        try:
            seconds[p] = cpu_seconds(p)
        except OSError:
            continue
    return seconds


def tree_cpu_over(pid, seconds):
    """CPU the browser's processes use over the next `seconds`, those that start meanwhile
    counted whole."""
    before = process_tree_cpu(pid)
    time.sleep(seconds)
    after = process_tree_cpu(pid)
    return sum(t - before.get(p, 0) for p, t in after.items())


def emscripten_env():
    """The settings every build with emscripten runs under, as scripts/emscripten_env.sh
    exports them."""
    with open(os.path.join(ROOT, "scripts", "emscripten_env.sh")) as f:
        line = next(l for l in f if l.startswith("export "))
    return dict(word.split("=", 1) for word in line.split()[1:])


def web_pages():
    """The game's page (build-web), and the two floors put beside it: the bare program in the
    game's place on the game's own page, and the plain page."""
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "web.sh")], check=True)
    env = dict(os.environ, **emscripten_env())
    subprocess.run(["cmake", "--build", os.path.join(ROOT, "build-web-work", "game"),
                    "--target", "bare_window"], check=True, env=env, stdout=subprocess.DEVNULL)
    game = os.path.join(ROOT, "build-web")
    floors = os.path.join(ROOT, "build-web-work", "bench")
    shutil.rmtree(floors, ignore_errors=True)
    bare, plain = os.path.join(floors, "bare"), os.path.join(floors, "plain")
    os.makedirs(bare)
    os.makedirs(plain)
    with open(os.path.join(ROOT, "build-web-work", "game", "page_files.txt")) as f:
        names = f.read().split()  # every file of the page, as its build lists them
    for name in names:
        program = name in ("trasa.js", "trasa.wasm")
        shutil.copy(os.path.join(ROOT, "build-web-work", "game", "bare", name) if program
                    else os.path.join(game, name), bare)
    with open(os.path.join(ROOT, "bench", "plain_page.html")) as f:
        page = f.read()
    facts = {"screen_w": harness.NUMBERS["screen_w"], "screen_h": harness.NUMBERS["screen_h"],
             "backdrop_rgb": "rgb(%d, %d, %d)" % harness.colour("color_backdrop"),
             "board_rgb": "rgb(%d, %d, %d)" % harness.colour("color_board")}
    for name, value in facts.items():
        page = page.replace(f"@{name}@", str(value))
    with open(os.path.join(plain, "index.html"), "w") as f:
        f.write(page)
    return {"game": game, "bare": bare, "plain": plain}


def web_figures(kinds):
    """The page in each browser named beside its floors, measured in the same run."""
    folders = web_pages()
    import web_browsers  # noqa: E402 (after the build, which it reads)

    class Browser(Player, web_browsers.InBrowser):
        """One browser on the benchmark's display, started for each measure."""

        def __init__(self, kind, display):
            super().__init__()
            self.browser, self.display = kind, display

    servers = {name: web_browsers.Server(folder) for name, folder in folders.items()}
    display = web_browsers.PageDisplay((820, 740))  # the picture at 1:1, the controls above
    sound = harness.SoundServer()
    try:
        for kind in kinds:
            print_web_rows(kind, web_rows(lambda: Browser(kind, display), display, sound,
                                          servers, folders))
        if "chromium" in kinds:
            lighthouse_figures(servers)
    finally:
        sound.close()
        display.close()
        for server in servers.values():
            server.close()


LIGHTHOUSE = os.path.join(ROOT, "build-web-work", "lighthouse")  # npm's install of it, kept
LIGHTHOUSE_RUNS = 3  # its figures differ from run to run: the worst of this many


def lighthouse_figures(servers):
    """Lighthouse's mobile audit (its own phone and network emulation, in Chromium) of the
    game's page and of the plain page: the performance score and the layout shift, the worst
    of LIGHTHOUSE_RUNS runs each."""
    tool = os.path.join(LIGHTHOUSE, "node_modules", ".bin", "lighthouse")
    if not os.path.exists(tool):
        if shutil.which("npm") is None:
            subprocess.run(["bash", os.path.join(ROOT, "scripts", "deps.sh"), "lighthouse"],
                           check=True)
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--prefix", LIGHTHOUSE,
                        "lighthouse@12"], check=True, stdout=subprocess.DEVNULL)
    worst = {}
    for name in ("game", "plain"):
        scores, shifts = [], []
        for run in range(LIGHTHOUSE_RUNS):
            report = os.path.join(LIGHTHOUSE, f"{name}-{run}.json")
            subprocess.run([tool, servers[name].url, "--only-categories=performance",
                            "--form-factor=mobile", "--chrome-flags=--headless=new --no-sandbox",
                            "--output=json", f"--output-path={report}", "--quiet"], check=True,
                           stderr=subprocess.DEVNULL,  # the plain page's missing score, at length
                           env=dict(os.environ, CHROME_PATH=shutil.which("chromium")))
            with open(report) as f:
                audit = json.load(f)
            # No score where a page paints nothing Lighthouse counts as its largest content
            # (the plain page: a canvas alone).
            score = audit["categories"]["performance"]["score"]
            scores.append(score * 100 if score is not None else None)
            shifts.append(audit["audits"]["cumulative-layout-shift"]["numericValue"])
        worst[name] = (None if None in scores else f"{min(scores):.0f}", f"{max(shifts):.3f}")
    print(f"{'figure, Lighthouse mobile':40} {'game':>9} {'plain':>9}  goal")
    print(f"{'performance score, worst':40} {worst['game'][0] or '-':>9} "
          f"{worst['plain'][0] or '-':>9}")
    print(f"{'cumulative layout shift, worst':40} {worst['game'][1]:>9} {worst['plain'][1]:>9}"
          "  at most 0.1")
    print()


def wait_for_pixel(frame, seen, within=60):
    began = time.perf_counter()
    while not seen(frame.rgb()):
        if time.perf_counter() - began > within:
            raise SystemExit(f"the page showed nothing awaited within {within} s")
        time.sleep(0.0005)


def web_rows(new_browser, display, sound, servers, folders):
    """Each figure for the game, the bare program and the plain page in one browser."""
    board = lambda c: harness.close_colour(c, BOARD, 4)  # noqa: E731
    x, y = harness.PLACES["title_panel_at"]
    starts = {name: [] for name in servers}
    for _ in range(STARTS_WEB):
        for name, server in servers.items():
            browser = new_browser()
            frame = Frame(display, *display.on_screen(x + 10, y + 70))
            began = time.perf_counter()
            browser.launch(server.url)
            wait_for_pixel(frame, board)
            starts[name].append(time.perf_counter() - began)
            frame.close()
            browser.doCleanups()

    title_cpu, level_cpu = {n: [] for n in servers}, {n: [] for n in servers}
    hidden_cpu = {n: [] for n in servers}

    def hidden(browser):
        """A new tab in front, as a player leaves a game for another page: the CPU of the
        browser's processes with the page behind it."""
        frame = Frame(display, *display.on_screen(x + 10, y + 70))
        shown = frame.rgb()
        browser.display.xdotool("key", "ctrl+t")
        wait_for_pixel(frame, lambda c: c != shown)
        frame.close()
        time.sleep(1.0)
        return tree_cpu_over(browser.page.pid, 10)

    for _ in range(WAITS):
        for name, server in servers.items():
            browser = new_browser()
            browser.launch(server.url)
            if name == "game":
                browser.wait_for_title()
                time.sleep(1.0)
                title_cpu[name].append(tree_cpu_over(browser.page.pid, 10))
                browser.begin_play()
                time.sleep(0.5)
                level_cpu[name].append(tree_cpu_over(browser.page.pid, 10))
                hidden_cpu[name].append(hidden(browser))
            else:
                # Waiting, then with sound running, as the game's is once it has been pressed.
                frame = Frame(display, *display.on_screen(x + 10, y + 70))
                wait_for_pixel(frame, board)
                time.sleep(1.0)
                title_cpu[name].append(tree_cpu_over(browser.page.pid, 10))
                browser.display.click(400, 300)  # long after the page was shown: never dropped
                wait_for_pixel(frame, board)
                frame.close()
                time.sleep(0.5)
                level_cpu[name].append(tree_cpu_over(browser.page.pid, 10))
                hidden_cpu[name].append(hidden(browser))
            browser.doCleanups()
    asked = {name: set(p.split("?")[0].lstrip("/") or "index.html" for p in server.asked)
             for name, server in servers.items()}

    def pressed(name, server, pointed_s=POINTED_S):
        browser = new_browser()
        browser.launch(server.url, sound=sound)
        if name == "game":
            made = page_game_presses(browser, display, sound, pointed_s)
        else:
            made = page_floor_presses(f"the {name} page", display, sound, pointed_s)
        browser.doCleanups()
        return made

    presses = {name: pressed(name, server) for name, server in servers.items()}
    hasty = {name: pressed(name, server, HASTY_S) for name, server in servers.items()}
    # Two busy loops beside the browser, at its priority: a page's main thread stalls, its
    # audio thread less.
    busy = busy_loops()
    try:
        loaded = {name: pressed(name, server) for name, server in servers.items()}
    finally:
        for loop in busy:
            stop(loop)

    rows = []
    game_s, bare_s = statistics.median(starts["game"]), statistics.median(starts["bare"])
    rows.append(("page opened to title drawn", ms(game_s), ms(bare_s),
                 ms(statistics.median(starts["plain"])), game_s / bare_s,
                 f"1.2x bare: {ms(1.2 * bare_s)}"))
    for what, share in (("median", 0.5), ("95th percentile", 0.95)):
        g, p = (percentile(presses[n].screen, share) for n in ("game", "plain"))
        rows.append((f"press to screen, {what}", ms(g, 1),
                     ms(percentile(presses["bare"].screen, share), 1), ms(p, 1), g / p,
                     f"1.2x plain + 4 ms: {ms(1.2 * p + 0.004, 1)}"))
    for what, share in (("median", 0.5), ("95th percentile", 0.95)):
        g, p = (percentile(presses[n].heard(), share) for n in ("game", "plain"))
        rows.append((f"press to ear, {what}", ms(g, 1),
                     ms(percentile(presses["bare"].heard(), share), 1), ms(p, 1), g / p,
                     f"1.25x plain: {ms(1.25 * p, 1)}"))
    for what, share in (("median", 0.5), ("95th percentile", 0.95)):
        g, p = (percentile(hasty[n].heard(), share) for n in ("game", "plain"))
        rows.append((f"press to ear, {what}, {HASTY_S * 1000:.0f} ms after the motion", ms(g, 1),
                     ms(percentile(hasty["bare"].heard(), share), 1), ms(p, 1), g / p,
                     f"1.25x plain: {ms(1.25 * p, 1)}"))
    rows.append(("presses unheard", *(f"{presses[n].unheard()}/{len(presses[n].ear)}"
                                      for n in ("game", "bare", "plain")), None, "0"))
    rows.append(("sounds not whole", *(f"{presses[n].broken}" for n in ("game", "bare", "plain")),
                 None, "0"))
    rows.append((f"presses unheard, {HASTY_S * 1000:.0f} ms after the motion",
                 *(f"{hasty[n].unheard()}/{len(hasty[n].ear)}" for n in ("game", "bare", "plain")),
                 None, "0"))
    rows.append(("presses unheard, 2 busy loops",
                 *(f"{loaded[n].unheard()}/{len(loaded[n].ear)}" for n in ("game", "bare", "plain")),
                 None, "0"))
    rows.append(("sounds not whole, 2 busy loops",
                 *(f"{loaded[n].broken}" for n in ("game", "bare", "plain")), None,
                 f"plain's: {loaded['plain'].broken}"))
    g, b, p = (statistics.median(title_cpu[n]) for n in ("game", "bare", "plain"))
    rows.append(("CPU over 10 s, on the title (floors: waiting)", f"{g:.2f} s", f"{b:.2f} s",
                 f"{p:.2f} s", g / b, f"1.2x bare: {1.2 * b:.2f} s"))
    # In a level only the player's input changes anything: the game sleeps until it comes, as a
    # page's own script does, where the bare program rests a millisecond at a time.
    g, b, p = (statistics.median(level_cpu[n]) for n in ("game", "bare", "plain"))
    rows.append(("CPU over 10 s, in a level (floors: pressed)", f"{g:.2f} s", f"{b:.2f} s",
                 f"{p:.2f} s", g / p if p else None, f"1.5x plain: {1.5 * p:.2f} s"))
    g, b, p = (statistics.median(hidden_cpu[n]) for n in ("game", "bare", "plain"))
    rows.append(("CPU over 10 s, hidden in a level (floors: hidden, pressed)", f"{g:.2f} s",
                 f"{b:.2f} s", f"{p:.2f} s", g / p if p else None,
                 f"plain's + 0.05 s: {p + 0.05:.2f} s"))
    sizes = {n: transfer(folders[n], asked[n]) for n in servers}
    rows.append(("transfer, raw", *(f"{sizes[n][0] / 1024:.0f} KB"
                                    for n in ("game", "bare", "plain")), None, ""))
    rows.append(("transfer, gzip -6", *(f"{sizes[n][1] / 1024:.0f} KB"
                                        for n in ("game", "bare", "plain")), None, "400 KB"))
    return rows


def transfer(folder, names):
    """Bytes of the files the page asked for: as they are, and gzipped as a server sends them."""
    raw = packed = 0
    for name in names:
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                data = f.read()
            raw += len(data)
            packed += len(gzip.compress(data, 6))
    return raw, packed


def ms(seconds, places=0):
    return f"{seconds * 1000:.{places}f} ms"


def page_game_presses(browser, display, sound, pointed_s=POINTED_S):
    """Presses on the start marker of route after route, as game_press_times makes them, on the
    page, each `pointed_s` (a hand's stop) after the motion onto the marker."""
    browser.start_playing()  # the first press, which lets the page play sound
    xtest = XTest(display)
    recording = harness.Recording(sound)
    presses = Presses(*harness.wav_samples(os.path.join(harness.PARTS, "hit.wav")))
    while len(presses.screen) < PRESSES:
        x, y = harness.cell_centre(browser.next_route())
        frame = Frame(display, *display.on_screen(x - 8, y - 8))
        shown = frame.rgb()
        xtest.move(*display.on_screen(x + 5, y + 5))
        time.sleep(pointed_s)
        began, took = time_press(xtest, frame, lambda c: c != shown,
                                 f"the page's start marker (press {len(presses.screen) + 1})")
        frame.close()
        presses.add(recording, began, took)
        finish = harness.find_marker(display.pixels(), "finish_marker")
        if finish:
            xtest.move(*display.on_screen(*harness.cell_centre(finish)))
            xtest.button(True)
            xtest.button(False)
    recording.close()
    xtest.close()
    return presses


def page_floor_presses(name, display, sound, pointed_s=POINTED_S):
    """Presses in the middle of a floor's page, after one that lets the page play sound, each
    made as the game's are: a motion onto its point, then the press `pointed_s` later."""
    x, y = display.on_screen(400, 300)
    frame = Frame(display, x - 8, y - 8)
    board = lambda c: harness.close_colour(c, BOARD, 4)  # noqa: E731
    wait_for_pixel(frame, board)
    xtest = XTest(display)
    xtest.settle(x, y)
    # Firefox drops the input that comes in the first moments after a page is first shown (its
    # guard against clickjacking, dom.input_events.security.*): this first press is made again
    # until the page answers it.
    for _ in range(5):
        xtest.button(True)
        answered = harness.wait_until(lambda: not board(frame.rgb()), 0.5, 0.001)
        xtest.button(False)
        if answered:
            break
    else:
        raise SystemExit(f"{name} answered none of five first presses")
    wait_for_pixel(frame, board)
    time.sleep(0.5)
    recording = harness.Recording(sound)
    presses = Presses(*floor_click())
    for k in range(PRESSES):
        xtest.move(x + 4 + k % 2, y + 5)
        time.sleep(pointed_s)
        began, took = time_press(xtest, frame, lambda c: not board(c), f"{name} (press {k + 1})")
        presses.add(recording, began, took)
        wait_for_pixel(frame, board)
    recording.close()
    xtest.close()
    frame.close()
    return presses


def print_web_rows(kind, rows):
    print(f"{'figure, in ' + kind:40} {'game':>9} {'bare':>9} {'plain':>9} {'ratio':>6}  goal")
    for name, game_v, bare_v, plain_v, ratio, goal in rows:
        ratio_s = f"{ratio:.2f}" if ratio is not None else ""
        print(f"{name:40} {game_v:>9} {bare_v:>9} {plain_v:>9} {ratio_s:>6}  {goal}")
    print()


def sound_figures():
    """Only the press to screen and to ear, through each sound server."""
    display = harness.Display(24, extra=("-wr",))
    try:
        setups = SERVERS + (DMIX,)
        rows = [row for server in setups if server in sys.argv or not set(setups) & set(sys.argv)
                for row in sound_rows(display, server)]
    finally:
        display.close()
    print_rows(rows)


def print_rows(rows):
    print(f"{'figure':44} {'game':>10} {'floor':>10} {'ratio':>7}  goal")
    for name, game_v, floor_v, ratio, goal in rows:
        ratio_s = f"{ratio:.2f}" if ratio is not None else ""
        print(f"{name:44} {game_v:>10} {floor_v:>10} {ratio_s:>7}  {goal}")


if "--windows" in sys.argv:
    windows_starts()
elif "--sound" in sys.argv:
    sound_figures()
elif "--web" in sys.argv:
    engines = ("chromium", "firefox", "webkit")
    web_figures([k for k in engines if k in sys.argv] or list(engines))
else:
    main()
