"""What is playing, on the screen and on the desktop: a track's title fades in at the top left when
it starts and is gone again (not at all with Show Title=0); the new toggles say their state in
the same place; playerctl sees the album, the track number and the embedded cover; shuffle plays
every track once and a repeated track comes again, told by their tones; the MPRIS track list
lists the queue and jumps in it."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_queue import heard_tone, heard_tones, played, tones_wav, wait_for_tone  # noqa: E402

BUS_NAME = "org.mpris.MediaPlayer2.veltra"
TRACK_LIST = "org.mpris.MediaPlayer2.TrackList"
# Where the title stands in the 880 x 600 client area: from the left edge to well before the
# frame rate, above the figure's box.
TITLE_BOX = (0, 0, 420, 40)
# Nothing but the figure moves: no stars, no colour cycle, no trace.
STILL = "[Common]\nShow Stars=0\n[Shape]\nRandom Color=0\nTrace=0\n"
FIVE_TONES = (500, 700, 900, 1100, 1500)


def is_title_blue(pixel):
    """The title's colour (0, 0.5, 1) at some opacity over black: no red, green half the blue.
    The figure's own colour (0.39, 0.39, 1) has as much red as green."""
    red, green, blue = pixel
    return red < 24 and blue > 100 and abs(2 * green - blue) < 40


