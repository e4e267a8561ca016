"""Runs the player the way a user meets it: on a private X display with a window manager and a
private sound server, from a fresh folder, driven with real key presses, clicks and close requests.

A Session owns every process it starts (each in a process group of its own) and ends exactly
those, also when a test fails. Every wait polls and is bounded; a program that hangs is killed
and the test fails with a message that says what was awaited.
"""

import argparse
import array
import io
import math
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import wave
import zlib

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024
SINK = "speakers"
RATE = 44100
CHANNELS = 2

# The source tree, for the tests that install from it or read its files, and its demo tune.
SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEMO = os.path.join(SOURCE, "resources", "demo", "veltra-demo.xm")
# The nobody account: root runs the player as this user where a test needs one other than root.
NOBODY = 65534

# The program under test; set by main() from the command line.
PROGRAM = os.environ.get("VELTRA_PROGRAM", "")

# A loaded machine may need longer waits: VELTRA_E2E_TIMEOUT_SCALE=3 triples every timeout.
TIMEOUT_SCALE = float(os.environ.get("VELTRA_E2E_TIMEOUT_SCALE", "1"))

# VELTRA_E2E_KEEP=1 keeps each session's folder (INI, stderr, logs, screenshots) for a look.
KEEP_FOLDERS = os.environ.get("VELTRA_E2E_KEEP", "") not in ("", "0")

TOOL_TIMEOUT = 20.0
KEY_HOLD = min(0.12 * TIMEOUT_SCALE, 0.5)
TITLE_PREFIX = "Veltra"


class Timeout(AssertionError):
    """A bounded wait ran out; the message says what was awaited."""


def wait_until(what, probe, timeout):
    """Calls probe until it returns something true and returns that; raises Timeout after
    timeout seconds (scaled by VELTRA_E2E_TIMEOUT_SCALE). what is a text, or a function giving
    the text at the time of the failure."""
    deadline = time.monotonic() + timeout * TIMEOUT_SCALE
    interval = 0.02
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            text = what() if callable(what) else what
            raise Timeout(f"timed out after {timeout * TIMEOUT_SCALE:g} s waiting for {text}")
        time.sleep(interval)
        interval = min(interval * 1.5, 0.25)


class _Process:
    """A child in a session and process group of its own, so that ending it also ends whatever
    it started, and nothing else."""

    def __init__(self, argv, env, cwd=None, stdout=None, stderr=None, pass_fds=(), user=None):
        as_user = {} if user is None else {"user": user, "group": user, "extra_groups": []}
        self.popen = subprocess.Popen(
            argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
            stdout=stdout if stdout is not None else subprocess.DEVNULL,
            stderr=stderr if stderr is not None else subprocess.DEVNULL,
            start_new_session=True, pass_fds=pass_fds, **as_user)
        self.pid = self.popen.pid

    def has_exited(self):
        """True once the process has ended. It is not reaped here: while it stays a zombie its
        pid, which is also its group id, cannot be given to any other process."""
        if self.popen.returncode is not None:
            return True
        info = os.waitid(os.P_PID, self.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        return info is not None

    def signal_group(self, signum):
        if self.popen.returncode is not None:
            return  # reaped: the group id may belong to someone else by now
        try:
            os.killpg(self.pid, signum)
        except ProcessLookupError:
            pass

    def wait_exited(self, timeout):
        """True when the process ended within timeout seconds (not scaled)."""
        deadline = time.monotonic() + timeout
        while not self.has_exited():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.02)
        return True

    def reap(self):
        """Ends what is left of the group, then collects the exit status."""
        self.signal_group(signal.SIGKILL)
        return self.popen.wait()

    def stop(self, grace=3.0):
        """Asks the group to end, kills it after grace seconds, and reaps the process."""
        if self.popen.returncode is not None:
            return self.popen.returncode
        if not self.has_exited():
            self.signal_group(signal.SIGTERM)
            self.wait_exited(grace)
        return self.reap()


def _xlib():
    """libX11 through ctypes, with the types of the calls every user makes."""
    import ctypes
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def _tool(argv, env, check=True, timeout=TOOL_TIMEOUT, input=None):
    """Runs one X or sound-server tool (env None: with the test's own environment), with the
    text input on its standard input when given, and returns its standard output."""
    stdin = {"stdin": subprocess.DEVNULL} if input is None else {"input": input}
    try:
        done = subprocess.run(argv, env=env, capture_output=True, text=True,
                              timeout=timeout * TIMEOUT_SCALE, **stdin)
    except subprocess.TimeoutExpired:
        raise Timeout(f"{argv[0]} did not finish within {timeout * TIMEOUT_SCALE:g} s: {argv}")
    if check and done.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def _ini_name(program):
    """The name of the INI file the program keeps next to itself: its base name without the
    extension, with ".ini"."""
    base = os.path.basename(program)
    stem = base[:base.rindex(".")] if "." in base[1:] else base
    return stem + ".ini"


def _inherited_env():
    """The variables of the test's environment that the program is given: the path, the
    locale and the sanitizers' options."""
    return {name: os.environ[name] for name in ("PATH", "LANG", "LC_ALL", "TZ", "ASAN_OPTIONS",
                                                "UBSAN_OPTIONS", "LSAN_OPTIONS")
            if name in os.environ}


def _user_folders_env(home, runtime):
    """A user's home and runtime folder, and the configuration and cache folders in the home."""
    return {
        "HOME": home,
        "XDG_RUNTIME_DIR": runtime,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
    }


def _no_bus_address(folder):
    """A session bus address where nothing listens: no bus, and none started on demand."""
    return "unix:path=" + os.path.join(folder, "no-bus")


class Geometry:
    """A rectangle in screen pixels."""

    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    @property
    def centre(self):
        return (self.x + self.width / 2, self.y + self.height / 2)

    def __repr__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


