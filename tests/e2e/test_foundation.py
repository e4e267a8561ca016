"""The program's life from start to exit in a real window: the window, its caption, closing it,
the INI file written at every exit and read back at the next start, a missing sound server and
a termination signal."""

import os
import signal
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

CLIENT_WIDTH = 880
CLIENT_HEIGHT = 600
FPS_TITLE = r"Veltra - FPS = (\d+)"

# The eleven keys in the order they are written, with the values of a first run.
DEFAULT_INI = [
    ("Music", "File", ""),
    ("Music", "Auto Play", "1"),
    ("Music", "Enable Sound", "1"),
    ("Music", "Volume Music", "100"),
    ("Common", "Show Stars", "1"),
    ("Common", "Show Time", "1"),
    ("Common", "Show FPS", "1"),
    ("Common", "Auto Hide", "1"),
    ("Shape", "Mode", "1"),
    ("Shape", "Random Color", "1"),
    ("Shape", "Trace", "10"),
]

# Every key away from its default (no music file, so no load error box).
CHANGED_INI = [
    ("Music", "File", ""),
    ("Music", "Auto Play", "0"),
    ("Music", "Enable Sound", "0"),
    ("Music", "Volume Music", "37"),
    ("Common", "Show Stars", "0"),
    ("Common", "Show Time", "0"),
    ("Common", "Show FPS", "0"),
    ("Common", "Auto Hide", "0"),
    ("Shape", "Mode", "0"),
    ("Shape", "Random Color", "0"),
    ("Shape", "Trace", "3"),
]


def ini_text(entries):
    lines = []
    section = None
    for entry_section, key, value in entries:
        if entry_section != section:
            lines.append(f"[{entry_section}]")
            section = entry_section
        lines.append(f"{key}={value}")
    return "\n".join(lines) + "\n"


class Foundation(unittest.TestCase):
    def assertIniEntries(self, text, expected):
        self.assertIsNotNone(text, "no INI file was written")
        self.assertEqual(harness.parse_ini(text), expected, f"INI file:\n{text}")

    def assertCentredOnScreen(self, client, frame):
        """The window is centred when its frame is (as on the desktop it was first made for) or
        when its client area is; an odd size leaves half a pixel over."""
        screen = harness.Geometry(0, 0, harness.SCREEN_WIDTH, harness.SCREEN_HEIGHT)

        def off_centre(rect):
            return max(abs(a - b) for a, b in zip(rect.centre, screen.centre))
        self.assertLessEqual(min(off_centre(client), off_centre(frame)), 1,
                             f"neither the client area {client} nor the frame {frame} is centred "
                             f"on the {screen.width}x{screen.height} screen")

    def test_WindowHasAnExactClientAreaCentredOnTheScreen(self):
        with harness.Session() as session:
            run = session.start()
            window = run.main_window()
            client = session.client_geometry(window)
            self.assertEqual((client.width, client.height), (CLIENT_WIDTH, CLIENT_HEIGHT))
            self.assertCentredOnScreen(client, session.frame_geometry(window))
            self.assertTrue(session.title(window).startswith("Veltra"))

    def test_CaptionShowsTheFrameRateOnceRunning(self):
        with harness.Session() as session:
            run = session.start()
            window = run.main_window()
            # The first frame shows a rate over the time since boot, which rounds to 0; the
            # real rate follows a second later.
            found = run.wait_for_title(window, FPS_TITLE, accept=lambda m: int(m.group(1)) > 0)
            self.assertGreater(int(found.group(1)), 0)

    def test_WindowShowsTheSceneAndTheNavigationPanel(self):
        with harness.Session() as session:
            run = session.start()
            window = run.main_window()
            run.wait_for_title(window, FPS_TITLE, accept=lambda m: int(m.group(1)) > 0)
            # The pointer over the panel keeps it from sliding away.
            session.move_mouse(window, CLIENT_WIDTH // 2, CLIENT_HEIGHT - 32)
            client = session.client_geometry(window)
            image = session.screenshot(os.path.join(session.root, "scene.png"))

            def lit(pixel):
                return max(pixel) > 40
            scene = harness.Geometry(client.x, client.y, CLIENT_WIDTH, CLIENT_HEIGHT - 64)
            panel = harness.Geometry(client.x + (CLIENT_WIDTH - 320) // 2,
                                     client.y + CLIENT_HEIGHT - 64, 320, 64)
            self.assertGreater(image.count_pixels(scene, lit), 500, "the scene is dark")
            self.assertGreater(image.count_pixels(panel, lit), 320 * 64 // 3,
                               "the navigation panel is not drawn at the bottom centre")

    def test_ClosingTheWindowEndsTheProgramAndWritesTheDefaults(self):
        with harness.Session() as session:
            self.assertIsNone(session.ini_text(), "the folder must start without an INI file")
            run = session.start()
            window = run.main_window()
            run.wait_for_title(window, FPS_TITLE)
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertIniEntries(result.ini, DEFAULT_INI)

    def test_SecondRunWritesTheFileItReadUnchanged(self):
        with harness.Session() as session:
            first = session.start()
            first_result = first.close(first.main_window())
            self.assertEqual(first_result.status, 0, first_result.stderr)
            second = session.start()
            second_result = second.close(second.main_window())
            self.assertEqual(second_result.status, 0, second_result.stderr)
            self.assertEqual(second_result.ini, first_result.ini)

    def test_ChangedValuesAreReadAndWrittenBack(self):
        with harness.Session(ini=ini_text(CHANGED_INI)) as session:
            run = session.start()
            result = run.close(run.main_window())
            self.assertEqual(result.status, 0, result.stderr)
            self.assertIniEntries(result.ini, CHANGED_INI)

    def test_NoSoundServerShowsCantInitializeDeviceAndStillWritesTheIni(self):
        with harness.Session(audio=False) as session:
            run = session.start()
            run.wait_for_stderr("Can't initialize device")
            run.dismiss(run.dialog())
            result = run.wait_exit()
            self.assertEqual(result.status, 1, "a failed start-up ends with status 1")
            # The box has an empty caption, so its echo is the text alone.
            self.assertRegex(result.stderr, r"(?m)^veltra: (: )?Can't initialize device$")
            self.assertEqual(result.stderr.count("Can't initialize device"), 1, result.stderr)
            self.assertIniEntries(result.ini, DEFAULT_INI)

    def test_TerminationSignalRunsTheNormalShutdown(self):
        with harness.Session(ini=ini_text(CHANGED_INI)) as session:
            run = session.start()
            window = run.main_window()
            run.wait_for_title(window, FPS_TITLE)
            run.send_signal(signal.SIGTERM)
            result = run.wait_exit()
            self.assertEqual(result.status, 0, result.stderr)
            self.assertIniEntries(result.ini, CHANGED_INI)


if __name__ == "__main__":
    harness.main()
