"""The listening mode: with no music of its own, the player records the default sink's monitor
and the figure dances to what another program plays there (a kick track played by paplay), and
stands still while nothing plays. L switches the mode and the INI keeps it; --listen starts in it
for that run alone; the sound server going away and coming back while listening ends nothing and
listening resumes."""

import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_firstrun import CLIENT_WIDTH, CLIENT_HEIGHT, SHOT_INTERVAL, STILL_SCENE  # noqa: E402
from test_firstrun import FigureBox, changed_pixels, lit_pixels  # noqa: E402
from test_foundation import DEFAULT_INI  # noqa: E402

STREAM = "Listening"  # the media name of the player's record stream
KICKS = "kicks.wav"
# Pixels that differ clearly between two shots of a figure that turns.
MOVED = 300
LISTEN_ON = "[Desktop]\nListen=1\n"
INI_KEYS = [(section, key) for section, key, _ in DEFAULT_INI]


def kick_track(seconds):
    return harness.make_fixture(KICKS, "--beat", "120", "--seconds", str(seconds))


class Listen(FigureBox, unittest.TestCase):
    def start(self, session, args=()):
        run = session.start(args=args)
        window = run.main_window()
        run.wait_for_frames(window)
        box = self.figure_box(session, window)
        harness.wait_until("the figure to be drawn",
                           lambda: lit_pixels(session.screenshot(), box) > 200, 30)
        return run, window, box

    def moved(self, session, box):
        """Pixels of the figure that changed between two shots SHOT_INTERVAL apart."""
        before = session.screenshot()
        time.sleep(SHOT_INTERVAL)
        return changed_pixels(before, session.screenshot(), box)

    def assertTurns(self, session, box, pairs=3):
        """The figure moves in every one of several pairs of shots."""
        for pair in range(pairs):
            moved = self.moved(session, box)
            self.assertGreater(moved, MOVED, f"the figure stood still (pair {pair + 1})")

    def wait_until_still(self, session, box, timeout=30):
        """The figure comes to rest: two shots alike. It unwinds from its last spin by a degree
        a frame, and its own change of shape (150 frames in every 449, music or not) moves it
        too, so rest is awaited rather than expected of any one pair of shots."""
        harness.wait_until("the figure to stand still",
                           lambda: self.moved(session, box) == 0, timeout)

    def wait_for_stream(self, session, present, timeout=30):
        what = "the player's record stream" + ("" if present else " to go away")
        harness.wait_until(what, lambda: bool(session.record_streams(STREAM)) == present, timeout)

    def assertNoStreamFor(self, session, seconds):
        """The player has no record stream at any look over the seconds."""
        deadline = time.monotonic() + seconds * harness.TIMEOUT_SCALE
        while time.monotonic() < deadline:
            self.assertEqual(session.record_streams(STREAM), [])
            time.sleep(0.1)

    def assertKicksMoveTheFigure(self, session, box, seconds=10):
        """A kick track played by another program makes the figure turn while it plays; it
        comes to rest once the track has ended."""
        player = session.play(session.write_file(KICKS, kick_track(seconds)))
        session.wait_for_sound()
        self.assertTurns(session, box)
        self.assertTrue(player.wait_exited((seconds + 20) * harness.TIMEOUT_SCALE),
                        "paplay did not end")
        self.wait_until_still(session, box)

    def assertListenSaved(self, result, value, last=True):
        """Every key of the player, and Listen of Desktop with the value; last: written after
        all the others (a file that did not have it yet)."""
        self.assertEqual(result.status, 0, result.stderr)
        entries = harness.parse_ini(result.ini)
        self.assertEqual(sorted((s, k) for s, k, _ in entries),
                         sorted(INI_KEYS + [("Desktop", "Listen")]), result.ini)
        self.assertIn(("Desktop", "Listen", value), entries)
        if last:
            self.assertEqual(entries[-1], ("Desktop", "Listen", value))

    def test_AKickTrackPlayedByAnotherProgramTurnsTheFigureAndSilenceLeavesItStill(self):
        with harness.Session(ini=STILL_SCENE + LISTEN_ON) as session:
            run, window, box = self.start(session)
            self.wait_for_stream(session, True)
            self.assertEqual(session.record_streams(STREAM), [f"{harness.SINK}.monitor"])
            # In silence the figure rests (between its own changes of shape).
            self.wait_until_still(session, box)
            self.assertKicksMoveTheFigure(session, box)
            result = run.close(window)
            self.assertListenSaved(result, "1", last=False)
            self.assertEqual(result.stderr, "")

    def test_LSwitchesTheModeAndTheIniKeepsIt(self):
        with harness.Session(ini=STILL_SCENE) as session:
            # Off, and never used: kicks played elsewhere leave the figure alone and the INI
            # gets the eleven keys alone.
            run, window, box = self.start(session)
            player = session.play(session.write_file(KICKS, kick_track(6)))
            session.wait_for_sound()
            self.wait_until_still(session, box)
            self.assertEqual(session.record_streams(STREAM), [])
            player.wait_exited(30 * harness.TIMEOUT_SCALE)
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertEqual(sorted((s, k) for s, k, _ in harness.parse_ini(result.ini)),
                             sorted(INI_KEYS))

            run, window, box = self.start(session)
            for present in (True, False, True):
                session.key(window, "l")
                self.wait_for_stream(session, present)
            self.assertKicksMoveTheFigure(session, box)
            self.assertListenSaved(run.close(window), "1")

            # The next run starts listening; L turns it off, and off is saved too.
            run, window, box = self.start(session)
            self.wait_for_stream(session, True)
            session.key(window, "shift+l")
            self.wait_for_stream(session, False)
            self.assertListenSaved(run.close(window), "0")

    def test_TheListenOptionStartsInTheModeForThatRunAloneAndLeavesTheIniAsItWas(self):
        for saved in ("", "[Desktop]\nListen=0\n"):
            with self.subTest(saved=saved), harness.Session(ini=STILL_SCENE + saved) as session:
                # The INI as a plain run writes it.
                run, window, _ = self.start(session)
                before = run.close(window).ini
                run, window, box = self.start(session, args=["--listen"])
                self.wait_for_stream(session, True)
                self.assertKicksMoveTheFigure(session, box, seconds=6)
                result = run.close(window)
                self.assertEqual(result.status, 0, result.stderr)
                self.assertEqual(result.ini, before)
                # The next plain start does not listen: no record stream at any look over
                # its first seconds, and the INI stays as it was.
                run, window, _ = self.start(session)
                self.assertNoStreamFor(session, 3.0)
                self.assertEqual(run.close(window).ini, before)
                # Nor does it listen later: the same start again, and L turns the mode on (a
                # start in the mode, its stream late or not, would have L turn it off).
                run, window, _ = self.start(session)
                session.key(window, "l")
                self.wait_for_stream(session, True)
                self.assertListenSaved(run.close(window), "1", last=False)

    def test_TheSoundServerGoingAwayAndComingBackWhileListeningEndsNothing(self):
        with harness.Session(ini=STILL_SCENE + LISTEN_ON) as session:
            run, window, box = self.start(session)
            self.wait_for_stream(session, True)
            session.kill_sound_server()
            harness.wait_for_drawing(session, run, window, CLIENT_WIDTH, CLIENT_HEIGHT)
            session.key(window, "t")  # the keys still act: the clock goes off
            session.start_sound_server()
            self.wait_for_stream(session, True)
            self.assertKicksMoveTheFigure(session, box, seconds=6)
            result = run.close(window)
            self.assertListenSaved(result, "1", last=False)
            self.assertIn(("Common", "Show Time", "0"), harness.parse_ini(result.ini))


if __name__ == "__main__":
    harness.main()