class Image:
    """A screenshot: 8-bit RGB pixels, rows from the top."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @staticmethod
    def from_ppm(data):
        # P6 header: magic, width, height, maximum, each followed by one blank.
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise AssertionError(f"unexpected screenshot format {fields[0]!r}, "
                                 f"maximum {fields[3]!r}")
        width, height = int(fields[1]), int(fields[2])
        pixels = data[pos + 1:pos + 1 + width * height * 3]
        if len(pixels) != width * height * 3:
            raise AssertionError("screenshot is shorter than its header says")
        return Image(width, height, pixels)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region_mean(self, geometry):
        """Mean (r, g, b) over a rectangle."""
        sums = [0, 0, 0]
        for y in range(geometry.y, geometry.y + geometry.height):
            row = (y * self.width + geometry.x) * 3
            for c in range(3):
                sums[c] += sum(self.pixels[row + c:row + geometry.width * 3:3])
        count = geometry.width * geometry.height
        return tuple(s / count for s in sums)

    def count_pixels(self, geometry, predicate):
        """How many pixels of the rectangle satisfy predicate((r, g, b))."""
        n = 0
        for y in range(geometry.y, geometry.y + geometry.height):
            for x in range(geometry.x, geometry.x + geometry.width):
                if predicate(self.pixel(x, y)):
                    n += 1
        return n

    def crop(self, geometry):
        """The rectangle's pixels, row after row, as bytes (to compare two screenshots)."""
        rows = []
        for y in range(geometry.y, geometry.y + geometry.height):
            start = (y * self.width + geometry.x) * 3
            rows.append(self.pixels[start:start + geometry.width * 3])
        return b"".join(rows)

    def png(self):
        """The picture as the bytes of a PNG file (8-bit RGB, no filter)."""
        raw = b"".join(b"\0" + self.pixels[y * self.width * 3:(y + 1) * self.width * 3]
                       for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

    def save_png(self, path):
        with open(path, "wb") as f:
            f.write(self.png())


class Recording:
    """Interleaved signed 16-bit stereo samples from the sink's monitor."""

    def __init__(self, samples):
        self.samples = samples

    @property
    def seconds(self):
        return len(self.samples) / (RATE * CHANNELS)

    def rms(self):
        """Root mean square, 1.0 being full scale."""
        if not self.samples:
            return 0.0
        return math.sqrt(sum(s * s for s in self.samples) / len(self.samples)) / 32768.0

    def peak(self):
        """Largest magnitude, 1.0 being full scale."""
        if not self.samples:
            return 0.0
        return max(abs(min(self.samples)), abs(max(self.samples))) / 32768.0


class Recorder:
    """A recording of the sink's monitor running alongside the test (Session.start_recording)."""

    def __init__(self, session, process):
        self.session = session
        self.process = process
        self.data = bytearray()

    def _read(self, until_bytes, deadline):
        stream = self.process.popen.stdout
        while len(self.data) < until_bytes:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Timeout("the recording of the sink did not come in time")
            ready, _, _ = select.select([stream], [], [], left)
            chunk = os.read(stream.fileno(), 65536) if ready else b""
            if ready and not chunk:
                raise AssertionError("the recorder stopped early")
            self.data += chunk

    def wait_for(self, seconds):
        """Waits until seconds of sound (counted from the start) were recorded."""
        self._read(int(seconds * RATE) * CHANNELS * 2,
                   time.monotonic() + (seconds + 20) * TIMEOUT_SCALE)

    def finish(self, seconds):
        """Records up to seconds in all, ends the recorder and returns the Recording."""
        try:
            self.wait_for(seconds)
        finally:
            self.process.stop(grace=1.0)
            self.process.popen.stdout.close()
            self.session.processes.remove(self.process)
        data = bytes(self.data[:int(seconds * RATE) * CHANNELS * 2])
        samples = array.array("h")
        samples.frombytes(data[:len(data) // 2 * 2])
        if sys.byteorder != "little":
            samples.byteswap()
        return Recording(samples)


# weston's background in the tests, a colour the player never draws.
WESTON_BACKGROUND = (200, 216, 232)
WESTON_BACKGROUND_HEX = "c8d8e8"


class Weston:
    """A Wayland compositor running in a window of the session's X display (start_weston).
    env names its socket for a program's run; its output is what its X window shows, width x
    height pixels."""

    def __init__(self, session, socket_name, window, width, height):
        self.session = session
        self.env = {"WAYLAND_DISPLAY": socket_name}
        self.window = window
        self.width, self.height = width, height
        self._output = None  # where the output stands on the screen, once asked

    def park_pointer(self):
        """Moves weston's cursor into the output's bottom-right corner, where all of it lies
        outside but its white tip. Its X11 backend moves the cursor by the pointer's steps,
        stopping at the edges, and shows each step only when the next one comes."""
        right, bottom = self.width - 1, self.height - 1
        for x, y in ((0, 0), (right, bottom), (right - 1, bottom - 1), (right, bottom)):
            self.session.move_mouse(self.window, x, y)

    def picture(self):
        """What weston shows: its output as an Image, read from the screen where its window
        stands (the window manager places it once; it keeps its place)."""
        if self._output is None:
            client = self.session.client_geometry(self.window)
            self._output = Geometry(client.x, client.y, self.width, self.height)
        with self.session.region_watch(self._output) as watch:
            return watch.grab()

    def windows_box(self, picture=None):
        """The Geometry, in output coordinates, of the dark pixels weston shows over its light
        background: the player's black picture with whatever frame is drawn around it (a
        shadow, lighter, is left out); None when there are none."""
        picture = picture or self.picture()
        width, height, pixels = picture.width, picture.height, picture.pixels
        dark = bytes(1 if value < 100 else 0 for value in range(256))
        left, right, top, bottom = width, -1, None, None
        for y in range(height):
            flags = pixels[y * width * 3:(y + 1) * width * 3].translate(dark)
            # A pixel is dark when all three of its channels are.
            mask = (int.from_bytes(flags[0::3], "big") & int.from_bytes(flags[1::3], "big")
                    & int.from_bytes(flags[2::3], "big")).to_bytes(width, "big")
            first = mask.find(1)
            if first < 0:
                continue
            top = y if top is None else top
            bottom = y
            left = min(left, first)
            right = max(right, mask.rfind(1))
        if top is None:
            return None
        return Geometry(left, top, right - left + 1, bottom - top + 1)

    def wait_for_box(self, width, height, timeout=30):
        """Waits until the dark pixels weston shows (windows_box) cover width x height pixels;
        returns their Geometry."""
        last = []

        def probe():
            box = self.windows_box()
            last[:] = [box]
            return box if box and (box.width, box.height) == (width, height) else None
        return wait_until(lambda: f"a {width}x{height} window on weston (last: {last})", probe,
                          timeout)

    def key(self, *keys):
        """Presses the keys on weston's window, which hands them to the window it focuses."""
        self.session.key(self.window, *keys)

    def click(self, x, y):
        """Clicks at (x, y) of weston's output, and parks the pointer again."""
        self.session.click(self.window, x, y)
        self.park_pointer()

class TimedRecorder:
    """A recording of the sink's monitor that notes when each piece of it arrived, so that a
    frame of it can be put on the test's clock (time.monotonic): the time a frame was heard
    comes out a few milliseconds late, never early (Session.start_timed_recording)."""

    def __init__(self, session, process):
        self.session = session
        self.process = process
        self.data = bytearray()
        self.marks = []  # (frames recorded, time.monotonic() when they had arrived)
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        stream = self.process.popen.stdout
        while True:
            try:
                chunk = os.read(stream.fileno(), 4096)
            except OSError:
                return
            if not chunk:
                return
            arrived = time.monotonic()
            with self.lock:
                self.data += chunk
                self.marks.append((len(self.data) // (2 * CHANNELS), arrived))

    def frames(self):
        with self.lock:
            return len(self.data) // (2 * CHANNELS)

    def wait_for_frames(self, frames, timeout=20):
        wait_until(f"{frames} frames recorded from {SINK}.monitor",
                   lambda: self.frames() >= frames, timeout)

    def wait_for(self, seconds):
        """Waits until seconds more of sound than now are recorded."""
        self.wait_for_frames(self.frames() + int(seconds * RATE), seconds + 20)

    def time_of(self, frame):
        """When frame was heard: when the piece holding it arrived, less the frames after it."""
        with self.lock:
            for end, arrived in self.marks:
                if end > frame:
                    return arrived - (end - 1 - frame) / RATE
        raise AssertionError(f"frame {frame} has not been recorded yet")

    def frame_at(self, moment):
        """The first frame heard at or after moment."""
        with self.lock:
            marks = list(self.marks)
        start = 0
        for end, arrived in marks:
            if arrived >= moment:
                return max(start, end - 1 - int((arrived - moment) * RATE))
            start = end
        raise AssertionError("nothing was recorded after that moment yet")

    def left(self, first=0):
        """The left channel from frame first on."""
        with self.lock:
            data = bytes(self.data[:len(self.data) // (2 * CHANNELS) * 2 * CHANNELS])
        samples = array.array("h")
        samples.frombytes(data)
        if sys.byteorder != "little":
            samples.byteswap()
        return samples[2 * first::2]

    def finish(self):
        self.process.stop(grace=1.0)
        self.reader.join(timeout=5)
        self.process.popen.stdout.close()
        self.session.processes.remove(self.process)


class Result:
    """How a run of the program ended."""

    def __init__(self, status, stderr, ini):
        self.status = status  # exit status; minus the signal number when a signal ended it
        self.stderr = stderr
        self.ini = ini  # the INI file's text, None when there is none

    def __repr__(self):
        return f"Result(status={self.status}, stderr={self.stderr!r})"


class Run:
    """One start of the program inside a session."""

    def __init__(self, session, process, stderr_path):
        self.session = session
        self.process = process
        self.stderr_path = stderr_path
        self.result = None

    @property
    def pid(self):
        return self.process.pid

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def _fail_if_exited(self, what):
        if self.process.has_exited():
            result = self.wait_exit()
            raise AssertionError(f"veltra ended (status {result.status}) while waiting for {what};"
                                 f" stderr:\n{result.stderr}")

    def windows(self):
        """Visible top-level windows of the program, as X window ids."""
        # The process id alone: with a name pattern as well, xdotool matches either.
        out = _tool(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                    self.session.env, check=False)
        return [int(line) for line in out.split()]

    def main_window(self, accept=None, what="the window titled Veltra", timeout=60):
        """Waits for the visible window whose title starts with "Veltra" (and that passes
        accept(window), when given)."""
        def probe():
            self._fail_if_exited(what)
            for window in self.windows():
                if self.session.title(window).startswith(TITLE_PREFIX) and (
                        accept is None or accept(window)):
                    return window
            return None
        return wait_until(what, probe, timeout)

    def dialog(self, timeout=30):
        """Waits for a visible dialog window of the program (a message box, the settings or the
        open-file dialog) and returns it."""
        def probe():
            self._fail_if_exited("a dialog")
            for window in self.windows():
                if self.session.window_type(window) == "_NET_WM_WINDOW_TYPE_DIALOG":
                    return window
            return None
        return wait_until("a dialog of the program", probe, timeout)

    def wait_for_title(self, window, pattern, accept=None, timeout=30):
        """Waits until the window's whole title matches the regular expression (and the match
        passes accept, when given); returns the match."""
        regex = re.compile(pattern)

        def probe():
            self._fail_if_exited(f"the title {pattern!r}")
            found = regex.fullmatch(self.session.title(window))
            return found if found and (accept is None or accept(found)) else None
        return wait_until(lambda: f"the title to match {pattern!r} (last: "
                                  f"{self.session.title(window)!r})", probe, timeout)

    def wait_for_frames(self, window, timeout=30):
        """Waits until the caption shows a frame rate above 0 and returns that rate."""
        found = self.wait_for_title(window, r"Veltra - FPS = (\d+)",
                                    accept=lambda m: int(m.group(1)) > 0, timeout=timeout)
        return int(found.group(1))

    def wait_for_stderr(self, text, timeout=30):
        """Waits until the program's standard error holds the text."""
        def probe():
            if text in self.stderr():
                return True
            self._fail_if_exited(f"{text!r} on stderr")
            return False
        return wait_until(f"{text!r} on stderr", probe, timeout)

    def dismiss(self, dialog, key="Return", tries=3):
        """Presses a key on a dialog until it goes away; a press that arrives before the dialog
        takes input is lost, as it would be for a person."""
        for _ in range(tries):
            self.session.key(dialog, key)
            try:
                wait_until("the dialog to close", lambda: dialog not in self.windows(), 5)
                return
            except Timeout:
                pass
        raise AssertionError(f"the dialog {self.session.title(dialog)!r} did not close on {key}")

    def send_signal(self, signum):
        """Sends a signal to the program alone, as a logout or Ctrl+C would."""
        if not self.process.has_exited():
            os.kill(self.pid, signum)

    def wait_exit(self, timeout=60):
        """Waits for the program to end and returns its Result. A program still running after
        timeout seconds is killed and the test fails."""
        if self.result is None:
            if not self.process.wait_exited(timeout * TIMEOUT_SCALE):
                self.process.reap()
                raise Timeout(f"veltra did not end within {timeout * TIMEOUT_SCALE:g} s and was "
                              f"killed; stderr:\n{self.stderr()}")
            status = self.process.reap()
            self.result = Result(status, self.stderr(), self.session.ini_text())
        return self.result

    def close(self, window, timeout=60):
        """Closes the window through the window manager, as its close button does, and waits for
        the program to end."""
        _tool(["wmctrl", "-i", "-c", hex(window)], self.session.env)
        return self.wait_exit(timeout)

    def kill(self):
        self.process.stop(grace=2.0)


class Session:
    """A private X display (SCREEN_WIDTH x SCREEN_HEIGHT, 24 bits) with the openbox window
    manager, a private PulseAudio daemon whose null sink "speakers" is the default sink (unless
    audio=False), and a fresh folder holding a copy of the program.

    ini: text of the INI file to put next to the program before the first start.
    files: {name: str or bytes} more files to put into that folder.
    env: environment overrides for the program (a value of None removes a variable).
    bus: a private session bus (dbus-daemon --session) for the desktop's services, as every
    desktop session has; with bus=False the session has no bus at all.
    monitors: a list of Geometry, one per monitor, for a display of several monitors (RandR
    outputs "VNC-0", "VNC-1"... of a TigerVNC X server) instead of one screen; primary is the
    index of the one that is the primary output.
    screen: (width, height) of the display's one screen instead of SCREEN_WIDTH x SCREEN_HEIGHT.
    """

    def __init__(self, program=None, ini=None, files=None, audio=True, env=None, bus=True,
                 monitors=None, primary=0, screen=None):
        self.program = program or PROGRAM
        if not self.program:
            raise AssertionError("no program to test: pass --program PATH or set VELTRA_PROGRAM")
        self.ini = ini
        self.files = files or {}
        self.audio = audio
        self.env_overrides = env or {}
        self.bus = bus
        self.monitors = monitors
        self.primary = primary
        self.screen = screen or (SCREEN_WIDTH, SCREEN_HEIGHT)
        self.processes = []
        self.runs = []
        self.root = None
        self.display = None
        self._display_server = None
        self._sound_server = None

    # --- set-up and tear-down -----------------------------------------------------------------

    def __enter__(self):
        try:
            self._set_up()
        except BaseException:
            self._tear_down()
            raise
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None and self.display and self.root:
            self._save_failure_screenshot()
            self._print_program_output()
        self._tear_down()
        return False

    def _set_up(self):
        self.root = tempfile.mkdtemp(prefix="veltra-e2e.")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        self.folder = os.path.join(self.root, "app")
        for path in (self.home, self.runtime, self.folder):
            os.makedirs(path, mode=0o700)
        self.env = self._base_env()
        self._start_display()
        self._start_window_manager()
        if self.audio:
            self._start_sound_server()
        else:
            self._forbid_autospawn()
        if self.bus:
            self._start_session_bus()
        else:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = _no_bus_address(self.root)
        self.executable = os.path.join(self.folder, os.path.basename(self.program))
        shutil.copy2(self.program, self.executable)
        if self.ini is not None:
            self.write_file(os.path.basename(self.ini_path), self.ini)
        for name, content in self.files.items():
            self.write_file(name, content)

    def _base_env(self):
        env = _inherited_env()
        env.update(_user_folders_env(self.home, self.runtime))
        env.update({
            "PULSE_RUNTIME_PATH": os.path.join(self.runtime, "pulse"),
            # GTK's accessibility bridge and settings daemon would look for a session bus and
            # stall the first dialog; neither exists here.
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory",
        })
        return env

    def _start_server_telling_readiness(self, argv, log_name, fd_argument):
        """Starts a server that writes a line (its display number, its address) to a
        descriptor once it accepts connections; fd_argument(fd) gives the arguments naming
        that descriptor. Returns the process and the line."""
        reader, writer = os.pipe()
        try:
            log = open(os.path.join(self.root, log_name), "wb")
            process = self._spawn([*argv, *fd_argument(writer)], stderr=log, pass_fds=(writer,))
            log.close()
            os.close(writer)
            writer = -1
            text = b""
            deadline = time.monotonic() + 30 * TIMEOUT_SCALE
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([reader], [], [], max(left, 0))
                chunk = os.read(reader, 256) if ready else b""
                if not chunk:
                    raise AssertionError(f"{argv[0]} did not start: " + self._log(log_name))
                text += chunk
        finally:
            os.close(reader)
            if writer >= 0:
                os.close(writer)
        return process, text.decode().strip()

    def _start_display(self):
        if self.monitors is not None:
            self._start_monitors_display()
            return
        # Xvfb writes the display number it found free.
        self._display_server, number = self._start_server_telling_readiness(
            ["Xvfb", "-screen", "0", f"{self.screen[0]}x{self.screen[1]}x24", "-nolisten", "tcp",
             "-noreset"], "xvfb.log", lambda fd: ["-displayfd", str(fd)])
        self.display = ":" + number
        self.env["DISPLAY"] = self.display

    def _start_monitors_display(self):
        """A TigerVNC X server whose screen a VNC client of ours splits into the monitors
        (Xvfb has a single RandR output whatever its screen holds)."""
        width = max(m.x + m.width for m in self.monitors)
        height = max(m.y + m.height for m in self.monitors)
        vnc_socket = os.path.join(self.runtime, "vnc")
        self._display_server, number = self._start_server_telling_readiness(
            ["Xvnc", "-geometry", f"{width}x{height}", "-depth", "24", "-SecurityTypes", "None",
             "-rfbport", "-1", "-rfbunixpath", vnc_socket, "-nolisten", "tcp", "-noreset"],
            "xvnc.log", lambda fd: ["-displayfd", str(fd)])
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        outputs = [f"VNC-{i}" for i in range(len(self.monitors))]
        _set_vnc_screen_layout(vnc_socket, width, height, self.monitors, lambda: wait_until(
            "the monitors' outputs", lambda: all(
                re.search(rf"^{name} connected", _tool(["xrandr"], self.env), re.M)
                for name in outputs), 30))
        _tool(["xrandr", "--output", outputs[self.primary], "--primary"], self.env)

    def _start_window_manager(self):
        log = open(os.path.join(self.root, "openbox.log"), "wb")
        self._spawn(["openbox", "--sm-disable"], stdout=log, stderr=log)
        log.close()
        wait_until("the window manager", lambda: "Openbox" in _tool(
            ["wmctrl", "-m"], self.env, check=False), 30)

    def _start_sound_server(self):
        self._forbid_autospawn()
        log = open(os.path.join(self.root, "pulse.log"), "ab")
        self._sound_server = self._spawn([
            "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--system=no",
            "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr",
            "--load=module-native-protocol-unix",
            f"--load=module-null-sink sink_name={SINK}"], stdout=log, stderr=log)
        log.close()
        wait_until("the sound server", lambda: _tool(["pactl", "info"], self.env,
                                                      check=False), 30)
        _tool(["pactl", "set-default-sink", SINK], self.env)

    def _start_session_bus(self):
        address = "unix:path=" + os.path.join(self.runtime, "bus")
        _, self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_server_telling_readiness(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={address}"],
            "dbus.log", lambda fd: [f"--print-address={fd}"])

    def set_x_resources(self, text):
        """Replaces the display's X resources (the RESOURCE_MANAGER property), as xrdb -load
        does: "Xft.dpi: 192" makes a 200 % desktop."""
        _tool(["xrdb", "-load", "-nocpp"], self.env, input=text)

    def start_weston(self, width=1000, height=800, scale=1):
        """Starts the Wayland compositor weston inside the X display (its X11 backend, which
        gives it a seat: keys and clicks on its X window reach its clients), on a socket of
        the session's own, with a plain background and no panel; returns the Weston. Its
        output is width x height in units of scale pixels (a 200 % screen at scale 2)."""
        config = os.path.join(self.root, "weston.ini")
        with open(config, "w") as f:
            f.write(f"[core]\nidle-time=0\n\n[shell]\nbackground-color=0xff{WESTON_BACKGROUND_HEX}\n"
                    "panel-position=none\nlocking=false\nanimation=none\n"
                    "close-animation=none\nstartup-animation=none\nfocus-animation=none\n")
        socket_name = "wayland-veltra"
        log = open(os.path.join(self.root, "weston.log"), "wb")
        self._spawn(["weston", "--backend=x11-backend.so", "--use-pixman",
                               f"--socket={socket_name}", f"--width={width}",
                     f"--height={height}", f"--scale={scale}", f"--config={config}"],
                    stdout=log, stderr=log)
        log.close()
        socket_path = os.path.join(self.runtime, socket_name)
        wait_until(lambda: "weston's socket: " + self._log("weston.log"),
                   lambda: os.path.exists(socket_path), 30)
        # Its X window tells no process id; it is the display's only one of its class.
        found = wait_until("weston's window", lambda: _tool(
            ["xdotool", "search", "--onlyvisible", "--class", "weston"], self.env,
            check=False).split(), 30)
        weston = Weston(self, socket_name, int(found[0]), width * scale, height * scale)
        weston.park_pointer()
        return weston

    def bus_name_owner_pid(self, name):
        """The process id owning a name on the session bus, None when nobody owns it."""
        out = _tool(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                     f"string:{name}"], self.env, check=False)
        found = re.search(r"uint32 (\d+)", out)
        return int(found.group(1)) if found else None

    def _forbid_autospawn(self):
        # A client library must never start a daemon of its own: the session's server is the
        # only one, and a session without sound must stay without.
        path = os.path.join(self.root, "pulse-client.conf")
        with open(path, "w") as f:
            f.write("autospawn = no\n")
        self.env["PULSE_CLIENTCONFIG"] = path

    def _spawn(self, argv, **kwargs):
        process = _Process(argv, self.env, **kwargs)
        self.processes.append(process)
        return process

    def _log(self, name):
        try:
            with open(os.path.join(self.root, name), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def _save_failure_screenshot(self):
        # Best effort, for VELTRA_E2E_KEEP: the test's own failure is what gets reported.
        try:
            self.screenshot().save_png(os.path.join(self.root, "failure.png"))
        except (AssertionError, OSError):
            pass

    def _print_program_output(self):
        for number, run in enumerate(self.runs, 1):
            print(f"\n--- stderr of run {number} of veltra ---\n{run.stderr()}", file=sys.stderr)

    def _tear_down(self):
        for run in self.runs:
            run.kill()
        # Newest first: recorders and the program before the servers they talk to.
        for process in reversed(self.processes):
            process.stop()
        self.processes = []
        if self.root:
            if KEEP_FOLDERS:
                print(f"\nkept session folder {self.root}", file=sys.stderr)
            else:
                shutil.rmtree(self.root, ignore_errors=True)

    # --- the program ------------------------------------------------------------------------

    @property
    def ini_path(self):
        """Next to the executable, its base name with ".ini"."""
        return os.path.join(self.folder, _ini_name(self.program))

    def ini_text(self):
        try:
            with open(self.ini_path, encoding="latin-1") as f:
                return f.read()
        except (FileNotFoundError, IsADirectoryError):
            return None  # none written, or the path is taken by a directory

    def write_file(self, name, content):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(content.encode("latin-1") if isinstance(content, str) else content)
        return path

    def start(self, env=None, args=(), cwd=None, executable=None, user=None):
        """Starts the program (the copy in the session's folder unless executable is given)
        with the arguments, from its folder or cwd, and returns the Run. user: run it as that
        user id (and its group) instead of ours; only root can."""
        run_env = dict(self.env)
        for name, value in {**self.env_overrides, **(env or {})}.items():
            if value is None:
                run_env.pop(name, None)
            else:
                run_env[name] = value
        stderr_path = os.path.join(self.root, f"veltra-{len(self.runs) + 1}.stderr")
        with open(stderr_path, "wb") as stderr:
            process = _Process([executable or self.executable, *args], run_env,
                               cwd=cwd or self.folder, stderr=stderr, user=user)
        run = Run(self, process, stderr_path)
        self.runs.append(run)
        return run

    # --- windows, keys and the mouse --------------------------------------------------------

    def title(self, window):
        return _tool(["xdotool", "getwindowname", str(window)], self.env,
                     check=False).rstrip("\n")

    def window_type(self, window):
        """The window's _NET_WM_WINDOW_TYPE atom name ("" when it has none or is gone)."""
        out = _tool(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"], self.env, check=False)
        found = re.search(r"=\s*(\w+)", out)
        return found.group(1) if found else ""

    def client_geometry(self, window):
        """The window's client area on the screen (without the window manager's frame)."""
        out = _tool(["xwininfo", "-id", str(window)], self.env)

        def field(name):
            return int(re.search(rf"{name}:\s*(-?\d+)", out).group(1))
        return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                        field("Width"), field("Height"))

    def frame_geometry(self, window):
        """The window with the frame the window manager put around it."""
        client = self.client_geometry(window)
        out = _tool(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], self.env, check=False)
        found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        left, right, top, bottom = (int(v) for v in found.groups()) if found else (0, 0, 0, 0)
        return Geometry(client.x - left, client.y - top, client.width + left + right,
                        client.height + top + bottom)

    def activate(self, window):
        _tool(["xdotool", "windowactivate", "--sync", str(window)], self.env)

    def key(self, window, *keys, hold=KEY_HOLD):
        """Gives the window the focus and presses the keys (xdotool names: Return, F9, ctrl+o,
        shift+b...) one after the other. Each is held for hold seconds, as a finger does: the
        program looks at the keys once per frame, so a press released within the same frame
        would be missed (hold stays below the X server's auto-repeat delay of 660 ms)."""
        self.activate(window)
        for key in keys:
            _tool(["xdotool", "keydown", "--clearmodifiers", key, "sleep", f"{hold:.3f}",
                   "keyup", key, "sleep", f"{hold:.3f}"], self.env)

    def press_key(self, window, key, hold=KEY_HOLD):
        """Gives the window the focus and presses the key (an X key name: space, s, p) through
        the XTEST extension, holding it for hold seconds; returns time.monotonic() at the
        moment the X server had taken the press."""
        import ctypes
        self.activate(window)
        xtst = ctypes.CDLL("libXtst.so.6")
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]

        def use(xlib, display, root):
            xlib.XStringToKeysym.restype = ctypes.c_ulong
            xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
            xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
            xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            code = xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(key.encode()))
            if code == 0:
                raise AssertionError(f"no key code for {key!r}")
            xtst.XTestFakeKeyEvent(display, code, 1, 0)
            xlib.XSync(display, 0)
            pressed = time.monotonic()
            time.sleep(hold)
            xtst.XTestFakeKeyEvent(display, code, 0, 0)
            xlib.XSync(display, 0)
            return pressed
        return self._x_call(use)

    def type_text(self, window, text):
        """Gives the window the focus and types the text, a character at a time."""
        self.activate(window)
        _tool(["xdotool", "type", "--clearmodifiers", "--delay", "10", text], self.env)

    def move_mouse(self, window, x, y):
        """Moves the pointer to (x, y) in the window's client area."""
        _tool(["xdotool", "mousemove", "--window", str(window), "--sync", str(x), str(y)],
              self.env)

    def click(self, window, x, y, button=1):
        """Moves the pointer to (x, y) of the client area and clicks (button 4 and 5 are the
        wheel's notches up and down)."""
        self.move_mouse(window, x, y)
        _tool(["xdotool", "click", str(button)], self.env)

    def drag(self, window, start, end):
        """Presses the left button at start, moves to end and releases there."""
        self.move_mouse(window, *start)
        _tool(["xdotool", "mousedown", "1"], self.env)
        self.move_mouse(window, *end)
        _tool(["xdotool", "mouseup", "1"], self.env)

    def screenshot(self, path=None):
        """The whole screen as an Image; also saved as PNG when path is given."""
        argv = ["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"]
        try:
            done = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=TOOL_TIMEOUT * TIMEOUT_SCALE)
        except subprocess.TimeoutExpired:
            raise Timeout("the screenshot did not finish")
        if done.returncode != 0:
            raise AssertionError(f"screenshot failed: {done.stderr.decode(errors='replace')}")
        image = Image.from_ppm(done.stdout)
        if path:
            image.save_png(path)
        return image

    # --- the sound server -------------------------------------------------------------------

    def _require_audio(self):
        if not self.audio:
            raise AssertionError("this session has no sound server")

    def record(self, seconds):
        """Records what the sink plays for the given number of seconds."""
        self._require_audio()
        wanted = int(seconds * RATE) * CHANNELS * 2
        recorder = self._spawn([
            "parec", "-d", f"{SINK}.monitor", "--format=s16le", f"--rate={RATE}",
            f"--channels={CHANNELS}", "--raw", "--latency-msec=20"], stdout=subprocess.PIPE)
        data = bytearray()
        deadline = time.monotonic() + (seconds + 20) * TIMEOUT_SCALE
        try:
            stream = recorder.popen.stdout
            while len(data) < wanted:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Timeout(f"recording {seconds} s from {SINK}.monitor took too long")
                ready, _, _ = select.select([stream], [], [], left)
                chunk = os.read(stream.fileno(), min(65536, wanted - len(data))) if ready else b""
                if ready and not chunk:
                    raise AssertionError("the recorder stopped early")
                data += chunk
        finally:
            recorder.stop(grace=1.0)
            recorder.popen.stdout.close()
            self.processes.remove(recorder)
        samples = array.array("h")
        samples.frombytes(bytes(data))
        if sys.byteorder != "little":
            samples.byteswap()
        return Recording(samples)

    def start_recording(self):
        """Starts recording what the sink plays while the test goes on; the Recorder's wait_for
        waits until some seconds were recorded, its finish ends the recording."""
        self._require_audio()
        recorder = self._spawn([
            "parec", "-d", f"{SINK}.monitor", "--format=s16le", f"--rate={RATE}",
            f"--channels={CHANNELS}", "--raw", "--latency-msec=20"], stdout=subprocess.PIPE)
        return Recorder(self, recorder)

    def start_timed_recording(self):
        """Starts recording what the sink plays in small pieces, each noted with the time it
        arrived (a TimedRecorder), for measuring how soon something is heard."""
        self._require_audio()
        recorder = self._spawn([
            "parec", "-d", f"{SINK}.monitor", "--format=s16le", f"--rate={RATE}",
            f"--channels={CHANNELS}", "--raw", "--latency-msec=5"], stdout=subprocess.PIPE)
        return TimedRecorder(self, recorder)

    def wait_for_sound(self, threshold=0.01, timeout=30, chunk=0.25):
        """Records short pieces until one has an RMS above threshold; returns that piece."""
        last = []

        def probe():
            piece = self.record(chunk)
            last[:] = [piece.rms()]
            return piece if piece.rms() > threshold else None
        try:
            return wait_until("sound on the sink", probe, timeout)
        except Timeout as error:
            raise Timeout(f"{error} (last RMS {last[0] if last else 0:.5f})") from None

    def play(self, path):
        """Plays a sound file into the sink with paplay, as another program would, and returns
        its process (wait for its end with process.wait_exited)."""
        self._require_audio()
        return self._spawn(["paplay", "-d", SINK, path])

    def record_streams(self, name):
        """The sources that record streams whose media name is name are connected to, one entry
        a stream (e.g. ["speakers.monitor"])."""
        self._require_audio()
        sources = {}
        for line in _tool(["pactl", "list", "short", "sources"], self.env).splitlines():
            fields = line.split("\t")
            if len(fields) > 1:
                sources[fields[0]] = fields[1]
        out = _tool(["pactl", "list", "source-outputs"], self.env)
        found = []
        for block in out.split("\n\n"):
            source = re.search(r"^\s*Source: (\d+)$", block, re.M)
            if f'media.name = "{name}"' in block and source:
                found.append(sources.get(source.group(1), source.group(1)))
        return found

    def sink_muted(self):
        self._require_audio()
        out = _tool(["pactl", "get-sink-mute", SINK], self.env)
        return out.split(":", 1)[1].strip() == "yes"

    def set_sink_muted(self, muted):
        self._require_audio()
        _tool(["pactl", "set-sink-mute", SINK, "1" if muted else "0"], self.env)

    def sink_inputs(self):
        """The playback streams connected to the server, as pactl lists them."""
        self._require_audio()
        return _tool(["pactl", "list", "sink-inputs"], self.env)

    def _x_call(self, use):
        """Opens the test display with Xlib for one call: use(xlib, display, root)."""
        xlib = _xlib()
        display = xlib.XOpenDisplay(self.env["DISPLAY"].encode())
        if not display:
            raise AssertionError("the test display could not be opened")
        try:
            return use(xlib, display, xlib.XDefaultRootWindow(display))
        finally:
            xlib.XCloseDisplay(display)

    def region_watch(self, geometry):
        """A RegionWatch of the screen rectangle: pictures of it taken in milliseconds, for what
        lasts only some frames."""
        return RegionWatch(self.env["DISPLAY"], geometry)

    def set_screen_saver_delay(self, seconds):
        """The X server starts its screen saver after this many seconds without input."""
        import ctypes

        def use(xlib, display, root):
            xlib.XSetScreenSaver.argtypes = [ctypes.c_void_p] + [ctypes.c_int] * 4
            xlib.XSetScreenSaver(display, seconds, 0, 1, 1)  # blanking preferred, exposures on
            xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            xlib.XSync(display, 0)
        self._x_call(use)

    def screen_saver_on(self):
        """True while the X server's screen saver is on (MIT-SCREEN-SAVER extension)."""
        import ctypes

        class Info(ctypes.Structure):
            _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int),
                        ("kind", ctypes.c_int), ("til_or_since", ctypes.c_ulong),
                        ("idle", ctypes.c_ulong), ("event_mask", ctypes.c_ulong)]

        def use(xlib, display, root):
            xss = ctypes.CDLL("libXss.so.1")
            xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                  ctypes.POINTER(Info)]
            info = Info()
            if not xss.XScreenSaverQueryInfo(display, root, ctypes.byref(info)):
                raise AssertionError("the display has no screen-saver extension")
            return info.state == 1  # ScreenSaverOn
        return self._x_call(use)

    # --- faults -----------------------------------------------------------------------------

    def kill_sound_server(self):
        """Kills the sound server at once (SIGKILL), as a crash would, and waits until it is
        gone; start_sound_server brings up a new one with the same sink."""
        self._require_audio()
        self._end_server(self._sound_server)
        self._sound_server = None

    def start_sound_server(self):
        """Starts the session's sound server again after kill_sound_server."""
        self._require_audio()
        if self._sound_server is not None:
            raise AssertionError("the sound server is still running")
        self._start_sound_server()

    def kill_display(self):
        """Kills the X server at once (SIGKILL): every client loses its display connection, as
        when a session ends under the program."""
        self._end_server(self._display_server)
        self._display_server = None

    def _end_server(self, process):
        process.signal_group(signal.SIGKILL)
        process.popen.wait(timeout=TOOL_TIMEOUT * TIMEOUT_SCALE)
        self.processes.remove(process)


