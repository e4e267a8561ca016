"""The desktop sees and drives the player over a private session bus (MPRIS 2), as the sound
menu, the lock screen and playerctl do: the state follows every key and the end of the music,
the calls act on what is heard, titles come from the files' own tags, and the media keys act on
the focused window. Without a session bus the player runs as before and says so once."""

import array
import math
import os
import re
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

NO_BUS_NOTICE = ("veltra: no session bus: desktop control (MPRIS, media keys from the desktop) "
                 "is off\n")
WINDOW_MS = 5  # the frequency of the recording is judged in pieces this long


def marked_wav(pieces):
    """A 16-bit stereo WAV at harness.RATE made of (seconds, frequency) pieces of sine at half
    scale, so that what is heard tells where in the file it comes from."""
    frames = array.array("h")
    for seconds, frequency in pieces:
        for i in range(int(round(seconds * harness.RATE))):
            value = int(round(16383 * math.sin(2 * math.pi * frequency * i / harness.RATE)))
            frames.extend((value, value))
    return harness.frames_wav(frames)


def frequencies(recording, window_ms=WINDOW_MS):
    """The frequency of each window_ms piece of the left channel, from its zero crossings
    (0 for silence). A piece may hold one crossing more or less than the tone's own
    average: the figure is within 1000 / (2 window_ms) Hz."""
    left = recording.samples[0::2]
    step = harness.RATE * window_ms // 1000
    result = []
    for start in range(0, len(left) - step, step):
        piece = left[start:start + step]
        if max(abs(s) for s in piece) < 1000:
            result.append(0)
            continue
        crossings = sum(1 for a, b in zip(piece, piece[1:]) if (a < 0) != (b < 0))
        result.append(crossings * 1000 / (2 * window_ms))
    return result


def id3v2_utf16_title(title, artist):
    """An ID3v2.3 tag with UTF-16 (byte order mark, little-endian) title and artist frames."""
    def frame(name, text):
        body = b"\x01\xff\xfe" + text.encode("utf-16-le")
        return name + len(body).to_bytes(4, "big") + b"\0\0" + body
    frames = frame(b"TIT2", title) + frame(b"TPE1", artist)
    size = len(frames)
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\x03\x00\x00" + syncsafe + frames


