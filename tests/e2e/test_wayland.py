"""The player on a Wayland desktop: weston runs in a window of the X display (its X11 backend
gives it a seat, so keys and clicks on that window reach the player). With both DISPLAY and
WAYLAND_DISPLAY set, SDL opens the window through X11 and the dialogs follow it there; with
SDL_VIDEODRIVER=wayland the player runs natively on weston, fullscreen and back included."""

import os
import re
import signal
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_audio import MUSIC  # noqa: E402

NO_TITLE_BAR = "veltra: the window has no title bar"
TITLE_BAR_HEIGHT = 24  # libdecor's cairo plugin


def lit_share(picture, box, predicate):
    """The share of the box's pixels that satisfy predicate((r, g, b))."""
    return picture.count_pixels(box, predicate) / (box.width * box.height)


def bluish(p):
    return p[2] > 60 and p[2] > p[0] + 40


def dialog_grey(p):
    # GTK's light theme: the dialog's face and its fields.
    return min(p) > 225


class BothDisplays(unittest.TestCase):
    def test_TheSettingsDialogOpensOnTheWindowsProtocolAndStandsOverTheWindow(self):
        with harness.Session() as session:
            weston = session.start_weston()
            run = session.start(env=weston.env)
            window = run.main_window()  # an X window: SDL chose X11
            run.wait_for_frames(window)

            session.key(window, "F9")
            dialog = run.dialog()  # an X window of the player's too: GTK on X11 as well
            out = harness._tool(["xprop", "-id", str(dialog), "WM_TRANSIENT_FOR"], session.env)
            found = re.search(r"window id # (0x[0-9a-f]+)", out)
            self.assertIsNotNone(found, f"the dialog has no parent: {out!r}")
            self.assertEqual(int(found.group(1), 16), window, "the dialog's parent")
            # The window manager placed it over the player's window, in its middle.
            player = session.client_geometry(window)
            box = session.frame_geometry(dialog)
            self.assertTrue(player.x <= box.x and box.x + box.width <= player.x + player.width
                            and player.y <= box.y
                            and box.y + box.height <= player.y + player.height,
                            f"the dialog {box} lies not over the window {player}")
            self.assertLess(abs(box.centre[0] - player.centre[0]), 20, f"{box} in {player}")
            self.assertLess(abs(box.centre[1] - player.centre[1]), 40, f"{box} in {player}")

            run.dismiss(dialog, "Escape")
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertEqual(result.stderr, "", "a message was shown")


