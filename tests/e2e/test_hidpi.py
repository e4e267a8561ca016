"""The player on a 200 % screen (Xft.dpi 192, or --scale 2): the window twice as large, its
texts twice as tall, every control at twice its place, the picture the 96-dpi one enlarged."""

import contextlib
import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_audio import MUSIC  # noqa: E402

SCREEN = (3840, 2160)  # a 4K screen
# No stars behind the texts; the panel stays up.
STILL = "[Common]\nShow Stars=0\nAuto Hide=0\n"


def lit(p):
    return max(p) > 60


def white(p):
    return min(p) > 230


def box_height(picture, predicate):
    """Rows of the picture from the first to the last that hold a pixel satisfying predicate;
    0 for none."""
    rows = [y for y in range(picture.height)
            if any(predicate(picture.pixel(x, y)) for x in range(picture.width))]
    return rows[-1] - rows[0] + 1 if rows else 0


def halved(picture, area):
    """The area of the picture at half its size, each pixel the mean of a 2 x 2 block, as
    bytes of RGB rows."""
    out = bytearray()
    for y in range(area.y, area.y + area.height, 2):
        for x in range(area.x, area.x + area.width, 2):
            for c in range(3):
                out.append(sum(picture.pixel(x + dx, y + dy)[c]
                               for dx in (0, 1) for dy in (0, 1)) // 4)
    return bytes(out)


def mean_difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


class HighDpi(unittest.TestCase):
    def measure(self, session, run, scale):
        """The client area and the heights of the frame rate, the clock and the help panel's
        heading, the panel shown with F1."""
        window = run.main_window()
        run.wait_for_frames(window)
        client = session.client_geometry(window)
        session.key(window, "F1")
        s = scale
        right = client.x + client.width
        bottom = client.y + client.height
        boxes = ((harness.Geometry(right - 150 * s, client.y, 150 * s, 40 * s), lit),
                 (harness.Geometry(right - 150 * s, bottom - 40 * s, 150 * s, 40 * s), lit),
                 (harness.Geometry(client.x + 10 * s, client.y + 10 * s, 300 * s, 60 * s), white))
        with contextlib.ExitStack() as stack:
            watches = [(stack.enter_context(session.region_watch(box)), predicate)
                       for box, predicate in boxes]

            def heights():
                return tuple(box_height(watch.grab(), predicate) for watch, predicate in watches)
            measured = harness.wait_until("the texts and the help panel's heading",
                                          lambda: (lambda h: h if all(h) else None)(heights()),
                                          20)
        return window, client, measured

    def test_AtXftDpi192TheWindowIsTwiceAsLargeAndItsTextsTwiceAsTall(self):
        with harness.Session(screen=SCREEN, ini=STILL) as session:
            run = session.start()
            window, client, one = self.measure(session, run, 1)
            self.assertEqual((client.width, client.height), (880, 600))
            self.assertEqual(run.close(window).status, 0)

            session.set_x_resources("Xft.dpi:\t192\n")
            run = session.start()
            window, client, two = self.measure(session, run, 2)
            self.assertEqual((client.width, client.height), (1760, 1200))
            for name, a, b in zip(("frame rate", "clock", "help heading"), one, two):
                self.assertLessEqual(abs(b - 2 * a), 2, f"the {name}: {a} then {b} rows tall")
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertEqual(result.stderr, "", "a message was shown")
            self.assertNotIn("Scale", result.ini, "the desktop's scale was written")

    def test_AClickAtTwiceTheCoordinatesOfEachPanelButtonWorks(self):
        with harness.Session(screen=SCREEN, files={MUSIC: harness.sine_wav(60)}) as session:
            session.write_file(os.path.basename(session.ini_path), STILL + harness.music_ini(
                os.path.join(session.folder, MUSIC)))
            run = session.start(args=["--scale", "2"])
            window = run.main_window()
            run.wait_for_frames(window)
            client = session.client_geometry(window)
            self.assertEqual((client.width, client.height), (1760, 1200))
            session.wait_for_sound()
            # The panel's place and, at scale 1, its controls' centres in it.
            left, top = (1760 - 640) // 2, 1200 - 128

            def click(x, y):
                session.click(window, left + 2 * x, top + 2 * y)

            def position():
                return float(harness.playerctl(session, "position", check=False) or "-1")

            click(73, 32)  # pause
            harness.wait_until("silence after pause",
                               lambda: session.record(0.3).rms() < 0.005, 10)
            click(28, 32)  # play
            session.wait_for_sound(threshold=0.1)
            click(148 + 65, 44)  # the middle of the position bar: half of 60 seconds
            harness.wait_until(lambda: f"the position near 30 s (now {position()})",
                               lambda: 28 <= position() <= 34, 10)
            click(118, 32)  # stop
            harness.wait_until("silence after stop",
                               lambda: session.record(0.3).rms() < 0.005, 10)
            self.assertFalse(session.sink_muted())
            click(300, 32)  # the speaker
            harness.wait_until("the speakers muted", session.sink_muted, 10)
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertNotIn("Scale", result.ini, "the command line's scale was written")

    def test_TheWindowAtScaleTwoReducedByHalfIsTheWindowAtScaleOne(self):
        # No music: the navigation panel and the help panel stand still.
        with harness.Session(screen=SCREEN, ini=STILL) as session:
            def still_parts(args, scale):
                run = session.start(args=args)
                window, client, _ = self.measure(session, run, scale)
                session.move_mouse(window, 0, 0)
                with session.region_watch(client) as watch:
                    picture = watch.grab()
                s = scale
                # The panel at the bottom centre; the help panel's heading and key column (in
                # the client area).
                parts = [harness.Geometry((client.width - 320 * s) // 2,
                                          client.height - 64 * s, 320 * s, 64 * s),
                         harness.Geometry(10 * s, 10 * s, 140 * s, 200 * s)]
                self.assertEqual(run.close(window).status, 0)
                if s == 2:
                    return [halved(picture, p) for p in parts]
                # And the same parts three pixels to the right, for a measure of how far
                # apart a small misplacement puts them.
                return [picture.crop(p) for p in parts], [
                    picture.crop(harness.Geometry(p.x + 3, p.y, p.width, p.height))
                    for p in parts]

            one, shifted = still_parts([], 1)
            two = still_parts(["--scale=2"], 2)
            for name, a, b, c in zip(("navigation panel", "help panel"), one, two, shifted):
                self.assertEqual(len(a), len(b))
                self.assertLess(mean_difference(a, b), 4.0, name)
                self.assertGreater(mean_difference(a, c), 2 * mean_difference(a, b), name)


if __name__ == "__main__":
    harness.main()