class Desktop(unittest.TestCase):
    def start(self, session, music, **settings):
        """Starts the player on music (a file in the session's folder) and waits for frames."""
        lines = [f"File={os.path.join(session.folder, music)}"]
        lines += [f"{key}={value}" for key, value in settings.items()]
        session.write_file(os.path.basename(session.ini_path), "[Music]\n" + "\n".join(lines) + "\n")
        run = session.start()
        window = run.main_window()
        run.wait_for_frames(window)
        return run, window

    def playerctl(self, session, *args, check=True):
        return harness.playerctl(session, *args, check=check)

    def wait_for_status(self, session, status, timeout=20):
        return harness.wait_until(
            lambda: f"status {status} (last: {self.playerctl(session, 'status', check=False)!r})",
            lambda: self.playerctl(session, "status", check=False) == status, timeout)

    def test_PlayerctlSeesThePlayerAndItsStatusFollowsTheKeysAndTheEnd(self):
        with harness.Session(files={"tone.wav": harness.sine_wav(3)}) as session:
            run, window = self.start(session, "tone.wav")
            players = subprocess.run(["playerctl", "--list-all"], env=session.env,
                                     capture_output=True, text=True, timeout=20).stdout.split()
            self.assertIn("veltra", players)
            self.wait_for_status(session, "Playing")
            for key, status in (("space", "Paused"), ("space", "Playing"), ("s", "Stopped"),
                                ("p", "Playing")):
                with self.subTest(key=key):
                    session.key(window, key)
                    self.wait_for_status(session, status)
            # The three seconds run out: the music ends by itself.
            self.wait_for_status(session, "Stopped", timeout=30)
            self.assertEqual(self.playerctl(session, "metadata", "xesam:url"),
                             "file://" + os.path.join(session.folder, "tone.wav"))
            self.assertEqual(run.close(window).stderr, "")

    def test_CallsQueuedBehindADialogEachActOnTheStateTheOneBeforeLeft(self):
        """While the settings dialog is open the calls wait; once it closes they are carried
        out in order, each on what the one before did: from playing, pause then play ends
        playing, and so do two play-pauses (each seeing the state before them all, both
        would pause)."""
        with harness.Session(files={"tone.wav": harness.sine_wav(30)}) as session:
            run, window = self.start(session, "tone.wav")
            self.wait_for_status(session, "Playing")
            for calls in (("pause", "play"), ("play-pause", "play-pause")):
                with self.subTest(calls=calls):
                    session.key(window, "F9")
                    dialog = run.dialog()
                    for call in calls:
                        self.playerctl(session, call)
                    run.dismiss(dialog, key="Escape")
                    self.wait_for_status(session, "Playing")
                    # Settled: the status stays what the last call made it.
                    time.sleep(0.3)
                    self.assertEqual(self.playerctl(session, "status"), "Playing")
            run.close(window)

    def test_PauseIsSilenceAndPlayResumesWhereItPaused(self):
        # Each second of the file has a pitch of its own: 300, 400, ... 1200 Hz.
        music = marked_wav([(1.0, 300 + 100 * second) for second in range(10)])
        with harness.Session(files={"steps.wav": music}) as session:
            run, window = self.start(session, "steps.wav")
            session.wait_for_sound()
            self.playerctl(session, "pause")
            self.wait_for_status(session, "Paused")
            paused_at = float(self.playerctl(session, "position"))
            # What the output had already handed to the server (about 0.1 s) plays out
            # first; from then on the pause is silent.
            harness.wait_until("the pause to fall silent",
                               lambda: session.record(0.1).peak() < 0.001, 2)
            self.assertLess(session.record(0.5).peak(), 0.001, "pause is not silent")
            time.sleep(0.5)  # the pause lasts: the music must not have moved on meanwhile
            self.assertAlmostEqual(float(self.playerctl(session, "position")), paused_at, delta=0.01)
            self.playerctl(session, "play")
            # Pieces of 50 ms tell the pitch within 10 Hz; the first may hold silence.
            heard = [f for f in frequencies(session.wait_for_sound(chunk=0.3), 50) if f > 0]
            pitch = sorted(heard[1:] or heard)[len(heard[1:] or heard) // 2]
            expected = 300 + 100 * int(paused_at)
            self.assertTrue(abs(pitch - expected) < 40 or abs(pitch - expected - 100) < 40,
                            f"heard {pitch:.0f} Hz after pausing at {paused_at:.2f} s "
                            f"(the piece there is {expected} Hz)")
            run.close(window)

    def test_PositionLandsWithinFiftyMillisecondsAndIsAnnouncedWithSeeked(self):
        # 1000 Hz from 10.0 s to 10.2 s, 2000 Hz after it: the length of the 1000 Hz piece
        # heard after the jump tells where it landed, whatever the latency.
        music = marked_wav([(10.0, 300), (0.2, 1000), (5.0, 2000)])
        with harness.Session(files={"mark.wav": music}) as session:
            run, window = self.start(session, "mark.wav")
            session.wait_for_sound()
            monitor = Monitor(session)
            try:
                self.playerctl(session, "position", "10")
                heard = frequencies(session.record(1.5))
                seeked = monitor.wait_for(r"Seeked \(int64 (\d+),\)")
            finally:
                monitor.stop()
            marked = [f for f in heard if 900 < f < 1100]
            self.assertTrue(any(f > 1900 for f in heard), "the piece after the mark was not heard")
            landed = 10.2 - len(marked) * WINDOW_MS / 1000
            self.assertAlmostEqual(landed, 10.0, delta=0.05, msg=f"landed at {landed:.3f} s")
            self.assertAlmostEqual(int(seeked.group(1)) / 1e6, 10.0, delta=0.1)
            run.close(window)

    def test_TitlesComeFromTheModuleAndTheTagsElseTheFileName(self):
        tone = harness.make_fixture("tone.mp3", "--seconds", "2")
        ogg = harness.make_fixture("tagged.ogg", "--seconds", "2", "--title", "Ogg title \u266b",
                                   "--artist", "Ogg artist")
        with open(harness.DEMO, "rb") as f:
            demo = f.read()
        cases = [
            ("demo.xm", demo, "Veltra demo", ""),
            ("tagged.mp3", id3v2_utf16_title("Caf\u00e9 \u266b", "B\u00e9la"), "Caf\u00e9 \u266b",
             "B\u00e9la"),
            ("tagged.ogg", ogg, "Ogg title \u266b", "Ogg artist"),
            ("My Song.mp3", tone, "My Song", ""),
        ]
        for name, data, title, artist in cases:
            if name == "tagged.mp3":
                data += tone
            with self.subTest(name), harness.Session(files={name: data}) as session:
                run, window = self.start(session, name)
                harness.wait_until(f"the title {title!r}", lambda: self.playerctl(
                    session, "metadata", "title", check=False) == title, 20)
                self.assertEqual(self.playerctl(session, "metadata", "artist", check=False),
                                 artist)
                run.close(window)

    def test_VolumeHalvesWhatIsHeardAndIsSavedAsFifty(self):
        with harness.Session(files={"tone.wav": harness.sine_wav(60)}) as session:
            run, window = self.start(session, "tone.wav")
            session.wait_for_sound()
            full = session.record(1.0).rms()
            self.playerctl(session, "volume", "0.5")
            harness.wait_until("volume 0.5", lambda: self.playerctl(session, "volume") ==
                               "0.500000", 20)
            time.sleep(0.3)  # what was already queued at full volume is heard first
            half = session.record(1.0).rms()
            self.assertAlmostEqual(half / full, 0.5, delta=0.03)
            # Beyond the range is clamped.
            self.playerctl(session, "volume", "7")
            harness.wait_until("volume 1", lambda: self.playerctl(session, "volume") ==
                               "1.000000", 20)
            self.playerctl(session, "volume", "0.5")
            harness.wait_until("volume 0.5", lambda: self.playerctl(session, "volume") ==
                               "0.500000", 20)
            result = run.close(window)
            self.assertIn(("Music", "Volume Music", "50"), harness.parse_ini(result.ini))

    def test_AKeyPressIsAnnouncedWithPropertiesChanged(self):
        with harness.Session(files={"tone.wav": harness.sine_wav(60)}) as session:
            run, window = self.start(session, "tone.wav")
            self.wait_for_status(session, "Playing")
            monitor = Monitor(session)
            try:
                session.key(window, "space")
                monitor.wait_for(r"PropertiesChanged \('org\.mpris\.MediaPlayer2\.Player', "
                                 r"\{[^}]*'PlaybackStatus': <'Paused'>")
                session.key(window, "minus")
                monitor.wait_for(r"PropertiesChanged .*'Volume': <0\.9[89]")
            finally:
                monitor.stop()
            run.close(window)

    def test_MediaKeysActOnTheFocusedWindow(self):
        with harness.Session(files={"tone.wav": harness.sine_wav(60)}) as session:
            run, window = self.start(session, "tone.wav", **{"Volume Music": 50})
            self.wait_for_status(session, "Playing")
            for key, status in (("XF86AudioPlay", "Paused"), ("XF86AudioPlay", "Playing"),
                                ("XF86AudioStop", "Stopped"), ("XF86AudioPlay", "Playing")):
                with self.subTest(key=key):
                    session.key(window, key)
                    self.wait_for_status(session, status)
            session.key(window, "XF86AudioRaiseVolume")
            harness.wait_until("volume 0.55", lambda: self.playerctl(session, "volume") ==
                               "0.550000", 20)
            session.key(window, "XF86AudioLowerVolume", "XF86AudioLowerVolume")
            harness.wait_until("volume 0.45", lambda: self.playerctl(session, "volume") ==
                               "0.450000", 20)
            muted = session.sink_muted()
            session.key(window, "XF86AudioMute")
            harness.wait_until("the speakers to switch", lambda: session.sink_muted() != muted, 20)
            run.close(window)

    def test_OpenUriSetPositionForAnotherTrackAndQuit(self):
        other = harness.make_fixture("other.ogg", "--seconds", "20", "--title", "Other")
        with harness.Session(files={"tone.wav": harness.sine_wav(60), "other.ogg": other}) \
                as session:
            run, window = self.start(session, "tone.wav")
            self.wait_for_status(session, "Playing")
            first_track = self.playerctl(session, "metadata", "mpris:trackid")
            other_path = os.path.join(session.folder, "other.ogg")
            self.playerctl(session, "open", "file://" + other_path)
            harness.wait_until("the other file's title", lambda: self.playerctl(
                session, "metadata", "title", check=False) == "Other", 20)
            self.wait_for_status(session, "Playing")
            # A position for the track that was replaced is not taken.
            harness.gdbus(session, "org.mpris.MediaPlayer2.Player.SetPosition", first_track,
                          "15000000")
            time.sleep(0.5)
            self.assertLess(float(self.playerctl(session, "position")), 5.0)
            # For the track that plays it is.
            current = self.playerctl(session, "metadata", "mpris:trackid")
            self.assertNotEqual(current, first_track)
            harness.gdbus(session, "org.mpris.MediaPlayer2.Player.SetPosition", current, "15000000")
            harness.wait_until("the jump to 15 s", lambda: float(
                self.playerctl(session, "position")) >= 15.0, 20)
            harness.gdbus(session, "org.mpris.MediaPlayer2.Quit")
            result = run.wait_exit()
            self.assertEqual((result.status, result.stderr), (0, ""))
            self.assertIn(("Music", "File", other_path), harness.parse_ini(result.ini))

    def test_WithoutASessionBusThePlayerRunsAndSaysSoOnce(self):
        with harness.Session(bus=False, files={"tone.wav": harness.sine_wav(30)}) as session:
            run, window = self.start(session, "tone.wav")
            session.wait_for_sound()
            session.key(window, "space")
            self.assertLess(session.record(0.5).peak(), 0.001, "space did not pause")
            result = run.close(window)
            self.assertEqual(result.status, 0)
            self.assertEqual(result.stderr, NO_BUS_NOTICE)


class Monitor:
    """gdbus monitor on the player's name: the signals it sends, as text."""

    def __init__(self, session):
        self.path = os.path.join(session.root, f"monitor-{time.monotonic_ns()}.log")
        self.log = open(self.path, "wb")
        self.process = harness._Process(
            ["gdbus", "monitor", "--session", "--dest", "org.mpris.MediaPlayer2.veltra"],
            session.env, stdout=self.log, stderr=self.log)
        # The monitor says whom it watches once its match rule is in place.
        harness.wait_until("gdbus monitor to start", lambda: "owned by" in self.text(), 20)

    def text(self):
        with open(self.path, errors="replace") as f:
            return f.read()

    def wait_for(self, pattern, timeout=20):
        regex = re.compile(pattern)
        return harness.wait_until(lambda: f"{pattern!r} from the monitor:\n{self.text()}",
                                  lambda: regex.search(self.text()), timeout)

    def stop(self):
        self.process.stop()
        self.log.close()


if __name__ == "__main__":
    harness.main()
