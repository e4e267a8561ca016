"""A logout, Ctrl+C or a desktop's Quit ends the player at once, whatever it is busy with: a
chain of files that will not load (and the box that tells of them) from the command line, the
desktop's OpenUri, a drop or many queued calls is left where it is, and the settings are
written as on every way out."""

import os
import signal
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_foundation import DEFAULT_INI  # noqa: E402

PLAYER = "org.mpris.MediaPlayer2.Player"
# A close must end the player this soon, wherever it came.
CLOSE_SECONDS = 1.0
UNPLAYABLE_FILES = 4000


def unplayable_folder(session):
    """A folder of files that are named as music but hold none."""
    folder = os.path.join(session.folder, "not music")
    os.makedirs(folder)
    for i in range(UNPLAYABLE_FILES):
        with open(os.path.join(folder, f"{i:04}.xm"), "wb") as f:
            f.write(b"no music in here\n")
    return folder


def uri(path):
    return "file://" + path.replace("%", "%25").replace(" ", "%20")


def call(session, method, *args, interface=PLAYER):
    """One method call on the player over the session bus, as a desktop makes it."""
    harness.gdbus(session, f"{interface}.{method}", *args)


class Signals(unittest.TestCase):
    def assertEndsAtOnceWithTheIni(self, run, signum):
        """Sends the signal while a "Can't load file" box is up and checks the player ended
        within CLOSE_SECONDS, cleanly, with every key of the INI file written."""
        self.assertIn("Can't load file", run.stderr())
        sent = time.monotonic()
        run.send_signal(signum)
        ended = run.process.wait_exited(CLOSE_SECONDS * harness.TIMEOUT_SCALE)
        took = time.monotonic() - sent
        result = run.wait_exit(timeout=5)
        self.assertTrue(ended, f"still running {took:.1f} s after {signal.Signals(signum).name};"
                               f" stderr:\n{result.stderr[-2000:]}")
        self.assertEqual(result.status, 0, result.stderr[-2000:])
        self.assertIsNotNone(result.ini, "no INI file was written")
        self.assertEqual(harness.parse_ini(result.ini), DEFAULT_INI, result.ini)

    def start_drawing(self, session):
        run = session.start()
        window = run.main_window()
        run.wait_for_frames(window)
        return run, window

    def test_EachSignalEndsAChainOfUnloadableFilesFromTheCommandLine(self):
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(signum).name), harness.Session() as session:
                run = session.start(args=[unplayable_folder(session)])
                run.dialog()
                self.assertEndsAtOnceWithTheIni(run, signum)

    def test_ASignalEndsAChainOfUnloadableFilesFromTheDesktop(self):
        with harness.Session() as session:
            folder = unplayable_folder(session)
            run, window = self.start_drawing(session)
            call(session, "OpenUri", uri(folder))
            run.dialog()
            self.assertEndsAtOnceWithTheIni(run, signal.SIGTERM)

    def test_ASignalEndsAChainOfUnloadableFilesDropped(self):
        with harness.Session() as session:
            folder = unplayable_folder(session)
            run, window = self.start_drawing(session)
            harness.drop_uris(session, window, [uri(folder)])
            run.dialog()
            self.assertEndsAtOnceWithTheIni(run, signal.SIGTERM)

    def test_ASignalEndsTheCallsQueuedBehindAFailedLoadAndTheirQuit(self):
        """Twenty OpenUri calls of files that will not load, then Quit: the calls after the
        first wait behind its box, and one signal ends the player without serving them."""
        with harness.Session() as session:
            names = [session.write_file(f"bad{i}.xm", b"no music\n") for i in range(20)]
            run, window = self.start_drawing(session)
            call(session, "OpenUri", uri(names[0]))
            run.dialog()
            for name in names[1:]:
                call(session, "OpenUri", uri(name))
            call(session, "Quit", interface="org.mpris.MediaPlayer2")
            self.assertEndsAtOnceWithTheIni(run, signal.SIGTERM)
            self.assertEqual(run.stderr().count("Can't load file"), 1, run.stderr())


if __name__ == "__main__":
    harness.main()