class RegionWatch:
    """One rectangle of the screen read straight from the X server (XGetImage) over a connection
    kept open, so that a picture takes milliseconds rather than a screenshot's tenth of a second.
    Use it as a context manager; grab() gives the rectangle as an Image."""

    def __init__(self, display_name, geometry):
        import ctypes

        class XImage(ctypes.Structure):
            _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                        ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                        ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

        self.ctypes = ctypes
        self.geometry = geometry
        xlib = _xlib()
        xlib.XGetImage.restype = ctypes.POINTER(XImage)
        xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                   ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.xlib = xlib
        self.display = xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise AssertionError("the test display could not be opened")
        self.root = xlib.XDefaultRootWindow(self.display)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    def close(self):
        if self.display:
            self.xlib.XCloseDisplay(self.display)
            self.display = None

    def grab(self):
        g = self.geometry
        z_pixmap, all_planes = 2, 0xFFFFFFFF
        image = self.xlib.XGetImage(self.display, self.root, g.x, g.y, g.width, g.height,
                                    all_planes, z_pixmap)
        if not image:
            raise AssertionError(f"the screen rectangle {g} could not be read")
        try:
            header = image.contents
            if header.bits_per_pixel != 32 or header.byte_order != 0:
                raise AssertionError("the display is not 32-bit little-endian as Xvfb's is")
            data = self.ctypes.string_at(header.data, header.bytes_per_line * g.height)
        finally:
            self.xlib.XDestroyImage(image)
        pixels = bytearray(g.width * g.height * 3)
        for y in range(g.height):
            row = data[y * header.bytes_per_line:y * header.bytes_per_line + g.width * 4]
            out = y * g.width * 3
            pixels[out:out + g.width * 3:3] = row[2::4]  # B, G, R, unused in memory
            pixels[out + 1:out + g.width * 3:3] = row[1::4]
            pixels[out + 2:out + g.width * 3:3] = row[0::4]
        return Image(g.width, g.height, bytes(pixels))


