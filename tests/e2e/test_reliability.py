"""Faults the player survives and the settings it never loses: the INI file written on every way
out (closing, a failed start, SIGINT, SIGTERM, SIGHUP, the display going away), a settings file
that cannot be written, the sound server dying under the music and coming back, files that are
no music at all, and the playing file deleted or cut short."""

import os
import signal
import stat
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_audio import MUSIC  # noqa: E402
from test_foundation import CHANGED_INI, DEFAULT_INI, ini_text  # noqa: E402
from test_keyboard import with_values  # noqa: E402


CLIENT_WIDTH = 880
CLIENT_HEIGHT = 600
OPEN_TITLE = "Select a file to playing"

# Keys pressed during a run and what they leave in the INI file: stars off, clock off and the
# volume one point down.
RUN_KEYS = ["b", "t", "KP_Subtract"]
RUN_CHANGES = {"Show_Stars": "0", "Show_Time": "0", "Volume_Music": "99"}


def window_picture(session, window):
    """The window's pixels as they are on the screen now."""
    return session.screenshot().crop(session.client_geometry(window))


def settled_picture(session, window, what, unlike=None):
    """Waits until the window shows the same picture twice running (and, when given, one unlike
    `unlike`), and returns it: the dialog has drawn what the last input did."""
    last = [window_picture(session, window)]

    def probe():
        now = window_picture(session, window)
        steady = now == last[0] and now != unlike
        last[0] = now
        return now if steady else None
    return harness.wait_until(what, probe, 30)


def close_window(run, window):
    return run.close(window)


def signal_exit(signum):
    def end(run, window):
        run.send_signal(signum)
        return run.wait_exit()
    return end