class NativeWayland(unittest.TestCase):
    def start(self, session, weston, plugins=True):
        """The player on weston; without plugins, libdecor finds none to draw a title bar."""
        env = {**weston.env, "SDL_VIDEODRIVER": "wayland"}
        if not plugins:
            empty = os.path.join(session.root, "no-plugins")
            os.makedirs(empty, exist_ok=True)
            env["LIBDECOR_PLUGIN_DIR"] = empty
        return session.start(env=env)

    def wait_for_drawing(self, weston, box):
        """The frame loop runs: the window's picture changes (the clock's seconds at least)."""
        before = weston.picture().crop(box)
        harness.wait_until("the window's picture to change",
                           lambda: weston.picture().crop(box) != before, 10)

    def test_FullscreenTwiceTheHelpPanelAndTheSettingsDialogWorkWithoutATitleBar(self):
        with harness.Session() as session:
            weston = session.start_weston()
            run = self.start(session, weston, plugins=False)
            box = weston.wait_for_box(880, 600)
            self.wait_for_drawing(weston, box)
            run.wait_for_stderr(NO_TITLE_BAR)

            # F1: the help panel at the top left of the window.
            panel = harness.Geometry(box.x + 10, box.y + 10, 300, 380)
            before = lit_share(weston.picture(), panel, bluish)
            weston.key("F1")
            harness.wait_until("the help panel", lambda: lit_share(
                weston.picture(), panel, bluish) > before + 0.3, 10)

            # F4 destroys the window and makes it again, fullscreen; F4 again, back.
            for _ in range(2):
                weston.key("F4")
                full = weston.wait_for_box(weston.width, weston.height)
                self.assertEqual((full.x, full.y), (0, 0))
                weston.key("F4")
                box = weston.wait_for_box(880, 600)
                self.wait_for_drawing(weston, box)
            self.assertEqual(run.stderr().count(NO_TITLE_BAR), 1, "said once")

            # F9: the settings dialog, on weston too, for the player opened no X window.
            whole = harness.Geometry(0, 0, weston.width, weston.height)
            weston.key("F9")
            harness.wait_until("the settings dialog on weston", lambda: lit_share(
                weston.picture(), whole, dialog_grey) > 0.1, 20)
            self.assertEqual(run.windows(), [], "a window of the player on X11")
            weston.key("Escape")
            harness.wait_until("the dialog to close", lambda: lit_share(
                weston.picture(), whole, dialog_grey) < 0.01, 20)
            self.wait_for_drawing(weston, box)

            # Without a title bar the window cannot be closed with the mouse; a close
            # request from the session ends the player as the close button does.
            run.send_signal(signal.SIGTERM)
            result = run.wait_exit()
            self.assertEqual(result.status, 0, result.stderr)
            self.assertIn("[Shape]", result.ini or "", "the settings were not written")

    def test_WithATitleBarFullscreenTwiceLeavesTheWindowAndItsCloseButtonEndsThePlayer(self):
        with harness.Session() as session:
            weston = session.start_weston()
            run = self.start(session, weston)
            box = weston.wait_for_box(880, 600 + TITLE_BAR_HEIGHT)
            content = harness.Geometry(box.x, box.y + TITLE_BAR_HEIGHT, 880, 600)
            self.wait_for_drawing(weston, content)
            for _ in range(2):
                weston.key("F4")
                weston.wait_for_box(weston.width, weston.height)
                weston.key("F4")
                box = weston.wait_for_box(880, 600 + TITLE_BAR_HEIGHT)
            content = harness.Geometry(box.x, box.y + TITLE_BAR_HEIGHT, 880, 600)
            self.wait_for_drawing(weston, content)
            self.assertNotIn(NO_TITLE_BAR, run.stderr())

            # The close button at the title bar's right end.
            weston.click(box.x + box.width - 16, box.y + TITLE_BAR_HEIGHT // 2)
            result = run.wait_exit()
            self.assertEqual(result.status, 0, result.stderr)
            self.assertIn("[Shape]", result.ini or "", "the settings were not written")

    def test_OnAnOutputOfScaleTwoTheWindowIsTwiceAsLargeAndTheMouseHitsWhereItIsDrawn(self):
        with harness.Session(screen=(2400, 1800), files={MUSIC: harness.sine_wav(60)}) as session:
            session.write_file(os.path.basename(session.ini_path), "[Common]\nAuto Hide=0\n"
                               + harness.music_ini(os.path.join(session.folder, MUSIC)))
            weston = session.start_weston(width=1000, height=800, scale=2)
            run = self.start(session, weston)
            title = 2 * TITLE_BAR_HEIGHT
            box = weston.wait_for_box(1760, 1200 + title)
            session.wait_for_sound()
            # The pause button of the panel at the bottom centre: (73, 32) in the panel at
            # scale 1, which stands at ((1760 - 640) / 2, 1200 - 128) at scale 2.
            weston.click(box.x + 560 + 2 * 73, box.y + title + 1072 + 2 * 32)
            harness.wait_until("silence after the pause button",
                               lambda: session.record(0.3).rms() < 0.005, 10)
            weston.click(box.x + 560 + 2 * 28, box.y + title + 1072 + 2 * 32)  # play
            session.wait_for_sound(threshold=0.1)
            weston.click(box.x + box.width - 2 * 16, box.y + title // 2)  # close
            result = run.wait_exit()
            self.assertEqual(result.status, 0, result.stderr)
            self.assertNotIn("Scale", result.ini, "the output's scale was written")


if __name__ == "__main__":
    harness.main()
