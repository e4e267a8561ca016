"""The sound server killed and started again while the music plays: soon after the new server
answers, the music is heard on its sink again, from about where it was when the server went
away (each second of the music has a pitch of its own, so what is heard tells where it is)."""

import array
import math
import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

MUSIC = "steps.wav"
SECONDS = 30
BACK_WITHIN = 3.0  # seconds from the new server answering to the sound on its sink


def pitch_of(second):
    return 300 + 50 * second


def stepped_wav():
    """A tone at half scale whose pitch rises by 50 Hz each second, the phase running on."""
    frames = array.array("h")
    phase = 0.0
    for i in range(SECONDS * harness.RATE):
        phase += 2 * math.pi * pitch_of(i // harness.RATE) / harness.RATE
        value = int(round(16383 * math.sin(phase)))
        frames.extend((value, value))
    return harness.frames_wav(frames)


def second_heard(recording):
    """The second of the music the recording comes from, by its pitch (crossings of zero over
    the part that sounds); None when it holds no sound."""
    left = [s for s in recording.samples[0::2]]
    sounding = [i for i, s in enumerate(left) if abs(s) > 1000]
    if len(sounding) < harness.RATE // 10:
        return None
    piece = left[sounding[0]:sounding[-1]]
    crossings = sum(1 for a, b in zip(piece, piece[1:]) if (a < 0) != (b < 0))
    frequency = crossings * harness.RATE / (2 * len(piece))
    return round((frequency - pitch_of(0)) / 50)


class ServerRestart(unittest.TestCase):
    def test_TheMusicIsHeardAgainOnTheNewServerFromWhereItWas(self):
        with harness.Session(files={MUSIC: stepped_wav()}) as session:
            run, window = harness.start_playing(
                session, harness.music_ini(os.path.join(session.folder, MUSIC)))
            time.sleep(2.0)
            before = second_heard(session.record(0.2))
            self.assertIsNotNone(before, "it did not play before the server went away")

            session.kill_sound_server()
            time.sleep(1.0)
            session.start_sound_server()
            answered = time.monotonic()
            piece = session.wait_for_sound(timeout=BACK_WITHIN + 2, chunk=0.1)
            back = time.monotonic() - answered
            self.assertLess(back, BACK_WITHIN * harness.TIMEOUT_SCALE,
                            f"the sound came back {back:.1f} s after the server")
            after = second_heard(session.record(0.3))
            self.assertIsNotNone(after, f"no steady sound after it came back ({piece.rms():.3f})")
            # It goes on from where it was heard last: at most a second on, never back.
            self.assertIn(after - before, (0, 1),
                          f"heard second {before} before the server went away, {after} after")
            self.assertIn("Veltra", session.sink_inputs())
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)


if __name__ == "__main__":
    harness.main()