class Reliability(unittest.TestCase):
    def assertIniEntries(self, text, expected):
        self.assertIsNotNone(text, "no INI file was written")
        self.assertEqual(harness.parse_ini(text), expected, f"INI file:\n{text}")

    def assertCleanExit(self, result, stderr=""):
        self.assertEqual(result.status, 0, result.stderr)
        if stderr is not None:
            self.assertEqual(result.stderr, stderr)

    def start_drawing(self, session):
        run = session.start()
        window = run.main_window()
        run.wait_for_frames(window)
        return run, window

    def start_playing(self, session, name=MUSIC):
        return harness.start_playing(session, harness.music_ini(os.path.join(session.folder, name)))

    def open_file(self, session, run, window, path):
        """Ctrl+O, then the path typed into the chooser's location box, as a person does."""
        session.key(window, "ctrl+o")
        chooser = run.dialog()
        self.assertEqual(session.title(chooser), OPEN_TITLE)
        # The chooser takes no typing before it has drawn its folder.
        shown = settled_picture(session, chooser, "the chooser to settle")
        session.key(chooser, "ctrl+l")
        shown = settled_picture(session, chooser, "the location box", unlike=shown)
        session.type_text(chooser, path)
        settled_picture(session, chooser, "the typed path", unlike=shown)
        session.key(chooser, "Return")
        harness.wait_until("the chooser to close", lambda: chooser not in run.windows(), 20)

    # --- nothing lost -----------------------------------------------------------------------

    def test_EveryWayOutWritesAllKeysWithTheValuesChangedDuringTheRun(self):
        ways_out = [
            ("closing the window", close_window),
            ("SIGINT", signal_exit(signal.SIGINT)),
            ("SIGTERM", signal_exit(signal.SIGTERM)),
            ("SIGHUP", signal_exit(signal.SIGHUP)),
        ]
        for what, end in ways_out:
            with self.subTest(what), harness.Session() as session:
                run, window = self.start_drawing(session)
                session.key(window, *RUN_KEYS)
                result = end(run, window)
                self.assertCleanExit(result)
                self.assertIniEntries(result.ini, with_values(DEFAULT_INI, **RUN_CHANGES))

    def test_AFailedStartWithoutASoundServerWritesBackEveryValueItRead(self):
        with harness.Session(audio=False, ini=ini_text(CHANGED_INI)) as session:
            run = session.start()
            run.wait_for_stderr("Can't initialize device")
            run.dismiss(run.dialog())
            result = run.wait_exit()
            self.assertEqual(result.status, 1, "a failed start-up ends with status 1")
            self.assertIniEntries(result.ini, CHANGED_INI)

    def test_ASignalWhileAMessageBoxIsOpenClosesItAndWritesTheIni(self):
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal.Signals(signum).name), \
                    harness.Session(audio=False, ini=ini_text(CHANGED_INI)) as session:
                run = session.start()
                run.dialog()
                run.send_signal(signum)
                result = run.wait_exit()
                # The box is the failed start-up's ("Can't initialize device").
                self.assertEqual(result.status, 1, "a failed start-up ends with status 1")
                self.assertIniEntries(result.ini, CHANGED_INI)

    def test_AnIniPathThatIsADirectoryIsLeftAloneAndTheProgramEndsCleanly(self):
        with harness.Session() as session:
            os.mkdir(session.ini_path)
            marker = os.path.join(session.ini_path, "kept")
            with open(marker, "w") as f:
                f.write("untouched\n")
            run, window = self.start_drawing(session)
            session.key(window, *RUN_KEYS)
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertTrue(os.path.isdir(session.ini_path))
            self.assertEqual(os.listdir(session.ini_path), ["kept"])
            with open(marker) as f:
                self.assertEqual(f.read(), "untouched\n")

    def test_AReadOnlyFolderKeepsTheOldIniAndTheProgramEndsCleanly(self):
        with harness.Session(ini=ini_text(CHANGED_INI)) as session:
            # Root writes into a read-only folder all the same, so root runs the player as
            # the user nobody, who owns the folder and its files as the user would.
            user, env = None, None
            if os.geteuid() == 0:
                user = harness.NOBODY
                home = os.path.join(session.root, "nobody")
                os.makedirs(home, mode=0o700)
                os.chmod(session.root, 0o711)
                for path in (home, session.folder, session.ini_path, session.executable):
                    os.chown(path, user, user)
                env = harness.other_user_env(home, home)
            os.chmod(session.ini_path, stat.S_IRUSR)
            os.chmod(session.folder, stat.S_IRUSR | stat.S_IXUSR)
            try:
                run = session.start(env=env, user=user)
                window = run.main_window()
                run.wait_for_frames(window)
                session.key(window, *RUN_KEYS)
                result = run.close(window)
            finally:
                os.chmod(session.folder, stat.S_IRWXU)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertEqual(result.ini, ini_text(CHANGED_INI))
            self.assertEqual(sorted(os.listdir(session.folder)),
                             sorted([os.path.basename(session.ini_path),
                                     os.path.basename(session.executable)]),
                             "something was left beside the INI file")

    # --- faults survived ----------------------------------------------------------------------

    def test_TheSoundServerDyingUnderTheMusicLeavesTheProgramRunningAndTheNextLoadPlays(self):
        files = {MUSIC: harness.sine_wav(60), "second.wav": harness.sine_wav(60, 660.0)}
        with harness.Session(files=files) as session:
            run, window = self.start_playing(session)
            session.kill_sound_server()
            harness.wait_for_drawing(session, run, window, CLIENT_WIDTH, CLIENT_HEIGHT)
            session.key(window, "b")  # the keys still act: the stars go off
            # A load while the server is away has nowhere to play; the next one is heard.
            second = os.path.join(session.folder, "second.wav")
            self.open_file(session, run, window, second)
            harness.wait_for_drawing(session, run, window, CLIENT_WIDTH, CLIENT_HEIGHT)

            session.start_sound_server()
            self.open_file(session, run, window, second)
            session.wait_for_sound()
            self.assertGreater(session.record(1.0).rms(), 0.1)
            harness.wait_for_drawing(session, run, window, CLIENT_WIDTH, CLIENT_HEIGHT)

            result = run.close(window)
            self.assertCleanExit(result, stderr=None)
            entries = harness.parse_ini(result.ini)
            self.assertIn(("Music", "File", second), entries)
            self.assertIn(("Common", "Show Stars", "0"), entries)

    def test_AConfiguredFileThatIsNoRegularFileIsRefusedWithoutAHang(self):
        def directory(session):
            path = os.path.join(session.folder, "music.xm")
            os.mkdir(path)
            return path

        def fifo(session):
            # Nobody ever writes into it: opening it to read would wait for ever.
            path = os.path.join(session.folder, "pipe.wav")
            os.mkfifo(path)
            return path
        cases = [
            ("a directory", directory, "a folder, not a file"),
            ("a FIFO", fifo, "not a regular file"),
            ("/dev/zero", lambda session: "/dev/zero", "not a regular file"),
        ]
        for what, make, reason in cases:
            with self.subTest(what), harness.Session() as session:
                path = make(session)
                session.write_file(os.path.basename(session.ini_path),
                                   f"[Music]\nFile={path}\n")
                run = session.start()
                run.wait_for_stderr("Can't load file")
                run.dismiss(run.dialog())
                window = run.main_window()
                harness.wait_for_drawing(session, run, window, CLIENT_WIDTH, CLIENT_HEIGHT)
                result = run.close(window)
                self.assertCleanExit(result,
                                     stderr=f"veltra: Error: Can't load file: {path}: {reason}\n")
                self.assertIn(("Music", "File", path), harness.parse_ini(result.ini))

    def test_ThePlayingFileDeletedOrCutShortLeavesTheProgramRunning(self):
        def delete(path):
            os.unlink(path)

        def truncate(path):
            # Well inside what has been read already, so the next read is past the end.
            os.truncate(path, 8192)

        def overwrite(path):
            with open(path, "r+b") as f:
                f.write(b"\xff" * os.path.getsize(path))
        cases = [
            ("tone.wav", delete),
            ("tone.wav", truncate),
            ("tone.wav", overwrite),
            ("tone.mp3", truncate),
            ("tone.ogg", truncate),
            ("beat.xm", delete),
        ]
        fixtures = {
            "tone.wav": lambda: harness.sine_wav(60),
            "tone.mp3": lambda: harness.make_fixture("tone.mp3", "--seconds", "60"),
            "tone.ogg": lambda: harness.make_fixture("tone.ogg", "--seconds", "60"),
            "beat.xm": lambda: harness.make_fixture("beat.xm", "--orders", "8"),
        }
        for name, fault in cases:
            with self.subTest(name=name, fault=fault.__name__), \
                    harness.Session(files={name: fixtures[name]()}) as session:
                run, window = self.start_playing(session, name)
                fault(os.path.join(session.folder, name))
                time.sleep(3)  # let the player read on past the cut
                harness.wait_for_drawing(session, run, window, CLIENT_WIDTH, CLIENT_HEIGHT)
                session.key(window, "b")
                result = run.close(window)
                self.assertCleanExit(result, stderr=None)
                self.assertIn(("Common", "Show Stars", "0"), harness.parse_ini(result.ini))

    def test_TheDisplayGoingAwayEndsTheProgramCleanlyAndKeepsTheRunsChanges(self):
        with harness.Session(files={MUSIC: harness.sine_wav(60)}) as session:
            run, window = self.start_playing(session)
            session.key(window, *RUN_KEYS)
            session.kill_display()
            result = run.wait_exit()
            self.assertEqual(result.status, 0, result.stderr)
            expected = with_values(DEFAULT_INI, **RUN_CHANGES)
            expected[0] = ("Music", "File", os.path.join(session.folder, MUSIC))
            self.assertIniEntries(result.ini, expected)


if __name__ == "__main__":
    harness.main()
