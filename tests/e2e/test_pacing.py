"""Where the display driver's swaps do not wait for the display (Xvfb, with Mesa's software
renderer), the frames are paced to the display's refresh as a vsynced display paces them (60 Hz
where it tells none): the caption's frame rate stays within 55 to 65. With --free-run the
frames come as fast as the driver takes them, for measurements."""

import os
import re
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

READINGS = 5


def frame_rates(session, run, window):
    """The frame rates the caption shows, once a second after the first."""
    run.wait_for_frames(window)
    rates = []
    for _ in range(READINGS):
        time.sleep(1.0)
        found = re.match(r"Veltra - FPS = (\d+)$", session.title(window))
        if found:
            rates.append(int(found.group(1)))
    return rates


class Pacing(unittest.TestCase):
    def test_FramesComeAtTheRefreshRateUnlessFreeRunning(self):
        for what, args, paced in (("paced", (), True), ("--free-run", ("--free-run",), False)):
            with self.subTest(what), harness.Session() as session:
                run = session.start(args=args)
                window = run.main_window()
                rates = frame_rates(session, run, window)
                self.assertEqual(len(rates), READINGS, "the caption did not show the rate")
                if paced:
                    self.assertTrue(all(55 <= rate <= 65 for rate in rates), rates)
                else:
                    self.assertGreater(max(rates), 65, rates)
                result = run.close(window)
                self.assertEqual(result.status, 0, result.stderr)


if __name__ == "__main__":
    harness.main()
