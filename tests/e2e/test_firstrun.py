"""The first `make run`: scripts/first-run-ini writes an INI naming the demo tune beside a player
that has none, and the player then plays the tune (heard on the sound server) while the figure
turns and swings to it; with sound off the same figure stands still. An INI that exists is
never touched, and without the demo tune nothing is written."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

FIRST_RUN = os.path.join(harness.SOURCE, "scripts", "first-run-ini")

CLIENT_WIDTH, CLIENT_HEIGHT = 880, 600
# The middle of the window, where the figure is: clear of the frame rate (top right), the clock
# (bottom right), the help ticker (bottom left) and the navigation panel (bottom centre).
FIGURE_BOX = (140, 40, 600, 460)  # x, y, width, height in the client area
SHOT_INTERVAL = 0.3
# Neither the stars, the colour cycle nor a trace still growing after the start may change the
# picture: only the figure's own motion.
STILL_SCENE = "\n[Common]\nShow Stars=0\n[Shape]\nRandom Color=0\nTrace=0\n"


def first_run_ini(folder, script=FIRST_RUN):
    """Runs the set-up `make run` does before starting the player; returns the exit status."""
    done = subprocess.run([script, folder], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=60)
    if done.stdout or done.stderr:
        raise AssertionError(f"{script} printed: {done.stdout}{done.stderr}")
    return done.returncode


def changed_pixels(before, after, box):
    """How many pixels of the box differ clearly between two screenshots."""
    count = 0
    for y in range(box.y, box.y + box.height):
        start = (y * before.width + box.x) * 3
        end = start + box.width * 3
        row_a, row_b = before.pixels[start:end], after.pixels[start:end]
        if row_a == row_b:
            continue
        for i in range(0, len(row_a), 3):
            if max(abs(row_a[i + c] - row_b[i + c]) for c in range(3)) > 24:
                count += 1
    return count


def lit_pixels(image, box):
    return image.count_pixels(box, lambda pixel: max(pixel) > 60)


class FigureBox:
    """For test cases that look at the figure: not a TestCase itself, so the files that import
    it do not run this file's tests as well."""

    def figure_box(self, session, window):
        client = session.client_geometry(window)
        self.assertEqual((client.width, client.height), (CLIENT_WIDTH, CLIENT_HEIGHT))
        x, y, width, height = FIGURE_BOX
        return harness.Geometry(client.x + x, client.y + y, width, height)


class FirstRun(FigureBox, unittest.TestCase):
    def two_shots(self, session, box):
        """Waits for the figure to be drawn, then takes two screenshots SHOT_INTERVAL apart."""
        first = harness.wait_until("the figure to be drawn", lambda: (
            lambda image: image if lit_pixels(image, box) > 200 else None)(
            session.screenshot()), 30)
        time.sleep(SHOT_INTERVAL)
        return first, session.screenshot()

    def test_FirstRunNamesTheDemoTuneWhichPlaysWhileTheFigureMovesAndStandsStillWithoutSound(self):
        cases = [
            # Enable Sound, heard and moving
            (1, True),
            (0, False),
        ]
        for enable_sound, playing in cases:
            with self.subTest(enable_sound=enable_sound), harness.Session() as session:
                self.assertEqual(os.listdir(session.folder), ["veltra"])
                self.assertEqual(first_run_ini(session.folder), 0)
                written = session.ini_text()
                self.assertIsNotNone(written, "first-run-ini wrote no INI")
                self.assertEqual(harness.parse_ini(written), [("Music", "File", harness.DEMO)])
                self.assertEqual(written, f"[Music]\nFile={harness.DEMO}\n")
                self.assertTrue(os.path.samefile(harness.parse_ini(written)[0][2], harness.DEMO))

                session.write_file("veltra.ini", written + f"Enable Sound={enable_sound}\n"
                                   + STILL_SCENE)
                run = session.start()
                window = run.main_window()
                box = self.figure_box(session, window)
                if playing:
                    session.wait_for_sound()
                    self.assertGreater(session.record(1.0).rms(), 0.02, "the tune is too quiet")
                # With sound off the shots come first: the figure's first change of shape is
                # due 299 frames after the start.
                before, after = self.two_shots(session, box)
                before.save_png(os.path.join(session.root, "figure-1.png"))
                after.save_png(os.path.join(session.root, "figure-2.png"))
                moved = changed_pixels(before, after, box)
                if playing:
                    self.assertGreater(moved, 300, "the figure did not move while music played")
                else:
                    self.assertEqual(moved, 0, "the figure moved without music")
                    self.assertLess(session.record(1.0).peak(), 0.001, "the sink is not silent")

                result = run.close(window)
                self.assertEqual(result.status, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertIn(("Music", "File", harness.DEMO), harness.parse_ini(result.ini))

    def test_AnExistingIniIsLeftUntouched(self):
        cases = [
            ("a user's settings", b"[Music]\r\nFile=/home/someone/song.mod\r\nVolume Music=40\r\n"),
            ("an empty file", b""),
            ("a file without the music section", b"[Common]\nShow Stars=0\n"),
        ]
        for what, content in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                ini = os.path.join(folder, "veltra.ini")
                with open(ini, "wb") as f:
                    f.write(content)
                os.utime(ini, ns=(1_000_000_000_000_000_000, 1_000_000_000_000_000_000))
                before = os.stat(ini)
                self.assertEqual(first_run_ini(folder), 0)
                after = os.stat(ini)
                with open(ini, "rb") as f:
                    self.assertEqual(f.read(), content)
                self.assertEqual((after.st_mtime_ns, after.st_ino), (before.st_mtime_ns,
                                                                      before.st_ino))
                self.assertEqual(os.listdir(folder), ["veltra.ini"])

    def test_NothingIsWrittenWhenTheDemoTuneIsMissing(self):
        cases = [
            ("no demo file", lambda demo: None),
            ("a folder in its place", lambda demo: os.makedirs(demo)),
        ]
        for what, make_demo in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as tree:
                # A source tree with the script and without the tune.
                os.makedirs(os.path.join(tree, "scripts"))
                script = shutil.copy2(FIRST_RUN, os.path.join(tree, "scripts"))
                make_demo(os.path.join(tree, "resources", "demo", "veltra-demo.xm"))
                build = os.path.join(tree, "build")
                os.makedirs(build)
                self.assertEqual(first_run_ini(build, script=script), 0)
                self.assertEqual(os.listdir(build), [])


if __name__ == "__main__":
    harness.main()
