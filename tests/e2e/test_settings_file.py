"""The settings file on disk: written whole or not at all, however the exit write is cut short,
with nothing left beside it after a later start; a read-only file kept as it is, a link written
through to its target, a file too large to read said once and left alone."""

import os
import re
import stat
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_foundation import CHANGED_INI, ini_text  # noqa: E402
from test_keyboard import with_values  # noqa: E402

# Keys pressed during a run from CHANGED_INI (every key off), in each section of the file: auto
# play, the stars, the clock and the frame rate on, the figure in triangles.
RUN_KEYS = ["shift+a", "shift+b", "shift+t", "shift+f", "2"]
RUN_CHANGES = {"Auto_Play": "1", "Show_Stars": "1", "Show_Time": "1", "Show_FPS": "1",
               "Mode": "1"}
OVERSIZED = 16 * 1024 * 1024 + 10
RENAMES = "rename,renameat,renameat2"
# More renames than any exit write makes: the loop below ends long before.
MOST_RENAMES = 20
# How old a temporary file beside the INI must be for a start to take it for a killed write's.
STALE_SECONDS = 61


def temporary_files(session):
    """Our own temporary files beside the INI file (".veltra.ini.XXXXXX")."""
    name = re.escape(os.path.basename(session.ini_path))
    return [entry for entry in os.listdir(session.folder)
            if re.fullmatch(rf"\.{name}\.[A-Za-z0-9]{{6}}", entry)]


class SettingsFile(unittest.TestCase):
    def run_with_keys(self, session, before_close=None):
        """Starts the player, presses RUN_KEYS, calls before_close(run) and closes the window;
        returns the Result."""
        run = session.start()
        window = run.main_window()
        run.wait_for_frames(window)
        session.key(window, *RUN_KEYS)
        if before_close:
            before_close(run)
        return run.close(window)

    def kill_at_rename(self, session, number):
        """Attaches strace to the player, which gets SIGKILL at its number-th rename."""
        def attach(run):
            tracer = session._spawn(
                ["strace", "-o", "/dev/null", "-f", "-p", str(run.pid), "-e", f"trace={RENAMES}",
                 "-e", f"inject={RENAMES}:signal=KILL:when={number}"],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            self.addCleanup(tracer.popen.stdout.close)
            # strace says "Process N attached" once it has the player in hand.
            self.assertIn("attached", harness.read_line(tracer, timeout=20))
        return attach

    def test_AKillAtEveryRenameOfTheExitWriteLeavesTheOldFileOrTheNewOne(self):
        old = ini_text(CHANGED_INI)
        with harness.Session(ini=old) as session:
            new = self.run_with_keys(session).ini
            self.assertNotEqual(new, old)
        killed = 0
        for number in range(1, MOST_RENAMES + 1):
            with self.subTest(rename=number), harness.Session(ini=old) as session:
                result = self.run_with_keys(session, self.kill_at_rename(session, number))
                if result.status == 0:
                    self.assertEqual(result.ini, new)
                    break  # fewer renames than that: the write ran to its end
                killed += 1
                self.assertEqual(result.status, -9, result.stderr)
                self.assertIn(result.ini, (old, new), "a mixed settings file was left")
                # A start clears what a killed write left behind once it is a minute old (a
                # younger one may be another player's write in progress).
                left = temporary_files(session)
                for name in left:
                    path = os.path.join(session.folder, name)
                    os.utime(path, (os.path.getmtime(path) - STALE_SECONDS,) * 2)
                run = session.start()
                run.wait_for_frames(run.main_window())
                self.assertEqual(temporary_files(session), [])
                self.assertEqual(run.close(run.main_window()).status, 0)
        self.assertGreater(killed, 0, "the exit write made no rename")

    def test_ReadOnlyLinkedAndOversizedFilesAreKeptOrWrittenThrough(self):
        changed = with_values(CHANGED_INI, **RUN_CHANGES)

        def read_only(session):
            os.chmod(session.ini_path, 0o444)

        def linked(session):
            os.makedirs(os.path.join(session.root, "elsewhere"))
            target = os.path.join(session.root, "elsewhere", "mine.ini")
            os.rename(session.ini_path, target)
            os.symlink(target, session.ini_path)
            return target

        def oversized(session):
            with open(session.ini_path, "a") as f:
                f.write(";" * OVERSIZED)
        cases = [
            # (what, set up, the INI's entries afterwards or None when the file is kept byte for
            # byte, the mode it keeps, what standard error says)
            ("a read-only file", read_only, None, 0o444, ""),
            ("a link", linked, changed, 0o644, ""),
            ("a file over the size read", oversized, None, 0o644,
             "veltra: {ini}: larger than 16 MB, neither read nor written\n"),
        ]
        for what, set_up, entries, mode, stderr in cases:
            with self.subTest(what), harness.Session(ini=ini_text(CHANGED_INI)) as session:
                target = set_up(session) or session.ini_path
                with open(target, "rb") as f:
                    before = f.read()
                result = self.run_with_keys(session)
                self.assertEqual(result.status, 0, result.stderr)
                self.assertEqual(result.stderr, stderr.format(ini=session.ini_path))
                with open(target, "rb") as f:
                    after = f.read()
                if entries is None:
                    self.assertEqual(after, before)
                else:
                    self.assertEqual(harness.parse_ini(after.decode("latin-1")), entries)
                    self.assertTrue(os.path.islink(session.ini_path), "the link was replaced")
                self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), mode)
                self.assertEqual(temporary_files(session), [])


if __name__ == "__main__":
    harness.main()
