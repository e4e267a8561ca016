"""Keyboard commands as a user types them, seen in the settings the program writes at exit."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_foundation import DEFAULT_INI  # noqa: E402


def with_values(entries, **changes):
    """entries with the values of the named keys replaced (Auto_Play names "Auto Play")."""
    changes = {name.replace("_", " "): value for name, value in changes.items()}
    return [(section, key, changes.get(key, value)) for section, key, value in entries]


class Keyboard(unittest.TestCase):
    def test_TogglesAndVolumeKeysAreSavedAndShiftedLettersActTheSame(self):
        # Each run starts from the file the one before wrote.
        runs = [
            ("plain letters switch everything off; volume -3 on the pad, -1 on the main keys, "
             "+1 on the pad, +1 with Shift and the main plus; after M the volume keys do nothing",
             ["b", "f", "h", "r", "t", "a", "1", "KP_Subtract", "KP_Subtract", "KP_Subtract",
              "minus", "KP_Add", "shift+equal", "m", "KP_Subtract", "KP_Add"],
             with_values(DEFAULT_INI, Auto_Play="0", Enable_Sound="0", Volume_Music="98",
                         Show_Stars="0", Show_Time="0", Show_FPS="0", Auto_Hide="0", Mode="0",
                         Random_Color="0")),
            ("shifted letters switch everything back on, 2 chooses triangles",
             ["shift+b", "shift+f", "shift+h", "shift+r", "shift+t", "shift+a", "shift+m", "2"],
             with_values(DEFAULT_INI, Volume_Music="98")),
        ]
        with harness.Session() as session:
            for what, keys, expected in runs:
                with self.subTest(what):
                    run = session.start()
                    window = run.main_window()
                    run.wait_for_frames(window)
                    session.key(window, *keys)
                    result = run.close(window)
                    self.assertEqual(result.status, 0, result.stderr)
                    self.assertEqual(harness.parse_ini(result.ini or ""), expected,
                                     f"INI file:\n{result.ini}")

    def test_F1TogglesTheHelpPanelAndEscapeHidesIt(self):
        # No stars and a white figure: the only green on the left is the help panel's key names.
        ini = "[Common]\nShow Stars=0\n[Shape]\nRandom Color=0\n"
        steps = [("F1", True), ("F1", False), ("F1", True), ("Escape", False)]
        with harness.Session(ini=ini) as session:
            run = session.start()
            window = run.main_window()
            run.wait_for_frames(window)
            client = session.client_geometry(window)
            left_column = harness.Geometry(client.x + 10, client.y + 10, 260, 480)

            def green_pixels():
                return session.screenshot().count_pixels(
                    left_column, lambda p: p[1] > 180 and p[0] < 120 and p[2] < 120)
            self.assertEqual(green_pixels(), 0, "the help panel shows before F1")
            for number, (key, visible) in enumerate(steps, 1):
                session.key(window, key)
                harness.wait_until(
                    f"the help panel to be {'shown' if visible else 'hidden'} after step "
                    f"{number} ({key})",
                    lambda: (green_pixels() > 200) if visible else (green_pixels() == 0), 20)
            self.assertEqual(run.close(window).status, 0)

    def test_EscapeInAWindowDoesNotEndTheProgram(self):
        with harness.Session() as session:
            run = session.start()
            window = run.main_window()
            run.wait_for_frames(window)
            # B after the two presses of Escape proves that the program still took commands.
            session.key(window, "Escape", "Escape", "b")
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertEqual(harness.parse_ini(result.ini or ""),
                             with_values(DEFAULT_INI, Show_Stars="0"))


    def test_LetterKeysActUnderANonLatinLayout(self):
        # Under a Russian layout the keys marked B and A carry Cyrillic letters; they still
        # switch the stars and auto-play, as under a Latin layout. The keys are named by the
        # Cyrillic symbols they carry, so xdotool presses the B and A keys themselves.
        with harness.Session() as session:
            harness._tool(["setxkbmap", "-layout", "ru"], session.env)
            run = session.start()
            window = run.main_window()
            run.wait_for_frames(window)
            session.key(window, "Cyrillic_i", "Cyrillic_ef")
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertEqual(harness.parse_ini(result.ini or ""),
                             with_values(DEFAULT_INI, Show_Stars="0", Auto_Play="0"))

if __name__ == "__main__":
    harness.main()