def _set_vnc_screen_layout(path, width, height, monitors, wait):
    """Connects to a VNC server's socket as a client without authentication and asks for the
    desktop to be made of the monitors (the SetDesktopSize message of the RFB protocol); the
    connection stays open until wait() returns."""
    import socket

    with socket.socket(socket.AF_UNIX) as connection:
        connection.settimeout(TOOL_TIMEOUT * TIMEOUT_SCALE)
        connection.connect(path)

        def receive(count):
            data = b""
            while len(data) < count:
                chunk = connection.recv(count - len(data))
                if not chunk:
                    raise AssertionError("the VNC server closed the connection")
                data += chunk
            return data
        receive(12)  # the server's protocol version
        connection.sendall(b"RFB 003.008\n")
        if 1 not in receive(receive(1)[0]):
            raise AssertionError("the VNC server asks for authentication")
        connection.sendall(b"\x01")  # security type None
        if struct.unpack(">I", receive(4))[0] != 0:
            raise AssertionError("the VNC server refused the connection")
        connection.sendall(b"\x01")  # shared
        receive(20)  # size and pixel format
        receive(struct.unpack(">I", receive(4))[0])  # the desktop's name
        # SetEncodings: the extended desktop size pseudo-encoding, then SetDesktopSize.
        connection.sendall(struct.pack(">BBHi", 2, 0, 1, -308))
        message = struct.pack(">BBHHBB", 251, 0, width, height, len(monitors), 0)
        for number, m in enumerate(monitors, 1):
            message += struct.pack(">IHHHHI", number, m.x, m.y, m.width, m.height, 0)
        connection.sendall(message)
        wait()


