"""Helpers for running the real game executable: an X server of its own, real input, screenshots.

Each test gets a fresh Xvfb (no window manager). The game's window then sits at the top-left
corner of the root window, so window and screen coordinates agree. Screenshots are read from
Xvfb's own framebuffer file (-fbdir), which, unlike xwd, also holds the pointer.
"""
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time

BUILD = os.environ.get("TRASA_BUILD", os.getcwd())
GAME = os.path.join(BUILD, "trasa")
DATA = os.path.join(BUILD, "elementy.dat")


class Display:
    """An Xvfb server at the given depth, with a framebuffer file to read back."""

    def __init__(self, depth=24, extra=()):
        self.fbdir = tempfile.mkdtemp(prefix="trasa-fb-")
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"1024x768x{depth}",
             "-fbdir", self.fbdir, "-nolisten", "tcp", *extra],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name)

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)
        shutil.rmtree(self.fbdir, ignore_errors=True)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                              capture_output=True, text=True, timeout=10).stdout

    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    def click(self, x, y, hold_s=0.12):
        """A press held long enough for the game's polls to see it, then a release."""
        self.move(x, y)
        time.sleep(0.05)
        self.xdotool("mousedown", 1)
        time.sleep(hold_s)
        self.xdotool("mouseup", 1)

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
                          header[7] == 0)


class Screenshot:
    def __init__(self, raw, width, height, bpp, stride, masks, little_endian):
        self.raw, self.width, self.height = raw, width, height
        self.bpp, self.stride, self.masks = bpp, stride, masks
        self.little = little_endian

    def rgb(self, x, y):
        """The pixel at (x, y) as 8-bit red, green, blue."""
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
        """Write the top-left of the screen as a PNG, for people to look at."""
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


def rgb565(value):
    """A 16-bit pixel value as the 8-bit colour a 24-bit screen shows it with."""
    r, g, b = (value >> 11) & 31, (value >> 5) & 63, value & 31
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def close_colour(a, b, tolerance=8):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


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
    """The real executable, started in `cwd` on a display (or none)."""

    def __init__(self, cwd=BUILD, env=None):
        self.process = subprocess.Popen([GAME], cwd=cwd, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)

    def wait(self, timeout=10):
        out, err = self.process.communicate(timeout=timeout)
        return self.process.returncode, out, err

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.communicate(timeout=10)


def wait_until(check, timeout=10.0, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        result = check()
        if result:
            return result
        time.sleep(step)
    return check()