class TitleWatch:
    """The top left of the client area, read in milliseconds: the title lasts some hundreds of
    frames, which a fast virtual display draws in well under a second."""

    def __init__(self, session, window):
        client = session.client_geometry(window)
        x, y, width, height = TITLE_BOX
        self.box = harness.Geometry(0, 0, width, height)
        self.watch = session.region_watch(
            harness.Geometry(client.x + x, client.y + y, width, height))

    def close(self):
        self.watch.close()

    def pixels(self):
        """Pixels of the title's colour."""
        return self.watch.grab().count_pixels(self.box, is_title_blue)

    def wait_shown(self, what, timeout=10):
        harness.wait_until(what, lambda: self.pixels() > 150, timeout)

    def wait_gone(self, what, timeout=10):
        harness.wait_until(what, lambda: self.pixels() == 0, timeout)

    def stays_dark(self, seconds):
        """No pixel of the title's colour in any picture over the time."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.pixels() != 0:
                return False
        return True


def press(session, window, key):
    """Presses the key as Session.key does, but returns at once: what the key shows is watched
    while it is held."""
    session.activate(window)
    hold = f"{harness.KEY_HOLD:.3f}"
    return subprocess.Popen(["xdotool", "keydown", "--clearmodifiers", key, "sleep", hold,
                             "keyup", key], env=session.env, stdin=subprocess.DEVNULL)


class Screen(unittest.TestCase):
    def start(self, session, ini, *args):
        session.write_file(os.path.basename(session.ini_path), ini)
        run = session.start(args=args)
        window = run.main_window()
        return run, window, TitleWatch(session, window)

    def close(self, run, window, watch):
        """Ends the run, and the watch before the display it reads goes away."""
        watch.close()
        return run.close(window)

    def test_ATracksTitleShowsAtTheTopLeftWhenItStartsAndIsGoneSevenSecondsLater(self):
        tone = {"My Tone.wav": harness.sine_wav(30)}
        with harness.Session(files=tone) as session:
            ini = harness.music_ini(os.path.join(session.folder, "My Tone.wav")) + STILL
            run, window, watch = self.start(session, ini)
            began = time.monotonic()
            watch.wait_shown("the title at the top left")
            time.sleep(max(0.0, 7.0 - (time.monotonic() - began)))
            self.assertTrue(watch.stays_dark(0.5), "the title is still there")
            result = self.close(run, window, watch)
            self.assertEqual((result.status, result.stderr), (0, ""))
            # Never changed: the key is not written.
            self.assertNotIn("Show Title", result.ini)

            # The same start with the title off: nothing of it, from the first frame on.
            run, window, watch = self.start(session, ini + "[Desktop]\nShow Title=0\n")
            self.assertTrue(watch.stays_dark(3.0), "a title with Show Title=0")
            run.wait_for_frames(window)
            result = self.close(run, window, watch)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertIn(("Desktop", "Show Title", "0"), harness.parse_ini(result.ini))

    def test_TheTitleKeyShowsItAgainAndOnlyTheNewTogglesSayTheirState(self):
        tone = {"tone.wav": harness.sine_wav(60)}
        with harness.Session(files=tone) as session:
            ini = (harness.music_ini(os.path.join(session.folder, "tone.wav")) + STILL +
                   "[Desktop]\nShow Title=0\n")
            run, window, watch = self.start(session, ini)
            run.wait_for_frames(window)
            self.assertTrue(watch.stays_dark(0.5))
            for key in ("i", "l", "ctrl+s", "ctrl+r"):
                with self.subTest(key=key):
                    presser = press(session, window, key)
                    watch.wait_shown(f"the note of {key}", 5)
                    presser.wait(timeout=10)
                    # A note stands about 2 s at 60 frames a second, the title about 5 s.
                    watch.wait_gone(f"the note of {key} to go", 8)
            # The player's own toggles stay silent: the clock, the frame rate and auto-play
            # off and on again.
            for key in ("t", "t", "f", "f", "a", "a"):
                presser = press(session, window, key)
                self.assertTrue(watch.stays_dark(0.6), key)
                presser.wait(timeout=10)
            result = self.close(run, window, watch)
            self.assertEqual(result.status, 0, result.stderr)


class Desktop(unittest.TestCase):
    def playerctl(self, session, *args, check=True):
        return harness.playerctl(session, *args, check=check)

    def start(self, session, *names):
        run = session.start(args=names)
        window = run.main_window()
        run.wait_for_frames(window)
        harness.wait_until("the player on the bus",
                           lambda: session.bus_name_owner_pid(BUS_NAME) == run.pid, 20)
        return run, window

    def tones(self, session, seconds):
        names = []
        for frequency in FIVE_TONES:
            name = f"{frequency}.wav"
            session.write_file(name, tones_wav([(frequency, seconds)]))
            names.append(name)
        return names

    def test_PlayerctlShowsTheAlbumTheTrackNumberAndTheEmbeddedCoverByteForByte(self):
        with harness.Session() as session:
            cover = os.path.join(session.folder, "cover-source.png")
            harness._tool(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=24x16",
                           "-frames:v", "1", cover], session.env, timeout=60)
            song = os.path.join(session.folder, "song.mp3")
            harness._tool(
                ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=700:duration=20",
                 "-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "copy",
                 "-id3v2_version", "3", "-metadata", "title=Covered Song",
                 "-metadata", "artist=The Testers", "-metadata", "album=An Album To Test",
                 "-metadata", "album_artist=Various", "-metadata", "track=3/12",
                 "-metadata:s:v", "title=Album cover", "-metadata:s:v", "comment=Cover (front)",
                 "-disposition:v", "attached_pic", song], session.env, timeout=60)
            os.remove(cover)  # only the copy inside the song is left
            with open(song, "rb") as f:
                data = f.read()
            run, window = self.start(session, song)
            harness.wait_until("the title on the bus", lambda: self.playerctl(
                session, "metadata", "xesam:title", check=False) == "Covered Song", 20)
            self.assertEqual(self.playerctl(session, "metadata", "xesam:album"), "An Album To Test")
            self.assertEqual(self.playerctl(session, "metadata", "xesam:albumArtist"), "Various")
            self.assertEqual(self.playerctl(session, "metadata", "xesam:trackNumber"), "3")
            art = self.playerctl(session, "metadata", "mpris:artUrl")
            covers = os.path.join(session.env["XDG_CACHE_HOME"], "veltra", "covers")
            self.assertTrue(art.startswith("file://" + covers + "/"), art)
            path = art[len("file://"):]
            with open(path, "rb") as f:
                picture = f.read()
            self.assertEqual(picture[:8], b"\x89PNG\r\n\x1a\n")
            self.assertIn(picture, data, "not the embedded picture byte for byte")
            self.assertEqual(os.stat(covers).st_mode & 0o777, 0o700)
            self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)

    def test_ShuffleOnPlaysEachOfFiveTonesOnceThenStops(self):
        with harness.Session() as session:
            names = self.tones(session, 2.0)
            run, window = self.start(session, *names)
            wait_for_tone(session, FIVE_TONES[0])
            self.playerctl(session, "shuffle", "On")
            harness.wait_until("shuffle on", lambda: self.playerctl(session, "shuffle") == "On", 10)
            # Until 0.9 s of silence follows five tones.
            heard = heard_tones(session, lambda heard: len(played(heard)) >= len(FIVE_TONES),
                                40, quiet=3)
            self.assertEqual(sorted(played(heard)), sorted(FIVE_TONES), f"heard: {heard}")
            self.assertEqual(played(heard)[0], FIVE_TONES[0], "the track playing went on")
            self.assertEqual(self.playerctl(session, "status"), "Stopped")
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)

    def test_LoopTrackRepeatsTheToneThatPlaysAndLoopNoneGoesOn(self):
        with harness.Session() as session:
            session.write_file("short.wav", tones_wav([(500, 4)]))
            session.write_file("long.wav", tones_wav([(900, 30)]))
            run, window = self.start(session, "short.wav", "long.wav")
            wait_for_tone(session, 500)
            self.playerctl(session, "loop", "Track")
            self.assertEqual(self.playerctl(session, "loop"), "Track")
            # Over three times the track's length: its tone, again and again, and no other.
            tones = {heard_tone(session.record(0.3)) for _ in range(40)}
            self.assertEqual(tones - {None}, {500}, f"heard {tones}")
            self.playerctl(session, "loop", "None")
            wait_for_tone(session, 900, timeout=10)
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)

    def test_TheTrackListListsTheQueueAndGoToJumpsInIt(self):
        with harness.Session() as session:
            names = self.tones(session, 60.0)[:3]
            run, window = self.start(session, *names)
            wait_for_tone(session, FIVE_TONES[0])
            self.assertEqual(harness.gdbus(session, "org.freedesktop.DBus.Properties.Get",
                                           "org.mpris.MediaPlayer2", "HasTrackList"), "(<true>,)")
            listed = harness.gdbus(session, "org.freedesktop.DBus.Properties.Get", TRACK_LIST,
                                   "Tracks")
            ids = re.findall(r"'(/org/mpris/MediaPlayer2/veltra/track/\d+)'", listed)
            self.assertEqual(len(ids), 3, listed)
            described = harness.gdbus(session, f"{TRACK_LIST}.GetTracksMetadata",
                                      "[" + ", ".join(f"objectpath '{i}'" for i in ids) + "]")
            urls = re.findall(r"'xesam:url': <'([^']*)'>", described)
            self.assertEqual(urls, ["file://" + os.path.join(session.folder, n) for n in names])
            self.assertEqual(re.findall(r"'xesam:title': <'([^']*)'>", described),
                             [n[:-len(".wav")] for n in names])
            self.assertEqual(self.playerctl(session, "metadata", "mpris:trackid").strip("'"), ids[0])
            harness.gdbus(session, f"{TRACK_LIST}.GoTo", ids[2])
            wait_for_tone(session, FIVE_TONES[2])
            harness.wait_until("the third track's id", lambda: self.playerctl(
                session, "metadata", "mpris:trackid", check=False).strip("'") == ids[2], 10)
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)


if __name__ == "__main__":
    harness.main()
