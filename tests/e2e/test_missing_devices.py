"""Started where there is no display or no sound output, the player says on its standard error
what is missing in words a user understands, besides the message box, and ends with its settings
written and exit status 1."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def dead_display():
    """A display name no X server on this machine answers to."""
    for number in range(4000, 5000):
        if not any(os.path.exists(path) for path in (f"/tmp/.X11-unix/X{number}",
                                                     f"/tmp/.X{number}-lock")):
            return f":{number}"
    raise AssertionError("no free display number between 4000 and 4999")


def own_lines(stderr):
    """The lines the program writes itself; the libraries' own chatter is left out."""
    return [line for line in stderr.splitlines() if line.startswith("veltra:")]


class MissingDevices(unittest.TestCase):
    def test_WithoutADisplayStandardErrorNamesTheDisplayThatIsMissing(self):
        dead = dead_display()
        cases = [
            ("DISPLAY not set", None,
             "veltra: there is no graphical display to open the window on: DISPLAY is not set "
             "(start the player from a desktop session)"),
            ("DISPLAY naming no server", dead,
             f"veltra: the graphical display {dead} could not be opened; is the display server "
             "running, and may this user connect to it? (no display server answered)"),
        ]
        for what, display, explanation in cases:
            with self.subTest(what), harness.Session() as session:
                run = session.start(env={"DISPLAY": display, "WAYLAND_DISPLAY": None})
                result = run.wait_exit(timeout=30)
                self.assertEqual(result.status, 1, result.stderr)
                self.assertEqual(own_lines(result.stderr),
                                 [explanation, "veltra: Error: Window creation error."])
                self.assertIsNotNone(result.ini, "the settings were not written")
                self.assertEqual(run.windows(), [])

    def test_WithoutASoundOutputStandardErrorSaysNoSoundServerOrCardAnswered(self):
        cases = [
            ("the default outputs", {},
             "veltra: no sound output could be opened: no sound server (PulseAudio or PipeWire) "
             "answered and no sound card could be used directly ("),
            ("an output chosen by name", {"SDL_AUDIODRIVER": "pulseaudio"},
             "veltra: the sound output SDL_AUDIODRIVER=pulseaudio could not be opened ("),
        ]
        for what, env, explanation in cases:
            with self.subTest(what), harness.Session(audio=False) as session:
                # No sound server runs in this session, and ALSA is given no devices, so that
                # a sound card of the machine running the test cannot answer either.
                alsa_config = session.write_file("no-sound-cards.conf", "")
                run = session.start(env={"ALSA_CONFIG_PATH": alsa_config, **env})
                run.dismiss(run.dialog())
                result = run.wait_exit(timeout=30)
                self.assertEqual(result.status, 1, result.stderr)
                lines = own_lines(result.stderr)
                self.assertEqual(len(lines), 2, result.stderr)
                self.assertTrue(lines[0].startswith(explanation), lines[0])
                self.assertTrue(lines[0].endswith(")"), lines[0])
                self.assertEqual(lines[1], "veltra: Can't initialize device")
                self.assertIsNotNone(result.ini, "the settings were not written")

    def test_MusicStartedBeforeTheWindowIsSilentBehindTheBoxSayingTheWindowFailed(self):
        # SDL's dummy video driver, asked for by name, opens no OpenGL window: the window
        # fails on a desktop whose display shows the box.
        with open(harness.DEMO, "rb") as demo:
            files = {"demo.xm": demo.read()}
        with harness.Session(files=files) as session:
            session.write_file(os.path.basename(session.ini_path),
                               harness.music_ini(os.path.join(session.folder, "demo.xm")))
            run = session.start(env={"SDL_VIDEODRIVER": "dummy"})
            box = run.dialog()
            heard = session.record(1.0)
            self.assertLess(heard.peak(), 0.001, "music sounds behind the window's failure box")
            run.dismiss(box)
            result = run.wait_exit(timeout=30)
            self.assertEqual(result.status, 1, result.stderr)
            self.assertIn("veltra: Error: Window creation error.", own_lines(result.stderr))


if __name__ == "__main__":
    harness.main()
