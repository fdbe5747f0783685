"""Benchmark: the game's start-up, idle CPU and memory against a bare program of the same
library in the same window, and the game's own work per event. Prints a table; run by hand.

usage: python3 bench/run.py        (builds build-bench first; needs Xvfb and xdotool)
"""
import json
import mmap
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
BUILD = os.path.join(ROOT, "build-bench")
os.environ["TRASA_BUILD"] = BUILD
sys.path.insert(0, os.path.join(ROOT, "tests", "real"))
import harness  # noqa: E402
import test_play  # noqa: E402

GAME = os.path.join(BUILD, "trasa")
BARE = os.path.join(BUILD, "bench", "bare_window")
TICKS = os.sysconf("SC_CLK_TCK")


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DTRASA_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count())], check=True,
                   stdout=subprocess.DEVNULL)


class Frame:
    """One pixel of the X server's framebuffer, read in place."""

    def __init__(self, display, x, y):
        shot = display.pixels()
        self.file = open(os.path.join(display.fbdir, "Xvfb_screen0"), "rb")
        self.map = mmap.mmap(self.file.fileno(), 0, access=mmap.ACCESS_READ)
        self.at = len(self.map) - len(shot.raw) + y * shot.stride + x * 4

    def rgb(self):
        b, g, r = self.map[self.at], self.map[self.at + 1], self.map[self.at + 2]
        return r, g, b


def time_to_first_frame(program, display, looks_presented):
    frame = Frame(display, 240, 250)
    began = time.perf_counter()
    process = subprocess.Popen([program], cwd=BUILD, env=display.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not looks_presented(frame.rgb()):
        time.sleep(0.0005)
    took = time.perf_counter() - began
    process.kill()
    process.wait()
    return took


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    build()
    panel = harness.rgb565(0x0104)
    rows = []
    display = harness.Display(24, extra=("-wr",))
    try:
        # Start-up: exec to the first frame on the screen, medians of 7 runs each.
        presented = lambda c: harness.close_colour(c, panel, 4)
        bare_s = statistics.median(time_to_first_frame(BARE, display, presented)
                                   for _ in range(9))
        game_s = statistics.median(time_to_first_frame(GAME, display, presented)
                                   for _ in range(9))
        rows.append(("start-up to first frame", f"{game_s * 1000:.0f} ms",
                     f"{bare_s * 1000:.0f} ms", game_s / bare_s, 1.15))

        # CPU while waiting for the player (medians of 3 runs of 10 s each), and memory over
        # a played level.
        bare_cpus, game_cpus, bare_rss, game_rss = [], [], 0, 0
        for _ in range(3):
            bare = subprocess.Popen([BARE, "60"], cwd=BUILD, env=display.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)
            before = cpu_seconds(bare.pid)
            time.sleep(10)
            bare_cpus.append(cpu_seconds(bare.pid) - before)
            bare_rss = max(bare_rss, peak_rss_kb(bare.pid))
            bare.kill()
            bare.wait()

            game = subprocess.Popen([GAME], cwd=BUILD, env=display.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(2.0)
            display.click(400, 410)
            display.move(795, 595)
            start = finish = None
            for _ in range(200):
                shot = display.pixels()
                start = test_play.find_marker(shot, test_play.START_MARKER)
                finish = test_play.find_marker(shot, test_play.FINISH_MARKER)
                if start and finish:
                    break
                time.sleep(0.05)
            time.sleep(0.5)
            before = cpu_seconds(game.pid)
            time.sleep(10)
            game_cpus.append(cpu_seconds(game.pid) - before)
            display.click(*test_play.cell_centre(start))
            time.sleep(0.2)
            display.click(*test_play.cell_centre(finish))
            time.sleep(3.5)
            game_rss = max(game_rss, peak_rss_kb(game.pid))
            game.kill()
            game.wait()
        bare_cpu, game_cpu = statistics.median(bare_cpus), statistics.median(game_cpus)
        rows.append(("CPU over 10 s of waiting", f"{game_cpu:.2f} s", f"{bare_cpu:.2f} s",
                     game_cpu / bare_cpu if bare_cpu else float("inf"), 1.10))
        rows.append(("peak resident memory", f"{game_rss / 1024:.1f} MB",
                     f"{bare_rss / 1024:.1f} MB", game_rss / bare_rss, 1.5))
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
    rows.append(("one hit (restore + present)", f"{us('hit'):.1f} us", "", None, None))
    for n in (2, 44, 88):
        rows.append((f"level set-up, route of {n}", f"{us(f'prepare/{n}'):.1f} us", "",
                     None, None))
    rows.append(("data file check", f"{us('check') / 1000:.2f} ms", "", None, None))
    rows.append(("data file load", f"{us('load') / 1000:.2f} ms", "", None, None))
    size = os.path.getsize(os.path.join(BUILD, "elementy.dat"))
    rows.append(("data file size", f"{size / 1024:.0f} KB", "", None, None))

    print(f"{'figure':32} {'game':>10} {'floor':>10} {'ratio':>7} {'goal':>6}")
    for name, game_v, floor_v, ratio, goal in rows:
        ratio_s = f"{ratio:.2f}" if ratio is not None else ""
        goal_s = f"{goal:.2f}" if goal is not None else ""
        print(f"{name:32} {game_v:>10} {floor_v:>10} {ratio_s:>7} {goal_s:>6}")


main()
