"""Where the settings live: an installed copy (its folder cannot be written by the user) keeps
each user's settings in ~/.config/veltra/veltra.ini, made private, reading an administrator's
INI beside the executable until the user has one, and its queue in ~/.local/state/veltra; its
first run with no INI anywhere plays the installed demo tune. A portable copy keeps its INI
beside itself and writes nothing under the config folder."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_nowplaying import TitleWatch  # noqa: E402
from test_queue import tones_wav  # noqa: E402



class SettingsPlace(unittest.TestCase):
    def setUp(self):
        # A folder every user may enter: the installed copy and the user's home live here.
        self.root = tempfile.mkdtemp(prefix="veltra-place.")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        os.chmod(self.root, 0o755)
        self.prefix = os.path.join(self.root, "prefix")
        build = os.path.dirname(harness.PROGRAM)
        # CMAKE_FLAGS left empty: the build folder keeps the configuration it has.
        subprocess.run(["make", "-C", harness.SOURCE, "--no-print-directory", "install",
                        f"PREFIX={self.prefix}", f"BUILD={build}", "CMAKE_FLAGS="], check=True,
                       stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=600 * harness.TIMEOUT_SCALE)
        self.installed = os.path.join(self.prefix, "bin", "veltra")
        # The test user: root runs the player as nobody; anyone else runs it as themselves
        # with the installed folder made read-only.
        self.user = harness.NOBODY if os.geteuid() == 0 else None
        if self.user is None:
            os.chmod(os.path.dirname(self.installed), 0o555)
            self.addCleanup(os.chmod, os.path.dirname(self.installed), 0o755)
        self.home = self.user_folder("home")
        self.runtime = self.user_folder("runtime")
        self.config = os.path.join(self.home, ".config", "veltra")

    def user_folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, mode=0o700)
        if self.user is not None:
            os.chown(path, self.user, self.user)
        return path

    def user_env(self, session):
        pulse = os.path.join(self.runtime, "pulse-client.conf")
        with open(pulse, "w") as f:
            f.write("autospawn = no\n")
        os.chmod(pulse, 0o644)
        return dict(harness.other_user_env(self.home, self.runtime), PULSE_CLIENTCONFIG=pulse)

    def run_installed(self, session, keys=(), args=(), watch_title=False):
        """Runs the installed copy as the test user; watch_title: waits for a track's title to
        show at the top left first (it shows once the track plays)."""
        run = session.start(env=self.user_env(session), executable=self.installed,
                            cwd=self.home, user=self.user, args=args)
        window = run.main_window()
        if watch_title:
            watch = TitleWatch(session, window)
            try:
                watch.wait_shown("the title of the track that plays", 20)
            finally:
                watch.close()
        run.wait_for_frames(window)
        if keys:
            session.key(window, *keys)
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)
        return result

    def user_ini_text(self):
        with open(os.path.join(self.config, "veltra.ini"), encoding="latin-1") as f:
            return f.read()

    def user_ini(self):
        return harness.parse_ini(self.user_ini_text())

    def test_AnInstalledCopyKeepsAChangedSettingAcrossTwoRunsInTheConfigFolder(self):
        with harness.Session(audio=False, bus=False) as session:
            self.run_installed(session, keys=("b",))  # the starfield off
            self.assertIn(("Common", "Show Stars", "0"), self.user_ini())
            folder = os.stat(self.config)
            self.assertEqual(stat.S_IMODE(folder.st_mode), 0o700)
            if self.user is not None:
                self.assertEqual(folder.st_uid, self.user)
            # The second run reads it back: had it started from the defaults, it would write
            # the starfield on again.
            self.run_installed(session)
            self.assertIn(("Common", "Show Stars", "0"), self.user_ini())
            self.assertFalse(os.path.exists(os.path.join(self.prefix, "bin", "veltra.ini")))

    def test_AnInstalledCopysFirstRunInANewHomePlaysTheDemoTune(self):
        demo = os.path.join(self.prefix, "share", "veltra", "veltra-demo.xm")
        with open(demo, "rb") as installed, open(harness.DEMO, "rb") as source:
            self.assertEqual(installed.read(), source.read())
        with harness.Session(audio=False, bus=False) as session:
            # Auto Play on, as make run does: the tune starts, and its title shows.
            self.run_installed(session, watch_title=True)
            entries = harness.parse_ini(self.user_ini_text())
            self.assertIn(("Music", "File", demo), entries)
            self.assertIn(("Music", "Auto Play", "1"), entries)
            # The next run has settings: the remembered file is the demo until another is chosen.
            self.run_installed(session, watch_title=True)

    def test_AnInstalledCopysQueueIsKeptInTheUsersStateFolder(self):
        tone = os.path.join(self.root, "tone.wav")
        with open(tone, "wb") as f:
            f.write(tones_wav([(700, 30)]))
        os.chmod(tone, 0o644)
        with harness.Session(audio=False, bus=False) as session:
            self.run_installed(session, args=(tone,))
            state = os.path.join(self.home, ".local", "state", "veltra")
            with open(os.path.join(state, "queue.m3u8")) as f:
                self.assertEqual(f.read(), f"#EXTM3U\n#VELTRA-CURRENT:0\n{tone}\n")
            self.assertEqual(stat.S_IMODE(os.stat(state).st_mode), 0o700)
            self.assertFalse(os.path.exists(os.path.join(self.prefix, "bin", "veltra-queue.m3u8")))

    def test_AnAdministratorsIniBesideTheExecutableGivesTheDefaults(self):
        beside = os.path.join(self.prefix, "bin", "veltra.ini")
        with open(beside, "w") as f:
            f.write("[Shape]\nTrace=3\n")
        os.chmod(beside, 0o644)
        with harness.Session(audio=False, bus=False) as session:
            self.run_installed(session)
            self.assertIn(("Shape", "Trace", "3"), self.user_ini())
            # An INI there, even the administrator's: no demo tune, as before.
            self.assertIn(("Music", "File", ""), self.user_ini())
            with open(beside) as f:
                self.assertEqual(f.read(), "[Shape]\nTrace=3\n", "the administrator's INI changed")

    def test_APortableCopyKeepsItsIniBesideItselfAndWritesNothingInTheConfigFolder(self):
        with harness.Session() as session:
            run = session.start()
            window = run.main_window()
            run.wait_for_frames(window)
            session.key(window, "b")
            result = run.close(window)
            self.assertIn(("Common", "Show Stars", "0"), harness.parse_ini(result.ini))
            config = session.env["XDG_CONFIG_HOME"]
            written = [os.path.join(folder, name) for folder, _, names in os.walk(config)
                       for name in names] if os.path.isdir(config) else []
            self.assertFalse(os.path.exists(os.path.join(config, "veltra")), written)


if __name__ == "__main__":
    harness.main()
