"""The play queue outlives the run: closed during its second track, the player started again
without names comes back to that track of the same queue, whether the queue came from names,
an .m3u8 or a .pls playlist; a saved track that is gone is skipped with a line on standard error;
names replace the saved queue; a start that fails before its window leaves the saved queue as
it was. Which track plays is told by its tone."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_queue import heard_tone, tones_wav, wait_for_tone  # noqa: E402

TONES = {"one.wav": 500, "two.wav": 700, "three.wav": 900}
QUEUE_FILE = "veltra-queue.m3u8"  # beside the INI of the session's portable copy


class SavedQueue(unittest.TestCase):
    def session(self):
        files = {name: tones_wav([(tone, 60)]) for name, tone in TONES.items()}
        files["other.wav"] = tones_wav([(1100, 60)])
        session = harness.Session(files=files)
        session.__enter__()
        self.addCleanup(session.__exit__, None, None, None)
        os.makedirs(os.path.join(session.folder, "music"))
        for name in TONES:
            os.rename(os.path.join(session.folder, name),
                      os.path.join(session.folder, "music", name))
        return session

    def start(self, session, *names):
        run = session.start(args=names)
        window = run.main_window()
        run.wait_for_frames(window)
        return run, window

    def close_on_the_second(self, session, names):
        """Starts with the names, goes on to the second track and closes the window there."""
        run, window = self.start(session, *names)
        wait_for_tone(session, 500)
        session.key(window, "Next")
        wait_for_tone(session, 700)
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)
        return result

    def assertComesBackOnTheSecond(self, session):
        run, window = self.start(session)
        wait_for_tone(session, 700)
        session.key(window, "Next")  # the queue came back too, not the track alone
        wait_for_tone(session, 900)
        session.key(window, "Prior")  # within 3 s of its start: the track before
        wait_for_tone(session, 700)
        return run, window

    def test_AQueueOfThreeClosedOnTheSecondComesBackThereWithoutNames(self):
        session = self.session()
        music = os.path.join(session.folder, "music")
        result = self.close_on_the_second(session, [os.path.join(music, n) for n in TONES])
        self.assertEqual(result.stderr, "")
        with open(os.path.join(session.folder, QUEUE_FILE)) as f:
            saved = f.read()
        self.assertTrue(saved.startswith("#EXTM3U\n"), saved)
        run, window = self.assertComesBackOnTheSecond(session)
        self.assertEqual(run.close(window).stderr, "")

        # A saved track that is gone is skipped, with a line; the queue goes on without it.
        os.remove(os.path.join(music, "two.wav"))
        run, window = self.start(session)
        wait_for_tone(session, 900)
        run.wait_for_stderr(os.path.join(music, "two.wav") + ": no longer there, skipped")
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)

        # Names replace the saved queue, and the next start without names comes back to them.
        run, window = self.start(session, "other.wav")
        wait_for_tone(session, 1100)
        run.close(window)
        run, window = self.start(session)
        wait_for_tone(session, 1100)
        session.key(window, "Next")  # a queue of that one track: nothing after it
        self.assertEqual(heard_tone(session.record(1.0)), 1100)
        run.close(window)

    def test_AStartThatFailsBeforeTheWindowLeavesTheSavedQueueAsItWas(self):
        session = self.session()
        music = os.path.join(session.folder, "music")
        saved = "#EXTM3U\n#VELTRA-CURRENT:1\n" + "".join(
            os.path.join(music, name) + "\n" for name in TONES)
        queue = session.write_file(QUEUE_FILE, saved)
        for what, names in (("without names", ()), ("with names", ("other.wav",))):
            with self.subTest(what):
                run = session.start(args=names, env={"DISPLAY": None, "WAYLAND_DISPLAY": None})
                result = run.wait_exit(timeout=30)
                self.assertEqual(result.status, 1, result.stderr)
                with open(queue) as f:
                    self.assertEqual(f.read(), saved)
        # The next start that can open its window comes back to it.
        run, window = self.assertComesBackOnTheSecond(session)
        run.close(window)

    def test_AnM3u8AndAPlsGivenAsNamesComeBackTheSameWay(self):
        playlists = {
            "list.m3u8": "#EXTM3U\n#EXTINF:60,One\nmusic/one.wav\nhttp://radio.example/live\n"
                         "music/missing.wav\nmusic/two.wav\n{folder}/music/three.wav\n",
            "list.pls": "[playlist]\nNumberOfEntries=3\nFile3=music/three.wav\n"
                        "File1=music/one.wav\nFile2=./music/../music/two.wav\nVersion=2\n",
        }
        for name, text in playlists.items():
            with self.subTest(name):
                session = self.session()
                # Relative entries are the playlist's own folder's, not the working folder's.
                lists = os.path.join(session.root, "elsewhere")
                os.makedirs(lists)
                os.symlink(os.path.join(session.folder, "music"), os.path.join(lists, "music"))
                path = os.path.join(lists, name)
                with open(path, "w") as f:
                    f.write(text.format(folder=session.folder))
                result = self.close_on_the_second(session, [path])
                if name.endswith(".m3u8"):
                    self.assertIn("veltra: http://radio.example/live: not a file here (in "
                                  f"{path}), skipped\n", result.stderr)
                    self.assertIn(f"veltra: {lists}/music/missing.wav: not there (in {path}), "
                                  "skipped\n", result.stderr)
                else:
                    self.assertEqual(result.stderr, "")
                run, window = self.assertComesBackOnTheSecond(session)
                run.close(window)


if __name__ == "__main__":
    harness.main()
