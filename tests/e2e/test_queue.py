"""Opening music from anywhere and going on to the next track: names on the command line (files,
folders, file:// URIs), a second start handing its names to the running player over the session
bus, the desktop entry, a drop from a file manager, and the keys that move in the queue. Which
track plays, and where in it, is told by the tone the sound server hears: every test track is a
sine (or a row of five-second sines) of its own frequency."""

import array
import math
import os
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BUS_NAME = "org.mpris.MediaPlayer2.veltra"
REMEMBERED = 300  # the tone of the INI's File
FREQUENCIES = (300, 500, 700, 900, 1100, 1500)


def tones_wav(segments):
    """A 16-bit stereo WAV at harness.RATE playing (frequency, seconds) pieces in a row."""
    frames = array.array("h")
    for frequency, seconds in segments:
        for i in range(int(seconds * harness.RATE)):
            value = int(round(0.5 * 32767 * math.sin(2 * math.pi * frequency * i /
                                                     harness.RATE)))
            frames.extend((value, value))
    return harness.frames_wav(frames)


def tone_power(samples, frequency):
    """Goertzel power of the left channel at the frequency, per sample."""
    left = samples[0::harness.CHANNELS]
    coefficient = 2 * math.cos(2 * math.pi * frequency / harness.RATE)
    before = earlier = 0.0
    for sample in left:
        before, earlier = sample + coefficient * before - earlier, before
    power = before * before + earlier * earlier - coefficient * before * earlier
    return power / max(len(left), 1) ** 2


def heard_tone(recording):
    """The test frequency that the recording holds, far above every other; None for silence or
    a mixture (two players at once, or a change of track within the piece)."""
    if recording.rms() < 0.02:
        return None
    powers = sorted(((tone_power(recording.samples, f), f) for f in FREQUENCIES), reverse=True)
    (best, frequency), (second, _) = powers[0], powers[1]
    return frequency if best > 20 * max(second, 1e-9) else None


def heard_tones(session, done, timeout, quiet=1):
    """Records 0.3 s pieces one after another and notes the tone of each (heard_tone) when it
    differs from the piece before, None for silence or a mixture, until done(notes) holds and
    the last quiet pieces held no tone, or timeout seconds have passed; returns the notes."""
    heard = []
    silent = 0
    deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
    while time.monotonic() < deadline:
        tone = heard_tone(session.record(0.3))
        silent = silent + 1 if tone is None else 0
        if not heard or heard[-1] != tone:
            heard.append(tone)
        if silent >= quiet and done(heard):
            break
    return heard


def played(heard):
    """The tones of heard_tones' notes, the silences left out."""
    return [tone for tone in heard if tone is not None]


def wait_for_tone(session, frequency, timeout=30):
    """Records short pieces until one holds the frequency alone."""
    last = []

    def probe():
        tone = heard_tone(session.record(0.3))
        last[:] = [tone]
        return tone == frequency
    try:
        harness.wait_until(f"the {frequency} Hz tone", probe, timeout)
    except harness.Timeout as error:
        raise harness.Timeout(f"{error} (last heard: {last[0] if last else None})") from None


def remembered_file(ini_text):
    for section, key, value in harness.parse_ini(ini_text or ""):
        if section == "Music" and key == "File":
            return value
    return None


def veltra_windows(session):
    out = harness._tool(["xdotool", "search", "--onlyvisible", "--name", "^Veltra"],
                        session.env, check=False)
    return [int(line) for line in out.split()]


class Options(unittest.TestCase):
    """--help, --version and a wrong option, as GNU programs answer them (no display needed)."""

    def run_program(self, *args):
        return subprocess.run([harness.PROGRAM, *args], capture_output=True, text=True,
                              timeout=30, env={"PATH": os.environ.get("PATH", "")},
                              stdin=subprocess.DEVNULL)

    def test_HelpVersionAndAWrongOption(self):
        done = self.run_program("--help")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertTrue(done.stdout.startswith("Usage: veltra [OPTION]... [FILE|FOLDER|URI]...\n"))
        for text in ("--help", "--version", "--listen", "Page Down", "Left"):
            self.assertIn(text, done.stdout)

        done = self.run_program("--version")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertRegex(done.stdout, r"^veltra \d+\.\d+\.\d+\n$")

        for args, line in ((["--bogus"], "veltra: unrecognized option '--bogus'"),
                           (["a.mp3", "-q"], "veltra: invalid option -- 'q'"),
                           (["--help=1"], "veltra: option '--help' doesn't allow an argument"),
                           (["a.mp3", ""], "veltra: an empty name is no file, folder or URI")):
            with self.subTest(args=args):
                done = self.run_program(*args)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr,
                                 f"{line}\nTry 'veltra --help' for more information.\n")


