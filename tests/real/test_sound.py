"""The real executable's sound through a real sound server of the test's own, PulseAudio and
PipeWire (Debian 13's desktop, and Debian 12's), each reached as a desktop reaches it (ALSA's
default device through ALSA's plugin for it), its sink recorded.
What the player hears: each sound after its press, whole, in order, with two busy loops beside
the game and after its output ran dry; and the game writes no file while it makes them. Without a sound device it plays
silent and says so in one line. On a device that keeps no time (ALSA's file plugin) the recording
holds each sound whole, in order, where its press puts it."""
import os
import resource
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import harness


def files_in(folder):
    """Every file and folder below `folder`, by its path from there."""
    found = set()
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            found.add(os.path.relpath(os.path.join(root, name), folder))
    return found


def mix(*placed):
    """Sounds played together, each (samples, the sample it starts at)."""
    mixed = [0] * max(at + len(samples) for samples, at in placed)
    for samples, at in placed:
        for k, v in enumerate(samples):
            mixed[at + k] += v
    return mixed


class StreamEvents:
    """The sound server's events, as `pactl subscribe` reports them, from now on."""

    def __init__(self, sound):
        self.lines = []
        self.process = subprocess.Popen(["pactl", "subscribe"], env=sound.env,
                                        stdout=subprocess.PIPE, text=True)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            self.lines.append(line)

    def count(self, event):
        """The events of this kind so far."""
        return sum(1 for line in list(self.lines) if event in line)

    def made(self):
        """The streams made so far, the game's own the only ones playing."""
        return self.count("'new' on sink-input")

    def close(self):
        self.process.kill()
        self.process.wait(timeout=10)
        self.reader.join(timeout=10)
        self.process.stdout.close()


