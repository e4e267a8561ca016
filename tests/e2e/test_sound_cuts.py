"""What the sound server hears when the music is cut: stopping, pausing and seeking fade the
sound out and in over a few milliseconds, so no sample steps further than the music's own
largest step (a click), and the position bar's seek lands where it was clicked."""

import array
import math
import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

MUSIC = "tones.wav"
LOW, HIGH = 440.0, 660.0
# The position bar of the panel at the bottom centre: x 428..557, y 575..584.
POSITION_BAR_LEFT, POSITION_BAR_WIDTH, POSITION_BAR_Y = 428, 130, 580


def two_tones(seconds, amplitude=0.5):
    """A 16-bit stereo WAV: LOW for the first half, HIGH for the second (the phase runs on),
    and the largest step between two samples of it."""
    frames = array.array("h")
    phase = 0.0
    total = int(seconds * harness.RATE)
    previous, largest = 0, 0
    for i in range(total):
        frequency = LOW if i < total // 2 else HIGH
        value = int(round(amplitude * 32767 * math.sin(phase)))
        phase += 2 * math.pi * frequency / harness.RATE
        frames.extend((value, value))
        if i > 0:
            largest = max(largest, abs(value - previous))
        previous = value
    return harness.frames_wav(frames), largest


def left(recording, start_seconds=0.0, end_seconds=None):
    first = int(start_seconds * harness.RATE)
    last = len(recording.samples) // 2 if end_seconds is None else int(end_seconds * harness.RATE)
    return recording.samples[2 * first:2 * last:2]


def largest_step(samples):
    return max((abs(b - a) for a, b in zip(samples, samples[1:])), default=0)


def frequency(samples):
    """Zero crossings from below, per second."""
    rising = sum(1 for a, b in zip(samples, samples[1:]) if a < 0 <= b)
    return rising * harness.RATE / max(1, len(samples))


def peak(samples):
    return max((abs(s) for s in samples), default=0) / 32768.0


class SoundCuts(unittest.TestCase):
    def start_playing(self, session):
        return harness.start_playing(session,
                                     harness.music_ini(os.path.join(session.folder, MUSIC)))

    def test_StopAndPauseFadeTheSoundOutWithoutAStep(self):
        music, own_step = two_tones(30)
        for name, key in (("stop", "s"), ("pause", "space")):
            with self.subTest(name), harness.Session(files={MUSIC: music}) as session:
                run, window = self.start_playing(session)
                recorder = session.start_recording()
                recorder.wait_for(0.6)
                session.key(window, key)
                recording = recorder.finish(2.5)
                sound = left(recording)
                self.assertGreater(peak(left(recording, 0.0, 0.3)), 0.4, "it played before")
                self.assertLess(peak(left(recording, 2.0)), 0.001, f"{name} silenced it")
                # One 16-bit step of rounding on top of the file's own.
                self.assertLessEqual(largest_step(sound), own_step + 2,
                                     f"the file's own largest step is {own_step}")
                result = run.close(window)
                self.assertEqual(result.status, 0, result.stderr)

    def test_ASeekOnThePositionBarCrossesOverWithoutAStep(self):
        music, own_step = two_tones(30)
        with harness.Session(files={MUSIC: music}) as session:
            run, window = self.start_playing(session)
            recorder = session.start_recording()
            recorder.wait_for(0.6)
            # Three quarters along the bar: well into the second tone.
            session.click(window, POSITION_BAR_LEFT + POSITION_BAR_WIDTH * 3 // 4, POSITION_BAR_Y)
            recording = recorder.finish(2.5)
            self.assertAlmostEqual(frequency(left(recording, 0.0, 0.3)), LOW, delta=15)
            self.assertAlmostEqual(frequency(left(recording, 2.0)), HIGH, delta=15,
                                   msg="the seek moved to the second tone")
            self.assertLessEqual(largest_step(left(recording)), own_step + 2,
                                 f"the file's own largest step is {own_step}")
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)


if __name__ == "__main__":
    harness.main()
