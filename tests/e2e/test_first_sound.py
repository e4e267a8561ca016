"""The first sound comes at once on every way of starting: a file named on the command line
starts before the window, as the remembered file does, and is heard soon after the program
is started (the sink running, its monitor recorded all along). How soon is the benchmark's
figure (the goal is 60 ms); the bound here is wide, for a loaded machine, and only tells a
start that plays at once from one that waits for the window."""

import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

MUSIC = "tone.wav"
ALLOWANCE = 0.3 * harness.TIMEOUT_SCALE
SOUNDING = 300  # the null sink gives exact zeros otherwise

# (what, the INI, the arguments), the music's path filled in.
STARTS = [
    ("a file named on the command line", "[Music]\nAuto Play=1\nEnable Sound=1\n", ("{music}",)),
    ("the remembered file", harness.music_ini("{music}"), ()),
]


class FirstSound(unittest.TestCase):
    def test_TheMusicIsHeardSoonAfterTheStart(self):
        for what, ini, args in STARTS:
            with self.subTest(what), harness.Session(files={MUSIC: harness.sine_wav(5)}) as session:
                music = os.path.join(session.folder, MUSIC)
                session.write_file(os.path.basename(session.ini_path), ini.format(music=music))
                recorder = session.start_timed_recording()
                recorder.wait_for(2.5)  # the sink runs, and its monitor flows
                started = time.monotonic()
                run = session.start(args=[arg.format(music=music) for arg in args])
                recorder.wait_for(1.0)
                start = recorder.frame_at(started)
                samples = recorder.left(start)
                found = next((i for i, s in enumerate(samples) if abs(s) > SOUNDING), None)
                self.assertIsNotNone(found, f"{what}: no sound came")
                delay = recorder.time_of(start + found) - started
                self.assertLess(delay, ALLOWANCE,
                                f"{what}: heard {1000 * delay:.0f} ms after the start")
                recorder.finish()
                result = run.close(run.main_window())
                self.assertEqual(result.status, 0, result.stderr)


if __name__ == "__main__":
    harness.main()