class ThroughPulseAudio(harness.GameTest):
    server = "pulseaudio"
    # One opening of ALSA's default device makes two clients of PulseAudio's (its plugin's
    # check of the server, then the stream's), as a bare program that opens it once shows.
    CLIENTS_AN_OPENING = 2
    OPENING_S = 0.17  # of the fanfare, that finds it: its first note's end, its second's start

    def setUp(self):
        self.sound = harness.SoundServer(self.server)
        self.addCleanup(self.sound.close)
        # Two busy programs beside the game, at its priority, as a desktop may have them.
        for _ in range(2):
            busy = subprocess.Popen(["sh", "-c", "while :; do :; done"])
            self.addCleanup(busy.wait)
            self.addCleanup(busy.kill)
        self.folder = tempfile.mkdtemp(prefix="trasa-play-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        os.symlink(harness.DATA, os.path.join(self.folder, harness.DATA_NAME))

    def test_hit_completed_route_and_miss_are_heard_whole_in_order(self):
        home_before = files_in(self.sound.home)
        folder_before = files_in(self.folder)
        self.display = harness.Display()
        self.addCleanup(self.display.close)
        env = dict(self.display.env, HOME=self.sound.home, XDG_RUNTIME_DIR=self.sound.runtime,
                   ASAN_OPTIONS="detect_leaks=0")
        starting = StreamEvents(self.sound)
        self.addCleanup(starting.close)
        self.game = harness.Game(cwd=self.folder, env=env)
        self.addCleanup(self.game.stop)
        self.wait_for_title()
        # The device opened once as the game started: the server's clients one opening makes,
        # where finding the device and then starting it made those twice.
        self.assertLessEqual(starting.count("'new' on client"), self.CLIENTS_AN_OPENING,
                             "the server's clients as the game started")
        recording = harness.Recording(self.sound)
        self.addCleanup(recording.close)
        start, finish = self.begin_play()
        presses = []

        def press(cell):
            self.display.move(*harness.cell_centre(cell))
            presses.append(harness.time.perf_counter())
            self.display.click(*harness.cell_centre(cell))

        press(start)   # a hit
        harness.time.sleep(0.5)
        # The game held still for a fifth of a second, as a loaded machine may hold it: its
        # sound output runs dry, and what it plays afterwards is whole all the same. The
        # server's own word on the game's stream is read meanwhile.
        streams = StreamEvents(self.sound)
        self.addCleanup(streams.close)
        os.kill(self.game.process.pid, signal.SIGSTOP)
        harness.time.sleep(0.2)
        os.kill(self.game.process.pid, signal.SIGCONT)
        press(finish)  # the last hit: the route is completed
        _, finish = self.route()
        press(finish)  # the next level's finish marker, while its start is expected: a miss
        # Escape counts only once the miss's banner has given way to the next route. Both are
        # seen now, while the banner shows: the recording keeps what it heard for later, and
        # its reading takes long enough on a loaded machine for the banner to go unseen.
        self.wait_for(lambda s: harness.shows_at(s, "miss_banner"), what="the miss banner")
        self.wait_for(lambda s: not harness.shows_at(s, "miss_banner"), what="the next route")
        heard, inner_gap = recording.sounds(presses[0], presses[2] - presses[0] + 1.5)
        hit, rate = harness.wav_samples(os.path.join(harness.PARTS, "hit.wav"))
        done, _ = harness.wav_samples(os.path.join(harness.PARTS, "level_done.wav"))
        miss, _ = harness.wav_samples(os.path.join(harness.PARTS, "miss.wav"))
        self.assertEqual(len(heard), 3, f"three sounds, one after each press: {heard}")
        # The library's mixer plays a sound below its file's level: the files are heard as the
        # recording has the first hit, alone.
        gain = heard[0][2] / max(map(abs, hit))
        scaled = [round(v * gain) for v in hit], [round(v * gain) for v in done]
        # The last hit's sound and the completed route's are started in the same pass, one
        # after the other, and heard mixed; the mixer may take them into different periods.
        # The fanfare is placed where its opening fits the recording best, and the mix made
        # with it there is what the recording must hold.
        [(hit_begin, _, _)], _ = harness.sounds_in(scaled[0], rate)
        hit_at = heard[1][0] - hit_begin  # the last hit's first sample, from the first press
        opening = scaled[1][:int(self.OPENING_S * rate)]
        fanfare_at = recording.fit(opening, rate, presses[0], (hit_at - 0.01, hit_at + 0.15))
        fanfare_lag = fanfare_at - hit_at
        # Both places are known to a few milliseconds: the sounds' onsets to the millisecond,
        # the fit to a period of the fanfare's first note.
        self.assertGreater(fanfare_lag, -0.005, "the fanfare is not heard before the last hit")
        # With the last hit, not after the pause of half a second that follows it.
        self.assertLess(fanfare_at - (presses[1] - presses[0]), 0.3,
                        "the fanfare is heard with the last hit")
        mixed = mix((scaled[0], 0), (scaled[1], round(max(0.0, fanfare_lag) * rate)))
        expected = [harness.sounds_in(samples, rate)
                    for samples in (scaled[0], mixed, [round(v * gain) for v in miss])]
        for (_, length, _), at, ([(_, wav_length, _)], _), name in zip(
                heard, presses, expected, ("hit", "completed route", "miss")):
            with self.subTest(name):
                # Placed in time by what came just after it; how soon is the benchmark's to
                # measure, over many presses.
                after = recording.onset(at)
                self.assertIsNotNone(after, "heard within half a second of its press")
                self.assertGreater(after, 0, "not before its press")
                print(f"{self.server}: {name} heard {after * 1000:.0f} ms after its press")
                self.assertAlmostEqual(length, wav_length, delta=0.02, msg="its own length")
        self.assertLessEqual(inner_gap, max(gap for _, gap in expected) + 0.005,
                             "no sound breaks off within")
        # The stall made the output's queue longer once: its stream made anew once at the
        # most, not over and over as a device set anew that starts with one period in it, and
        # so runs dry at once, would have it (the longest queue within milliseconds).
        self.assertLessEqual(streams.made(), 1, "the game's stream made anew after the stall")
        # A quiet spell after the queue grew, nothing played: the queue is short again, its
        # stream made anew once more, and only once.
        grown = streams.made()
        if grown:
            spell = harness.NUMBERS["sound_quiet_spell_ms"] / 1000
            self.assertTrue(harness.wait_until(lambda: streams.made() > grown, spell + 10),
                            "the queue made short again after a quiet spell")
            self.assertFalse(harness.wait_until(lambda: streams.made() > grown + 1, spell / 2),
                             "the short queue kept")
        self.leave_by_escape()
        self.quit()
        self.assertNotIn("no sound device", self.game.err)
        self.assertEqual(files_in(self.sound.home), home_before, "nothing new in the home folder")
        self.assertEqual(files_in(self.folder), folder_before, "nothing new where the game runs")


class ThroughPipeWire(ThroughPulseAudio):
    CLIENTS_AN_OPENING = 1
    server = "pipewire"


class WithoutASoundDevice(unittest.TestCase):
    def test_the_game_plays_silent_and_says_so_once(self):
        display = harness.Display()
        self.addCleanup(display.close)
        home = tempfile.mkdtemp(prefix="trasa-home-")
        self.addCleanup(shutil.rmtree, home, True)
        # A machine with no card: ALSA's default device is one that is not there.
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n")
        game = harness.Game(env=dict(display.env, HOME=home, ASAN_OPTIONS="detect_leaks=0"))
        shown = harness.wait_until(lambda: harness.shows_at(display.pixels(), "title_panel"))
        game.stop()
        err = game.err
        self.assertTrue(shown, "the game starts all the same")
        lines = [l for l in err.splitlines() if "ALSA" in l or "sound" in l]
        self.assertEqual(lines, ["trasa: no sound device: playing silent"], err)


def hit_stall_completed_route_miss(test):
    """From the title: a hit, the game held still a fifth of a second, the last hit that
    completes the route (its fanfare with it) and a miss in the next level (its finish pressed
    while its start is expected). When each press was sent, by time.monotonic()."""
    start, finish = test.begin_play()
    presses = []

    def press(cell):
        test.display.move(*harness.cell_centre(cell))
        time.sleep(0.2)
        presses.append(time.monotonic())
        test.display.click(*harness.cell_centre(cell))

    press(start)
    time.sleep(0.5)
    os.kill(test.game.process.pid, signal.SIGSTOP)
    time.sleep(0.2)
    os.kill(test.game.process.pid, signal.SIGCONT)
    press(finish)
    _, finish = test.route()
    press(finish)
    return presses


class ThroughADeviceOfLongPeriods(harness.GameTest):
    # ALSA's default as a machine with no sound server has it, dmix's geometry: 48 kHz only,
    # periods of 1,024 frames in a buffer of 4,096, the pointer moving a period at a time; and
    # periods of 2,048 offered too, as a device whose periods come in steps of 1,024 offers
    # them, past the game's longest at 48 kHz (1,115). The device
    # (tests/real/fixed_period_device.cpp) keeps every frame and when it played.
    RATE = 48000
    PERIOD = 1024
    QUEUED_PERIODS = 2  # the game's queue, whatever more the device grants

    def setUp(self):
        home = tempfile.mkdtemp(prefix="trasa-home-")
        self.addCleanup(shutil.rmtree, home, True)
        self.recording = os.path.join(home, "recording.raw")
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write(f'pcm_type.trasa_fixed_periods {{ lib "{os.environ["TRASA_FIXED_PERIOD_DEVICE"]}" }}\n'
                    f'pcm.!default {{ type trasa_fixed_periods file "{self.recording}" }}\n')
        self.display = harness.Display()
        self.addCleanup(self.display.close)
        self.game = harness.Game(env=dict(self.display.env, HOME=home,
                                          ASAN_OPTIONS="detect_leaks=0"))
        self.addCleanup(self.game.stop)

    def heard(self):
        """The recording's left channel, and for each of its frames when it was heard
        (CLOCK_MONOTONIC, s), by the device's starts."""
        with open(self.recording, "rb") as f:
            data = f.read()
        left = [int.from_bytes(data[k:k + 2], "little", signed=True)
                for k in range(0, len(data) - 3, 4)]
        with open(self.recording + ".log") as f:
            starts = [(int(first), int(ns) / 1e9) for _, first, ns, _ in
                      (line.split() for line in f if line.startswith("start "))]
        def when(frame):
            first, at = max((s for s in starts if s[0] <= frame), default=starts[0])
            return at + (frame - first) / self.RATE
        return left, when

    def frame_at(self, when, moment):
        """The first frame heard at `moment` or later."""
        low, high = 0, 1 << 40
        while low < high:
            middle = (low + high) // 2
            low, high = (middle + 1, high) if when(middle) < moment else (low, middle)
        return low

    def loud_span(self, values, rate, begin=0):
        """The first sample of the first sound from `begin` on, and that sound's length in
        seconds: from its first sample past a tenth of its loudest to its last before 50 ms
        below that."""
        found, _ = harness.sounds_in(values[begin:], rate)
        threshold = found[0][2] / 10
        first = next(k for k in range(begin, len(values)) if abs(values[k]) > threshold)
        last = k = first
        while k < len(values) and k - last < rate // 20:
            last = k if abs(values[k]) > threshold else last
            k += 1
        return first, (last - first) / rate

    def test_each_sound_at_its_own_pitch_and_soon_after_its_press(self):
        # The device runs dry in the stall, and the game's queue after it is the same two
        # periods of 1,024 frames.
        presses = hit_stall_completed_route_miss(self)

        def recorded_past(moment):
            left, when = self.heard()
            return (left, when) if when(len(left)) > moment else None
        left, when = harness.wait_until(lambda: recorded_past(presses[-1] + 0.6), 10)
        miss, miss_rate = harness.wav_samples(os.path.join(harness.PARTS, "miss.wav"))
        _, miss_length = self.loud_span(miss, miss_rate)
        presses = presses[:1] + presses[2:]
        with open(self.recording + ".log") as f:
            periods = [int(line.split()[3]) for line in f if line.startswith("start ")]
        self.assertGreater(len(periods), 1, "the device ran dry and started anew")
        # Made longer by the stall, the queue asks no more than its longest at 48 kHz (1,115
        # frames): the device's 1,024, not its 2,048.
        self.assertEqual(set(periods), {self.PERIOD}, "the device's periods at each start")
        for at, name in zip(presses, ("hit", "miss")):
            onset, length = self.loud_span(left, self.RATE, self.frame_at(when, at))
            with self.subTest(name):
                lag = when(onset) - at
                print(f"fixed periods: {name} heard {lag * 1000:.1f} ms after its press")
                # The game's queue, two periods, and one and a half more for the press to reach
                # the game (xdotool's own start included): not the whole buffer the device
                # grants, where a sound waits 85 ms and more.
                self.assertLess(lag, (self.QUEUED_PERIODS + 1.5) * self.PERIOD / self.RATE,
                                "heard within the game's queue of its press")
                self.assertGreater(lag, 0, "not before its press")
        # A mixer stepping through the 22,050 Hz file at 48 kHz in 256ths of a sample plays it
        # half a per cent flat, 2 ms longer.
        self.assertAlmostEqual(length, miss_length, delta=0.0005, msg="the miss at its pitch")
        self.wait_for(lambda s: harness.shows_at(s, "miss_banner"), what="the miss banner")
        self.wait_for(lambda s: not harness.shows_at(s, "miss_banner"), what="the next route")
        self.leave_by_escape()
        self.quit()


def real_time_granted():
    """Whether the system grants this user real-time priority, as it would grant the game."""
    return subprocess.run(["chrt", "--fifo", "1", "true"], capture_output=True,
                          timeout=10).returncode == 0


class ThroughADeviceThatKeepsNoTime(harness.GameTest):
    # ALSA's file plugin over its null device, as a recording set-up has it: every write is
    # taken at once, and only the game's own pacing keeps the sound at its moments. Its writer
    # is real-time where the system grants the game that, and writes the same where not.
    RATE = 44100
    STEREO_BYTES_A_SECOND = RATE * 2 * 2  # the most the game writes
    NOT_GRANTED = ["setpriv", "--inh-caps=-sys_nice", "--bounding-set=-sys_nice"]

    def start_game(self, prefix=()):
        self.display = display = harness.Display()
        self.addCleanup(display.close)
        home = tempfile.mkdtemp(prefix="trasa-home-")
        self.addCleanup(shutil.rmtree, home, True)
        self.recording = os.path.join(home, "recording.raw")
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write(f'pcm.!default {{ type file slave.pcm "null" file "{self.recording}" '
                    'format "raw" }\n')
        game = harness.Game(env=dict(display.env, HOME=home, ASAN_OPTIONS="detect_leaks=0"),
                            prefix=prefix)
        self.addCleanup(game.stop)
        return game

    def size(self):
        return os.path.getsize(self.recording) if os.path.exists(self.recording) else 0

    def test_the_sound_is_written_at_its_own_rate_with_and_without_real_time(self):
        limit = resource.getrlimit(resource.RLIMIT_RTPRIO)[0]
        for prefix, real_time in (((), real_time_granted()), (self.NOT_GRANTED, limit > 0)):
            with self.subTest(prefix=prefix):
                game = self.start_game(prefix)
                self.assertTrue(harness.wait_until(lambda: self.size() > 0, 10),
                                "the game writes sound")
                began = time.monotonic()
                seconds = 3
                self.assertTrue(harness.wait_until(
                    lambda: self.size() >= seconds * self.STEREO_BYTES_A_SECOND, 3 * seconds,
                    0.01), "the sound goes on being written")
                self.assertGreater(time.monotonic() - began, seconds - 0.5,
                                   f"{seconds} s of sound written in less time than it plays")
                tasks = f"/proc/{game.process.pid}/task"
                policies = []
                for task in os.listdir(tasks):
                    with open(os.path.join(tasks, task, "stat")) as f:
                        policies.append(int(f.read().rsplit(")", 1)[1].split()[38]))
                self.assertEqual(policies.count(os.SCHED_FIFO), 1 if real_time else 0,
                                 "threads at real-time priority")
                game.stop()

    def test_a_recording_holds_each_sound_whole_in_order_at_its_moment(self):
        # The file's n-th frame is the sound of n / RATE seconds after its first was written:
        # each sound there where its press puts it, a stall of the game's included.
        self.game = self.start_game()
        self.assertTrue(harness.wait_until(lambda: self.size() > 0, 10, 0.001),
                        "the game writes sound")
        first_written = time.monotonic()
        presses = hit_stall_completed_route_miss(self)
        past = (presses[-1] - first_written + 1.5) * self.STEREO_BYTES_A_SECOND
        self.assertTrue(harness.wait_until(lambda: self.size() > past, 10), "the sound goes on")
        with open(self.recording, "rb") as f:
            data = f.read()
        left = memoryview(data[:len(data) // 4 * 4]).cast("h")[::2].tolist()
        heard, inner_gap = harness.sounds_in(left, self.RATE)
        names = ("hit", "completed route", "miss")
        self.assertEqual(len(heard), 3, f"a sound after each press: {heard}")
        # Each file's length as loud as the mixer plays it, which the first hit, alone, shows.
        parts = [harness.wav_samples(os.path.join(harness.PARTS, f))
                 for f in ("hit.wav", "level_done.wav", "miss.wav")]
        gain = heard[0][2] / max(map(abs, parts[0][0]))
        lengths = [harness.sounds_in([round(v * gain) for v in samples], rate)[0][0][1]
                   for samples, rate in parts]
        for (begin, length, _), at, name, own in zip(heard, presses, names, lengths):
            with self.subTest(name):
                lag = begin - (at - first_written)
                print(f"file plugin: {name} placed {lag * 1000:.1f} ms after its press")
                # The press reaches the game a few milliseconds after it is sent, and the
                # writer keeps at most its queue and a burst of periods ahead of the clock.
                self.assertGreater(lag, 0, "not before its press")
                self.assertLess(lag, 0.05, "at its press")
                # The completed route's is the last hit and the fanfare that starts with it.
                self.assertGreater(length, own - 0.02, "whole")
                self.assertLess(length, own + (0.02 if name != "completed route" else 0.3),
                                "its own length")
        self.assertLess(inner_gap, 0.03, "no sound breaks off within")
        self.wait_for(lambda s: not harness.shows_at(s, "miss_banner"), what="the next route")
        self.leave_by_escape()
        self.quit()

if __name__ == "__main__":
    unittest.main()
