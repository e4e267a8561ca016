"""A minimised window draws nothing and rests between window messages, yet the program keeps
following the music, the keyboard and the desktop: the end of a track is noticed, a key still
acts, a call on the session bus is served, and once shown again the window draws again."""

import os
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

MUSIC = "short.wav"
TRACK_SECONDS = 3
CLIENT_WIDTH = 880
CLIENT_HEIGHT = 600


def xprop_state(session, window):
    return subprocess.run(["xprop", "-id", str(window), "WM_STATE"], env=session.env,
                          capture_output=True, text=True, timeout=30).stdout


def send_key(session, window, key):
    """Sends the key to the window itself, without raising or focusing it: a minimised
    window keeps its state."""
    subprocess.run(["xdotool", "keydown", "--window", str(window), key, "sleep",
                    f"{harness.KEY_HOLD:.3f}", "keyup", "--window", str(window), key],
                   env=session.env, check=True, timeout=30)


def on_screen(client):
    return (client.x >= 0 and client.y >= 0 and client.x + client.width <= harness.SCREEN_WIDTH
            and client.y + client.height <= harness.SCREEN_HEIGHT)


class Minimised(unittest.TestCase):
    def test_AMinimisedWindowNoticesTheEndOfATrackAndStillActsOnAKey(self):
        with harness.Session(files={MUSIC: harness.sine_wav(TRACK_SECONDS)}) as session:
            run, window = harness.start_playing(
                session, harness.music_ini(os.path.join(session.folder, MUSIC)))

            subprocess.run(["xdotool", "windowminimize", "--sync", str(window)],
                           env=session.env, check=True, timeout=30)
            harness.wait_until("the window to be iconic",
                               lambda: "Iconic" in xprop_state(session, window), 30)

            # The track ends while the window is minimised...
            harness.wait_until("the end of the track",
                               lambda: session.record(0.25).peak() < 0.001, 30)
            # ... and P plays a stopped track again, which it does only when the loop has
            # seen it stop (a track still thought playing is left alone).
            send_key(session, window, "p")
            session.wait_for_sound(timeout=30)
            self.assertIn("Iconic", xprop_state(session, window), "the key raised the window")
            # Frames are still counted: the caption shows a rate above 0.
            run.wait_for_frames(window)

            # Shown again, the window draws again: nothing was drawn or swapped meanwhile.
            session.activate(window)
            harness.wait_until("the window to be shown",
                               lambda: "Normal" in xprop_state(session, window), 30)
            # The window manager puts it back in its place after marking it shown.
            harness.wait_until("the window to be back on the screen",
                               lambda: on_screen(session.client_geometry(window)), 30)
            harness.wait_for_drawing(session, run, window, CLIENT_WIDTH, CLIENT_HEIGHT)

            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)

    def test_AMinimisedWindowServesACallOnTheSessionBus(self):
        with harness.Session(files={MUSIC: harness.sine_wav(30)}) as session:
            run, window = harness.start_playing(
                session, harness.music_ini(os.path.join(session.folder, MUSIC)))
            subprocess.run(["xdotool", "windowminimize", "--sync", str(window)],
                           env=session.env, check=True, timeout=30)
            harness.wait_until("the window to be iconic",
                               lambda: "Iconic" in xprop_state(session, window), 30)
            # The loop rests until something comes: the call wakes it, and it pauses.
            subprocess.run(["playerctl", "--player=veltra", "pause"], env=session.env,
                           check=True, timeout=30)
            harness.wait_until("the pause to be heard",
                               lambda: session.record(0.25).peak() < 0.001, 10)
            self.assertIn("Iconic", xprop_state(session, window), "the call raised the window")
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)


if __name__ == "__main__":
    harness.main()
