"""The window re-created in and out of fullscreen, with the music playing on throughout."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_audio import MUSIC  # noqa: E402


class Window(unittest.TestCase):
    def wait_for_client_area(self, session, run, width, height, x=None, y=None):
        def fits(window):
            client = session.client_geometry(window)
            return ((client.width, client.height) == (width, height)
                    and (x is None or (client.x, client.y) == (x, y)))
        return run.main_window(accept=fits, what=f"a window with a {width}x{height} client area"
                                                 + ("" if x is None else f" at ({x}, {y})"))

    def test_FullscreenCoversTheScreenAndLeavingItGivesTheWindowBackWhileTheMusicPlaysOn(self):
        for leave_key in ("F4", "Escape"):
            with self.subTest(leave_key=leave_key), \
                    harness.Session(files={MUSIC: harness.sine_wav(60)}) as session:
                run, window = harness.start_playing(
                    session, harness.music_ini(os.path.join(session.folder, MUSIC)))

                session.key(window, "F4")
                full = self.wait_for_client_area(session, run, harness.SCREEN_WIDTH,
                                                 harness.SCREEN_HEIGHT, 0, 0)
                frame = session.frame_geometry(full)
                self.assertEqual((frame.width, frame.height),
                                 (harness.SCREEN_WIDTH, harness.SCREEN_HEIGHT),
                                 "the fullscreen window has a frame")
                run.wait_for_frames(full)
                self.assertGreater(session.record(0.5).rms(), 0.1, "the music stopped")

                session.key(full, leave_key)
                window = self.wait_for_client_area(session, run, 880, 600)
                run.wait_for_frames(window)
                self.assertGreater(session.record(0.5).rms(), 0.1, "the music stopped")

                result = run.close(window)
                self.assertEqual(result.status, 0, result.stderr)
                self.assertEqual(result.stderr, "", "a message was shown")


    def test_TheScreenSaverStartsWhileThePlayerRuns(self):
        with harness.Session() as session:
            run = session.start()
            window = run.main_window()
            run.wait_for_frames(window)
            # From now on nobody touches the keyboard or the mouse.
            session.set_screen_saver_delay(1)
            harness.wait_until("the screen saver to start", session.screen_saver_on, 30)
            self.assertEqual(run.close(window).status, 0)

    def test_AWindowBehindAModalDialogShowsItsLastFrameAgainWhenUncovered(self):
        # Without auto-hide the navigation panel stays up and still: its picture is the
        # last frame's, which must come back where the dialog uncovers it.
        with harness.Session(ini="[Common]\nAuto Hide=0\n") as session:
            run = session.start()
            window = run.main_window()
            run.wait_for_frames(window)
            client = session.client_geometry(window)
            panel = harness.Geometry(client.x + (client.width - 320) // 2,
                                     client.y + client.height - 64, 320, 64)
            session.key(window, "F9")
            dialog = run.dialog()
            frame = session.screenshot().crop(panel)

            def panel_shows(picture, expected):
                return (session.screenshot().crop(panel) == picture) == expected
            harness._tool(["xdotool", "windowmove", "--sync", str(dialog), str(panel.x),
                           str(panel.y - 20)], session.env)
            harness.wait_until("the dialog to cover the panel",
                               lambda: panel_shows(frame, False), 20)
            harness._tool(["xdotool", "windowmove", "--sync", str(dialog), "0", "0"],
                          session.env)
            harness.wait_until("the last frame to show again where the dialog was",
                               lambda: panel_shows(frame, True), 20)
            run.dismiss(dialog, key="Escape")
            self.assertEqual(run.close(window).status, 0)

    def test_TheSettingsSlidersShowTheirTicks(self):
        """The volume slider has a tick every 10 (11 ticks); the trace slider, whose ticks
        are automatic, one at every value 0..20 (21 ticks)."""
        def evenly_spaced_ticks(image, area, y):
            # Thin grey marks in a row, at equal distances: a slider's ticks (text has
            # neither the grey nor the spacing).
            centres, run = [], []
            for x in range(area.x, area.x + area.width + 1):
                p = image.pixel(x, y) if x < area.x + area.width else (255, 255, 255)
                grey = 110 < p[0] < 170 and max(p) - min(p) <= 4
                if grey:
                    run.append(x)
                elif run:
                    if len(run) <= 2:
                        centres.append(sum(run) / len(run))
                    run = []
            if len(centres) < 5:
                return 0
            gaps = [b - a for a, b in zip(centres, centres[1:])]
            middle = sorted(gaps)[len(gaps) // 2]
            return len(centres) if all(abs(g - middle) <= 1.5 for g in gaps) else 0

        with harness.Session() as session:
            run = session.start()
            window = run.main_window()
            run.wait_for_frames(window)
            session.key(window, "F9")
            dialog = run.dialog()
            area = session.client_geometry(dialog)

            def tick_rows():
                image = session.screenshot()
                return {evenly_spaced_ticks(image, area, y)
                        for y in range(area.y, area.y + area.height)} - {0}
            # A row of each slider's ticks shows them all (the handle hides a tick in the
            # rows it covers).
            harness.wait_until("the dialog's sliders with 11 and 21 ticks",
                               lambda: {11, 21} <= tick_rows() <= set(range(5, 22)), 20)
            run.dismiss(dialog, key="Escape")
            self.assertEqual(run.close(window).status, 0)

    def test_TheNavigationPanelHasNoSeamsAndItsShortFillIsRed(self):
        # 40 s of tone: the fill grows by 3.2 pixels a second over its 128-pixel trough.
        with harness.Session(files={MUSIC: harness.sine_wav(40)}) as session:
            session.write_file(os.path.basename(session.ini_path),
                               harness.music_ini(os.path.join(session.folder, MUSIC))
                               + "[Common]\nAuto Hide=0\nShow Stars=0\n"
                               + "[Shape]\nMode=0\nRandom Color=0\n")
            run = session.start()
            window = run.main_window()
            run.wait_for_frames(window)
            client = session.client_geometry(window)
            left = client.x + (client.width - 320) // 2
            top = client.y + client.height - 64
            # The trough starts 45, 22 from the stop button's corner (102, 16 in the panel);
            # the fill 2 pixels inside it, 8 high.
            fill_x, fill_y = left + 102 + 45 + 2, top + 16 + 22 + 6

            def fill_colours(image):
                """The fill's pixels along its middle row, up to where the trough's dark
                green begins."""
                colours = []
                for x in range(fill_x, fill_x + 128):
                    p = image.pixel(x, fill_y)
                    if p[1] > p[0] and p[1] > p[2]:
                        break
                    colours.append(p)
                return colours

            short_fills = []

            def short_fill_seen():
                colours = fill_colours(session.screenshot())
                if 4 <= len(colours) <= 12:
                    short_fills.append(colours)
                return len(colours) > 12
            harness.wait_until("the fill to pass 12 pixels", short_fill_seen, 30)
            self.assertTrue(short_fills, "no short fill was seen")
            for colours in short_fills:
                r, g, b = (sum(p[i] for p in colours) / len(colours) for i in range(3))
                self.assertGreater(r, 1.8 * g, f"a {len(colours)}-pixel fill is not red: "
                                   f"{(round(r), round(g), round(b))}")
                self.assertGreater(r, 2.5 * b, f"a {len(colours)}-pixel fill is not red")

            # The frame's side edges next to the inside: no column darker than both of its
            # neighbours. The figure (sparse points here) shows through the panel; the
            # median over rows and over several pictures leaves it out.
            images = [session.screenshot() for _ in range(5)]

            def column(x):
                values = sorted(sum(image.pixel(left + x, top + y)) for image in images
                                for y in range(16, 48))
                return values[len(values) // 2]
            for x in list(range(9, 16)) + list(range(320 - 20, 320 - 8)):
                here, before, after = column(x), column(x - 1), column(x + 1)
                self.assertFalse(here < before - 3 and here < after - 3,
                                 f"a dark seam at x = {x} of the panel: {before} {here} {after}")
            self.assertEqual(run.close(window).status, 0)

    def test_TheWindowIsCentredOnThePrimaryMonitor(self):
        """Two monitors side by side: the window starts at the origin, on the left one, and
        is centred, frame and all, on whichever is the primary output."""
        left = harness.Geometry(0, 0, 1280, 1024)
        right = harness.Geometry(1280, 0, 1024, 768)
        monitors = [left, right]
        for primary in (1, 0):
            with self.subTest(primary=monitors[primary]), \
                    harness.Session(monitors=monitors, primary=primary) as session:
                run = session.start()
                screen = monitors[primary]
                frames = []

                def centred(window):
                    frames.append(session.frame_geometry(window))
                    return (abs(frames[-1].centre[0] - screen.centre[0]) <= 1
                            and abs(frames[-1].centre[1] - screen.centre[1]) <= 1)
                try:
                    window = run.main_window(accept=centred)
                except harness.Timeout:
                    self.fail(f"the window's frame at {frames[-1:]} is not centred on the "
                              f"primary monitor at {screen}")
                client = session.client_geometry(window)
                self.assertEqual((client.width, client.height), (880, 600))
                run.wait_for_frames(window)
                self.assertEqual(run.close(window).status, 0)


if __name__ == "__main__":
    harness.main()