class Headless:
    """The program as it runs over ssh or in CI: a fresh folder holding a copy of it (with the
    INI text beside it, when given) and an environment with no display, no sound server and no
    session bus. run() runs it to its end; start() leaves it running as a _Process."""

    def __init__(self, ini=None, program=None):
        self.program = program or PROGRAM
        if not self.program:
            raise AssertionError("no program to test: pass --program PATH or set VELTRA_PROGRAM")
        self.root = tempfile.mkdtemp(prefix="veltra-headless.")
        self.folder = os.path.join(self.root, "app")
        self.home = os.path.join(self.root, "home")
        for path in (self.folder, self.home):
            os.makedirs(path, mode=0o700)
        self.executable = os.path.join(self.folder, os.path.basename(self.program))
        shutil.copy2(self.program, self.executable)
        if ini is not None:
            with open(os.path.join(self.folder, _ini_name(self.program)), "w",
                      encoding="latin-1") as f:
                f.write(ini)
        self.env = _inherited_env()
        self.env.update(_user_folders_env(self.home, self.root))
        self.env.update({
            "DBUS_SESSION_BUS_ADDRESS": _no_bus_address(self.root),
            # Nowhere to connect: no sound server started on demand either.
            "PULSE_SERVER": "unix:" + os.path.join(self.root, "no-pulse"),
        })

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if KEEP_FOLDERS:
            print(f"\nkept headless folder {self.root}", file=sys.stderr)
        else:
            shutil.rmtree(self.root, ignore_errors=True)
        return False

    def path(self, name):
        """A file's path in the folder of work (beside the program's folder)."""
        return os.path.join(self.root, name)

    def write(self, name, content):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(content.encode("latin-1") if isinstance(content, str) else content)
        return path

    def start(self, *args, stderr=None, argv_prefix=()):
        """Starts the program with the arguments; stderr: a file object to write to."""
        return _Process([*argv_prefix, self.executable, *args], self.env, cwd=self.root,
                        stderr=stderr)

    def run(self, *args, timeout=600, argv_prefix=()):
        """Runs the program to its end: Result(status, stderr text, None)."""
        stderr_path = self.path(f"stderr-{time.monotonic_ns()}")
        with open(stderr_path, "wb") as stderr:
            process = self.start(*args, stderr=stderr, argv_prefix=argv_prefix)
        if not process.wait_exited(timeout * TIMEOUT_SCALE):
            process.reap()
            raise Timeout(f"the program did not end within {timeout * TIMEOUT_SCALE:g} s: {args}")
        status = process.popen.wait()
        with open(stderr_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        os.unlink(stderr_path)
        return Result(status, text, None)


def make_fixture(name, *options):
    """Test music written by the make-fixture tool of the program's build (support/
    make-fixture next to it, or the VELTRA_MAKE_FIXTURE path), as bytes: make_fixture("beat.xm",
    "--orders", "4"). The format follows the name's extension."""
    tool = os.environ.get("VELTRA_MAKE_FIXTURE") or os.path.join(
        os.path.dirname(PROGRAM), "support", "make-fixture")
    if not os.access(tool, os.X_OK):
        raise AssertionError(f"no make-fixture tool at {tool}: build it or set "
                             "VELTRA_MAKE_FIXTURE")
    folder = tempfile.mkdtemp(prefix="veltra-fixture.")
    try:
        path = os.path.join(folder, name)
        _tool([tool, path, *options], dict(os.environ))
        with open(path, "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def sine_wav(seconds, frequency=440.0, amplitude=0.5):
    """A 16-bit stereo WAV file at RATE holding a steady sine, as bytes."""
    frames = array.array("h")
    for i in range(int(seconds * RATE)):
        value = int(round(amplitude * 32767 * math.sin(2 * math.pi * frequency * i / RATE)))
        frames.extend((value, value))
    return frames_wav(frames)


def frames_wav(frames):
    """A 16-bit stereo WAV file at RATE holding the frames (an array("h") of samples, left and
    right in turn), as bytes."""
    if sys.byteorder != "little":
        frames = array.array("h", frames)
        frames.byteswap()
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(CHANNELS)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames.tobytes())
    return out.getvalue()


def playerctl(session, *args, check=True):
    """What playerctl prints for the player on the session's bus; with check, an AssertionError
    when it fails."""
    return _tool(["playerctl", "--player=veltra", *args], session.env, check=check).strip()


def gdbus(session, method, *args):
    """Calls a method (interface.name) of the player's object on the session's bus with gdbus
    and returns what it printed, the reply; an AssertionError when the call fails."""
    return _tool(["gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.veltra",
                  "--object-path", "/org/mpris/MediaPlayer2", "--method", method, *args],
                 session.env).strip()


def read_line(process, timeout=30):
    """The next line a helper process of the session prints (its stdout a pipe), waiting at
    most timeout seconds."""
    stream = process.popen.stdout
    line = b""
    deadline = time.monotonic() + timeout * TIMEOUT_SCALE
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        ready, _, _ = select.select([stream], [], [], max(left, 0))
        if not ready:
            raise Timeout(f"no line from {' '.join(process.popen.args[:2])} within {timeout} s")
        chunk = os.read(stream.fileno(), 1)
        if not chunk:
            break
        line += chunk
    return line.decode().strip()


def drop_uris(session, window, uris):
    """Drags the URIs from a file manager's window (dragsource.py) onto the middle of the
    window and lets go once the window has answered that it takes them, as a person does;
    returns when the window has taken the drop."""
    here = os.path.dirname(os.path.abspath(__file__))
    source = session._spawn(["/usr/bin/python3", os.path.join(here, "dragsource.py"),
                             "drag source", *uris], stdout=subprocess.PIPE)
    try:
        if read_line(source) != "ready":
            raise AssertionError("the drag source did not start")
        found = wait_until("the drag source window", lambda: _tool(
            ["xdotool", "search", "--onlyvisible", "--name", "^drag source$"], session.env,
            check=False).split(), 30)
        source_window = int(found[0])
        _tool(["xdotool", "windowmove", "--sync", str(source_window), "0", "0"], session.env)
        start = session.client_geometry(source_window)
        target = session.client_geometry(window)
        sx, sy = (int(v) for v in start.centre)
        tx, ty = (int(v) for v in target.centre)
        _tool(["xdotool", "mousemove", "--sync", str(sx), str(sy), "mousedown", "1"],
              session.env)
        # A drag begins once the pointer has moved a few pixels with the button held.
        for step in range(1, 21):
            x = sx + (tx - sx) * step // 20
            y = sy + (ty - sy) * step // 20
            _tool(["xdotool", "mousemove", "--sync", str(x), str(y)], session.env)
        _tool(["xdotool", "mousemove", "--sync", str(tx + 2), str(ty + 2)], session.env)
        # The button is let go once the window has answered that it takes the drop.
        if read_line(source, timeout=20) != "accepted":
            raise AssertionError("the window did not accept the drag")
        _tool(["xdotool", "mouseup", "1"], session.env)
        if read_line(source) != "sent":
            raise AssertionError("the window did not take the dropped data")
    finally:
        source.popen.stdout.close()


def wait_for_drawing(session, run, window, width, height):
    """The frame loop still draws: the caption shows a frame rate and the picture of the
    window's client area (width x height from its top left) changes from one second to the
    next (the clock's seconds, when nothing else moves)."""
    run.wait_for_frames(window)
    client = session.client_geometry(window)
    with session.region_watch(Geometry(client.x, client.y, width, height)) as watch:
        before = watch.grab().pixels
        wait_until("the picture to change (frames being drawn)",
                   lambda: watch.grab().pixels != before, 10)


def music_ini(path, auto_play=1, enable_sound=1, volume=100):
    """The [Music] section that names the file at path; volume None leaves its line out."""
    ini = f"[Music]\nFile={path}\nAuto Play={auto_play}\nEnable Sound={enable_sound}\n"
    return ini if volume is None else ini + f"Volume Music={volume}\n"


def other_user_env(home, runtime):
    """The environment of the player run as NOBODY, with its own home and runtime folder. No
    sound server or session bus of root's reaches that user: SDL's silent output stands in
    for a sound card."""
    return {"HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": None,
            "XDG_CACHE_HOME": None, "SDL_AUDIODRIVER": "dummy"}


def start_playing(session, ini):
    """Starts the player with the INI file's text and waits until it draws frames and its
    sound is heard: (run, window)."""
    session.write_file(os.path.basename(session.ini_path), ini)
    run = session.start()
    window = run.main_window()
    run.wait_for_frames(window)
    session.wait_for_sound()
    return run, window


def parse_ini(text):
    """The file's keys in order of appearance: [(section, key, value)], the value without the
    blanks around it."""
    entries = []
    section = None
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif "=" in line:
            key, value = line.split("=", 1)
            entries.append((section, key.strip(), value.strip()))
    return entries


def main():
    """Runs the unittest cases of the calling module; --program names the executable."""
    global PROGRAM
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--program")
    known, rest = parser.parse_known_args()
    if known.program:
        PROGRAM = os.path.abspath(known.program)
    if not PROGRAM or not os.access(PROGRAM, os.X_OK):
        sys.exit(f"no executable program to test ({PROGRAM!r}): pass --program PATH")
    unittest.main(module="__main__", argv=[sys.argv[0], *rest])
