"""A long run with a module playing: tens of thousands of frames, shape, drawing-mode and
starfield changes and dozens of fullscreen round trips, after which the overlays are still
drawn, the resident memory does not keep growing and the program ends cleanly.

The memory is read after every toggle. The first fullscreen window takes its framebuffers
once, a step that a comparison of two readings cannot tell from a leak; so the readings of
the second half of the run are judged by their slope, per window mode, against an allowance
per toggle: a one-time step passes, a leak of a few hundred kB a toggle does not.

Figures are printed. VELTRA_SOAK_FRAMES (20000), VELTRA_SOAK_TOGGLES (50) and
VELTRA_SOAK_LEAK_KB (100, per toggle) change the targets (`make test` runs a short soak of a
few thousand frames, `make soak` the full one); against a sanitizer build (whose allocator
holds freed memory in quarantine) the allowance has to be larger. The leak check at exit:
    ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0 \
    VELTRA_SOAK_LEAK_KB=20000 python3 tests/e2e/test_soak.py --program build-asan/veltra
fails on any leak report, since the program's stderr must stay empty and its status 0."""

import os
import re
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

FRAMES = int(os.environ.get("VELTRA_SOAK_FRAMES", "20000"))
TOGGLES = int(os.environ.get("VELTRA_SOAK_TOGGLES", "50"))
LEAK_ALLOWANCE_KB = float(os.environ.get("VELTRA_SOAK_LEAK_KB", "100"))
WARM_UP_FRAMES = min(2000, FRAMES // 3)
MODULE = "soak.xm"
MODULE_ORDERS = "100"  # 7.68 s an order: almost 13 minutes, longer than the run
WINDOWED = (880, 600)
FULLSCREEN = (harness.SCREEN_WIDTH, harness.SCREEN_HEIGHT)
FPS_TITLE = re.compile(r"Veltra - FPS = (\d+)")
# The figure and scene commands between two toggles: the next shape, points, triangles, and the
# starfield switched (so it alternates from one round to the next).
ROUND_KEYS = ["n", "1", "n", "2", "b"]


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        found = re.search(r"^VmRSS:\s*(\d+) kB", f.read(), re.M)
    return int(found.group(1))


def slope(points):
    """The least-squares slope of (x, y) points; 0 for fewer than two."""
    if len(points) < 2:
        return 0.0
    mean_x = sum(x for x, _ in points) / len(points)
    mean_y = sum(y for _, y in points) / len(points)
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread


def growth_per_toggle(readings):
    """kB a toggle over the second half of the readings (toggle number, kB), each window
    mode on its own: the two modes hold framebuffers of other sizes."""
    second_half = [r for r in readings if r[0] > len(readings) // 2]
    slopes = []
    for mode in (0, 1):
        points = [(n, kb) for n, kb in second_half if n % 2 == mode]
        if len(points) >= 2:
            slopes.append((slope(points), len(points)))
    if not slopes:
        return 0.0
    return sum(s * n for s, n in slopes) / sum(n for _, n in slopes)


class FrameCounter:
    """Counts the frames drawn from the caption's frame rate over time: each reading adds the
    rate shown times the seconds since the last reading. Readings while no caption can be read
    (the window being re-created) add nothing, so the count errs low."""

    def __init__(self, session):
        self.session = session
        self.frames = 0.0
        self.last = time.monotonic()

    def read(self, window):
        now = time.monotonic()
        found = FPS_TITLE.fullmatch(self.session.title(window))
        if found:
            self.frames += int(found.group(1)) * min(now - self.last, 2.0)
        self.last = now
        return int(self.frames)


class Soak(unittest.TestCase):
    def wait_for_window(self, session, run, size, old):
        """The re-created window of the given client size, drawing frames."""
        def fits(window):
            client = session.client_geometry(window)
            return window != old and (client.width, client.height) == size
        window = run.main_window(accept=fits, what=f"a new {size[0]}x{size[1]} window")
        run.wait_for_frames(window)
        return window

    def assertOverlaysDrawn(self, session, window):
        """Frame-rate digits top right, the clock bottom right and the navigation panel bottom
        centre, over a figure in its plain colour and no stars."""
        session.move_mouse(window, WINDOWED[0] // 2, WINDOWED[1] - 32)  # keeps the panel up
        time.sleep(1.0)
        client = session.client_geometry(window)
        image = session.screenshot(os.path.join(session.root, "soak-end.png"))

        def overlay_blue(pixel):
            # The texts are (0, 128, 255) and the panel (13, 13, 108); the figure's plain
            # colour (100, 100, 255) keeps its red above a third of its blue however faded,
            # and the stars are white.
            red, _, blue = pixel
            return blue > 90 and blue > 3 * red + 40
        regions = [
            ("frame-rate digits top right", WINDOWED[0] - 120, 0, 120, 40, 20),
            ("clock bottom right", WINDOWED[0] - 140, WINDOWED[1] - 50, 140, 50, 40),
            ("navigation panel bottom centre", (WINDOWED[0] - 320) // 2, WINDOWED[1] - 64,
             320, 64, 320 * 64 // 3),
        ]
        for what, x, y, width, height, minimum in regions:
            area = harness.Geometry(client.x + x, client.y + y, width, height)
            count = image.count_pixels(area, overlay_blue)
            print(f"soak: {what}: {count} overlay pixels", file=sys.stderr)
            self.assertGreater(count, minimum, f"the {what} is not drawn")

    def test_ALongRunWithFullscreenTogglesKeepsDrawingWithoutGrowingAndEndsCleanly(self):
        module = harness.make_fixture("beat.xm", "--orders", MODULE_ORDERS)
        with harness.Session(files={MODULE: module}) as session:
            path = os.path.join(session.folder, MODULE)
            run, window = harness.start_playing(
                session, harness.music_ini(path, volume=None)
                + "[Common]\nShow Stars=1\n[Shape]\nRandom Color=0\n")
            counter = FrameCounter(session)
            started = time.monotonic()

            harness.wait_until("the warm-up frames", lambda: counter.read(window) >= WARM_UP_FRAMES,
                               WARM_UP_FRAMES / 10)
            rss_warm = resident_kb(run.pid)
            print(f"soak: VmRSS after {counter.read(window)} frames: {rss_warm} kB",
                  file=sys.stderr)
            readings = []  # (toggle number, kB) once the new window draws

            toggles = 0
            stars = True
            fullscreen = False
            while counter.read(window) < FRAMES or toggles < TOGGLES:
                for key in ROUND_KEYS:
                    session.key(window, key)
                    counter.read(window)
                stars = not stars
                if toggles < TOGGLES:
                    session.key(window, "F4")
                    fullscreen = not fullscreen
                    window = self.wait_for_window(session, run,
                                                  FULLSCREEN if fullscreen else WINDOWED, window)
                    toggles += 1
                    readings.append((toggles, resident_kb(run.pid)))
                else:
                    time.sleep(1.0)
                counter.read(window)
            if fullscreen:
                session.key(window, "F4")
                window = self.wait_for_window(session, run, WINDOWED, window)
            if stars:
                session.key(window, "b")
            frames = counter.read(window)
            rss_end = resident_kb(run.pid)
            seconds = time.monotonic() - started
            growth = growth_per_toggle(readings)
            print(f"soak: {frames} frames in {seconds:.0f} s ({frames / seconds:.0f} fps), "
                  f"{toggles} fullscreen toggles, VmRSS {rss_warm} kB after warm-up, "
                  f"{rss_end} kB at the end ({rss_end - rss_warm:+d} kB); over the second "
                  f"half {growth:+.1f} kB a toggle; readings {readings}", file=sys.stderr)

            self.assertGreater(session.record(0.5).rms(), 0.001, "the module stopped playing")
            self.assertOverlaysDrawn(session, window)
            self.assertLessEqual(growth, LEAK_ALLOWANCE_KB,
                                 f"resident memory grows {growth:.0f} kB a toggle: {readings}")
            result = run.close(window, timeout=120)
            if result.stderr:
                print(f"soak: the program's stderr at exit:\n{result.stderr}", file=sys.stderr)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertEqual(result.stderr, "")
            self.assertIn(("Common", "Show Stars", "0"), harness.parse_ini(result.ini))


class GrowthPerToggle(unittest.TestCase):
    """The judgement itself, on readings made up to show a step and a leak."""

    def test_AOneTimeStepPassesAndALeakPerToggleDoesNot(self):
        step = [(n, 100000 + (8000 if n >= 1 else 0) + (3000 if n % 2 else 0))
                for n in range(1, 11)]
        self.assertAlmostEqual(growth_per_toggle(step), 0.0)
        leak = [(n, kb + 300 * n) for n, kb in step]
        self.assertAlmostEqual(growth_per_toggle(leak), 300.0)
        self.assertGreater(growth_per_toggle(leak), LEAK_ALLOWANCE_KB)


if __name__ == "__main__":
    harness.main()