class Queue(unittest.TestCase):
    def session(self, bus=True, **files):
        tracks = {"remembered.wav": tones_wav([(REMEMBERED, 60)])}
        tracks.update(files)
        session = harness.Session(files=tracks, bus=bus)
        session.__enter__()
        self.addCleanup(session.__exit__, None, None, None)
        session.write_file(os.path.basename(session.ini_path),
                           harness.music_ini(os.path.join(session.folder, "remembered.wav")))
        return session

    def start(self, session, *args, **kwargs):
        run = session.start(args=args, **kwargs)
        window = run.main_window()
        run.wait_for_frames(window)
        return run, window

    def test_AFileNamedOnTheCommandLinePlaysAndIsRemembered(self):
        session = self.session(**{"tone.wav": tones_wav([(700, 60)])})
        os.makedirs(os.path.join(session.root, "elsewhere"))
        # A relative name, from a working folder that is not the program's.
        run, window = self.start(session, "../app/tone.wav",
                                 cwd=os.path.join(session.root, "elsewhere"))
        wait_for_tone(session, 700)
        self.assertEqual(heard_tone(session.record(1.0)), 700)
        result = run.close(window)
        self.assertEqual((result.status, result.stderr), (0, ""))
        self.assertEqual(remembered_file(result.ini), os.path.join(session.folder, "tone.wav"))

    def test_AFileUriAndNamesThatCannotBeLoadedAreSkippedUnderOneBoxAndTheQueueGoesOn(self):
        session = self.session(**{"my tone.wav": tones_wav([(900, 60)]),
                                  "text.mp3": "not music at all\n"})
        uri = "file://" + os.path.join(session.folder, "my%20tone.wav")
        run = session.start(args=("missing.mp3", "text.mp3", uri))
        # Each name that cannot be used gets a line of its own; one box tells of both.
        dialog = run.dialog()
        self.assertEqual(session.title(dialog), "Error")
        run.wait_for_stderr("missing.mp3: not a playable file or folder")
        run.wait_for_stderr("text.mp3: not a recognised audio format, skipped")
        run.wait_for_stderr("Can't load 2 files, skipped: missing.mp3 text.mp3")
        run.dismiss(dialog)
        wait_for_tone(session, 900)
        window = run.main_window()
        self.assertEqual(run.windows(), [window], "no second box")
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)

    def test_FiveFilesThatCannotLoadAndAGoodOneGiveOneBoxThenTheGoodOnePlays(self):
        bad = {"a.mp3": "text\n", "b.flac": b"\x89PNG\r\n\x1a\n" + bytes(300),
               "c.m4a": bytes(range(256)) * 20, "d.wav": "RIFF", "e.ogg": b"OggS" + bytes(60)}
        session = self.session(**bad, **{"f good.wav": tones_wav([(700, 60)])})
        names = sorted(bad) + ["f good.wav"]
        run = session.start(args=tuple(os.path.join(session.folder, n) for n in names))
        dialog = run.dialog()
        run.wait_for_stderr("Can't load 5 files, skipped: a.mp3 b.flac c.m4a and 2 more")
        run.dismiss(dialog)
        window = run.main_window()
        wait_for_tone(session, 700)
        self.assertEqual(run.windows(), [window], "one box only")
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)
        self.assertEqual(result.stderr.count("Error: Can't load"), 1, result.stderr)
        for name in sorted(bad):
            self.assertIn(os.path.join(session.folder, name) + ": ", result.stderr)
        self.assertEqual(remembered_file(result.ini), os.path.join(session.folder, "f good.wav"))

    def test_ALibraryOfAlbumFoldersPlaysThemInOrderByPath(self):
        session = self.session()
        library = os.path.join(session.folder, "Music")
        tracks = (("Album 2/1 one.wav", 300), ("Album 2/2 two.flac", 500),
                  ("Album 10/1 one.wav", 700), ("Album 10/CD 2/1 one.wav", 900),
                  (".hidden/1 never.wav", 1500))
        for name, frequency in tracks:
            path = os.path.join(library, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(tones_wav([(frequency, 2.0)]))
        run, window = self.start(session, library)
        heard = heard_tones(session, lambda heard: 900 in heard, 40)
        self.assertEqual(played(heard), [300, 500, 700, 900], f"heard: {heard}")
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)

    def test_AFolderPlaysItsTracksAndThoseOfItsSubfoldersInOrderThenStops(self):
        session = self.session()
        album = os.path.join(session.folder, "album")
        os.makedirs(os.path.join(album, "inner"))
        for name, frequency in (("10 b.WAV", 900), ("2 a.wav", 500), ("inner/1 c.wav", 1100)):
            with open(os.path.join(album, name), "wb") as f:
                f.write(tones_wav([(frequency, 2.5)]))
        with open(os.path.join(album, "cover.txt"), "w") as f:
            f.write("not music\n")
        run, window = self.start(session, album)
        heard = heard_tones(session, lambda heard: 1100 in heard, 30)
        self.assertEqual(played(heard), [500, 900, 1100], f"heard: {heard}")
        # After the last track the player stays stopped.
        self.assertLess(session.record(2.0).peak(), 0.001)
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)
        self.assertEqual(remembered_file(result.ini), os.path.join(album, "inner/1 c.wav"))

    def test_AQueuedFileRemovedBeforeItsTurnIsSkipped(self):
        session = self.session()
        album = os.path.join(session.folder, "album")
        os.makedirs(album)
        for name, frequency, seconds in (("1.wav", 500, 3), ("2.wav", 700, 3), ("3.wav", 900, 30)):
            with open(os.path.join(album, name), "wb") as f:
                f.write(tones_wav([(frequency, seconds)]))
        run, window = self.start(session, album)
        wait_for_tone(session, 500)
        os.remove(os.path.join(album, "2.wav"))
        wait_for_tone(session, 900)
        run.wait_for_stderr(os.path.join(album, "2.wav") + ": no longer there, skipped")
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)

    def test_AFifoADeviceAndAHugeFolderDoNotHoldUpTheStart(self):
        session = self.session(**{"tone.wav": tones_wav([(700, 60)])})
        fifo = os.path.join(session.folder, "pipe.mp3")
        os.mkfifo(fifo)
        big = os.path.join(session.folder, "big")
        os.makedirs(big)
        for i in range(4010):
            open(os.path.join(big, f"{i}.mod"), "wb").close()
        run = session.start(args=(fifo, "/dev/zero", "tone.wav", big))
        dialog = run.dialog()
        run.wait_for_stderr(f"veltra: {big}: only the first 4000 of its 4010 playable files are queued")
        run.dismiss(dialog)
        wait_for_tone(session, 700)
        stderr = run.stderr()
        self.assertIn("veltra: " + fifo + ": not a playable file or folder", stderr)
        self.assertIn("veltra: /dev/zero: not a playable file or folder", stderr)
        result = run.close(run.main_window())
        self.assertEqual(result.status, 0, result.stderr)

    def test_PageKeysMoveInTheQueueAndArrowsSeekWithinTheTrack(self):
        # The first track sounds 500, 700, 900, 1100 Hz for five seconds each: the tone tells
        # the position.
        session = self.session(**{
            "a.wav": tones_wav([(500, 5), (700, 5), (900, 5), (1100, 5)]),
            "b.wav": tones_wav([(1500, 30)])})
        run, window = self.start(session, "a.wav", "b.wav")
        wait_for_tone(session, 500)
        for key, tone in (("Right", 700), ("Right", 900), ("Left", 700), ("Left", 500),
                          ("Left", 500)):  # at the start the position stays at 0
            with self.subTest(key=key, tone=tone):
                session.key(window, key)
                wait_for_tone(session, tone, timeout=10)
        # More than 3 s into the track (the 700 Hz part), Page Up goes back to its start.
        wait_for_tone(session, 700, timeout=15)
        session.key(window, "Prior")
        wait_for_tone(session, 500, timeout=10)
        session.key(window, "Next")
        wait_for_tone(session, 1500, timeout=10)
        session.key(window, "Next")  # the last track: nothing after it
        wait_for_tone(session, 1500, timeout=10)
        # Within 3 s of its start, Page Up goes to the previous track, from its start.
        session.key(window, "Prior")
        wait_for_tone(session, 500, timeout=10)
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)

    def test_ASecondStartHandsItsFileToTheRunningPlayerAndEnds(self):
        session = self.session(bus=True, **{"first.wav": tones_wav([(500, 60)]),
                                            "second.wav": tones_wav([(900, 60)])})
        run, window = self.start(session, "first.wav")
        wait_for_tone(session, 500)
        harness.wait_until("the player on the bus",
                           lambda: session.bus_name_owner_pid(BUS_NAME) == run.pid, 10)
        began = time.monotonic()
        second = session.start(args=("second.wav",))
        result = second.wait_exit(timeout=10)
        took = time.monotonic() - began
        print(f"\nthe second start handed over and ended in {took:.3f} s", file=sys.stderr)
        self.assertEqual((result.status, result.stderr), (0, ""))
        self.assertLess(took, 1.0 * harness.TIMEOUT_SCALE)
        wait_for_tone(session, 900, timeout=10)
        self.assertEqual(veltra_windows(session), [window])

        # Without names, a second start brings the running window back from the taskbar.
        harness._tool(["xdotool", "windowminimize", "--sync", str(window)], session.env)
        self.assertEqual(run.windows(), [])
        third = session.start()
        self.assertEqual(third.wait_exit(timeout=10).status, 0)
        harness.wait_until("the window to be shown again", lambda: run.windows() == [window], 10)
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)

    def test_TwoPlayersStartedAtTheSameMomentEndAsOne(self):
        session = self.session(bus=True, **{"first.wav": tones_wav([(500, 60)]),
                                            "second.wav": tones_wav([(900, 60)])})
        runs = [session.start(args=("first.wav",)), session.start(args=("second.wav",))]
        harness.wait_until("one of the two to end",
                           lambda: any(r.process.has_exited() for r in runs), 30)
        ended = [r for r in runs if r.process.has_exited()]
        self.assertEqual(len(ended), 1)
        self.assertEqual(ended[0].wait_exit().status, 0)
        player = runs[1 - runs.index(ended[0])]
        window = player.main_window()
        player.wait_for_frames(window)
        self.assertEqual(veltra_windows(session), [window])
        # The one that ended handed its file over: that file plays, alone.
        wait_for_tone(session, 500 if ended[0] is runs[0] else 900, timeout=15)
        result = player.close(window)
        self.assertEqual(result.status, 0, result.stderr)

    def test_TheInstalledDesktopEntryOpensTheFileItIsGiven(self):
        session = self.session(bus=True, **{"tone.wav": tones_wav([(1100, 60)])})
        prefix = os.path.join(session.root, "prefix")
        harness._tool(["cmake", "--install", os.path.dirname(harness.PROGRAM), "--prefix", prefix],
                      dict(os.environ), timeout=300)
        env = dict(session.env)
        env["PATH"] = os.path.join(prefix, "bin") + os.pathsep + env.get("PATH", "")
        env["XDG_DATA_DIRS"] = os.path.join(prefix, "share")
        entry = os.path.join(prefix, "share", "applications", "veltra.desktop")
        launcher = harness._Process(["gio", "launch", entry,
                                     os.path.join(session.folder, "tone.wav")], env)
        session.processes.append(launcher)
        wait_for_tone(session, 1100, timeout=60)
        pid = session.bus_name_owner_pid(BUS_NAME)
        self.assertIsNotNone(pid)
        self.assertEqual(os.readlink(f"/proc/{pid}/exe"), os.path.join(prefix, "bin", "veltra"))
        os.kill(pid, 15)
        harness.wait_until("the launched player to end",
                           lambda: session.bus_name_owner_pid(BUS_NAME) is None, 30)

    def test_AFolderAndAFileDroppedOnTheWindowReplaceTheQueueAndPlay(self):
        session = self.session(**{"dropped.wav": tones_wav([(700, 60)])})
        dropped_folder = os.path.join(session.folder, "dropped folder")
        os.makedirs(dropped_folder)
        with open(os.path.join(dropped_folder, "1.wav"), "wb") as f:
            f.write(tones_wav([(500, 3)]))
        run, window = self.start(session)
        wait_for_tone(session, REMEMBERED)
        uris = ["file://" + dropped_folder.replace(" ", "%20"),
                "file://" + os.path.join(session.folder, "dropped.wav")]
        harness.drop_uris(session, window, uris)
        wait_for_tone(session, 500, timeout=15)
        wait_for_tone(session, 700, timeout=15)
        result = run.close(window)
        self.assertEqual(result.status, 0, result.stderr)
        self.assertEqual(remembered_file(result.ini), os.path.join(session.folder, "dropped.wav"))


if __name__ == "__main__":
    harness.main()
