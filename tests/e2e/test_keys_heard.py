"""Keys are heard at once: with the sink running (its monitor recorded all along), the sound
falls silent soon after Space or S, and comes back soon after Space or P, since what the sound
server still holds is replaced rather than played out. How soon is the benchmark's figure (the
goal is 50 ms); the bound here is wide, for a loaded machine, and only tells a key that acts
on the sound from one that waits for something else."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

MUSIC = "tone.wav"
ALLOWANCE = 0.25 * harness.TIMEOUT_SCALE
SILENT = 33  # 0.001 of full scale
SOUNDING = 1638  # 0.05 of full scale: halfway up the fade-in of a tone at half scale
QUIET_FRAMES = int(0.1 * harness.RATE)

# (what, key, what is heard after it), in the order pressed.
STEPS = [
    ("Space pauses", "space", "silence"),
    ("Space plays on", "space", "sound"),
    ("S stops", "s", "silence"),
    ("P plays", "p", "sound"),
]


def first_silence(samples):
    """The first index from which QUIET_FRAMES samples stay silent; None when there is none."""
    loud = [i for i, s in enumerate(samples) if abs(s) >= SILENT]
    for before, after in zip([-1] + loud, loud + [len(samples)]):
        if after - before - 1 >= QUIET_FRAMES:
            return before + 1
    return None


def first_sound(samples):
    return next((i for i, s in enumerate(samples) if abs(s) > SOUNDING), None)


class KeysHeard(unittest.TestCase):
    def test_TheSoundFallsSilentAndComesBackSoonAfterTheKey(self):
        with harness.Session(files={MUSIC: harness.sine_wav(30)}) as session:
            run, window = harness.start_playing(
                session, harness.music_ini(os.path.join(session.folder, MUSIC)))
            recorder = session.start_timed_recording()
            recorder.wait_for(1.0)  # the sink runs, and its monitor flows
            for what, key, heard in STEPS:
                with self.subTest(what):
                    pressed = session.press_key(window, key)
                    recorder.wait_for(0.6)
                    start = recorder.frame_at(pressed)
                    samples = recorder.left(start)
                    found = first_silence(samples) if heard == "silence" else first_sound(samples)
                    self.assertIsNotNone(found, f"{what}: no {heard} came")
                    if heard == "silence":
                        self.assertGreater(max(abs(s) for s in samples[:found + 1]), SOUNDING,
                                           f"{what}: it was not playing before the key")
                    else:
                        self.assertLess(max(abs(s) for s in samples[:max(found - 1000, 1)]),
                                        SOUNDING, f"{what}: it was not silent before the key")
                    delay = recorder.time_of(start + found) - pressed
                    self.assertLess(delay, ALLOWANCE,
                                    f"{what}: {heard} came {1000 * delay:.0f} ms after the key")
            recorder.finish()
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)


if __name__ == "__main__":
    harness.main()
