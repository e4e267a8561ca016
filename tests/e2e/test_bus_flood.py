"""A desktop client gone wrong floods the player with calls on the session bus: the picture goes
on at more than half its pace, the player answers a desktop that asks for its position at once,
and its memory stays where it was."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SEEKS_PER_SECOND = 10000
FLOOD_SECONDS = 3
# The frame rate the caption shows while the flood lasts (the middle one of its updates: one
# update may fall on a moment the machine gave to the flooding client), against the one before.
MIDDLE_SHARE = 0.5
# The slowest Get takes tens of milliseconds here; the bound is wide, for a loaded machine.
SLOWEST_ANSWER_MS = 500
MOST_GROWTH_KB = 5 * 1024


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"^VmRSS:\s+(\d+) kB", f.read(), re.M).group(1))


class BusFlood(unittest.TestCase):
    def helper(self, session, *args):
        """busflood.py with the arguments, once it has connected to the bus."""
        process = session._spawn(["/usr/bin/python3", os.path.join(HERE, "busflood.py"), *args],
                                 stdout=subprocess.PIPE)
        self.addCleanup(process.popen.stdout.close)
        self.assertEqual(harness.read_line(process), "ready")
        return process

    def frame_rates(self, run, window, seconds):
        """The frame rates the caption shows over the next seconds, one a caption update."""
        rates = []
        end = time.monotonic() + seconds
        last = None
        while time.monotonic() < end:
            found = re.fullmatch(r"Veltra - FPS = (\d+)", run.session.title(window))
            if found and found.group(0) != last:
                rates.append(int(found.group(1)))
                last = found.group(0)
            time.sleep(0.05)
        return rates

    def test_TenThousandSeeksASecondKeepTheFramesTheAnswersAndTheMemory(self):
        # A module: every seek in it plays the song through to the new place.
        music = "beat.xm"
        with harness.Session(files={music: harness.make_fixture(music, "--orders", "64")}) \
                as session:
            run, window = harness.start_playing(
                session, harness.music_ini(os.path.join(session.folder, music)))
            idle = sorted(self.frame_rates(run, window, 4))
            self.assertTrue(idle, "the caption showed no frame rate")
            idle_rate = idle[len(idle) // 2]
            before_kb = resident_kb(run.pid)

            probe = self.helper(session, "probe", str(FLOOD_SECONDS + 2))
            flood = self.helper(session, "flood", "Seek", str(SEEKS_PER_SECOND * FLOOD_SECONDS),
                                str(FLOOD_SECONDS))
            # The first caption after the flood began still counts frames from before it.
            during = self.frame_rates(run, window, FLOOD_SECONDS + 0.5)[1:]
            sent = harness.read_line(flood, timeout=60)
            asked = harness.read_line(probe, timeout=60)
            after_kb = resident_kb(run.pid)

            self.assertRegex(sent, rf"sent {SEEKS_PER_SECOND * FLOOD_SECONDS} in [\d.]+ s answered "
                                   rf"{SEEKS_PER_SECOND * FLOOD_SECONDS} refused 0 in ")
            self.assertTrue(during, "no caption update while the flood lasted")
            middle = sorted(during)[len(during) // 2]
            self.assertGreater(middle, idle_rate * MIDDLE_SHARE,
                               f"frame rates {during} during the flood, {idle_rate} before")
            slowest = float(asked.split()[-1])
            self.assertLess(slowest, SLOWEST_ANSWER_MS, f"the slowest Get took {slowest} ms")
            self.assertLess(after_kb - before_kb, MOST_GROWTH_KB,
                            f"resident memory went from {before_kb} kB to {after_kb} kB")
            print(f"\nidle {idle_rate} fps, during the flood {during} fps; {sent}; {asked}; resident "
                  f"{before_kb} -> {after_kb} kB", file=sys.stderr)
            self.assertEqual(run.close(window).status, 0)


if __name__ == "__main__":
    harness.main()
