"""The formats a library holds today play, each heard as the signal it was made from, with its
true length and a seek that lands where it was asked; and bytes of no audio format (a program, a
picture, text, noise, a cut-off file, a lone frame header), whatever they are named, give the
"Can't load file" box and never reach the speakers as noise."""

import os
import random
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# -60 dBFS: nothing a decoder made up from stray bytes may come near it.
SILENCE = 0.001
LOW, HIGH = 440.0, 880.0  # the signal's first half, then its second half
SECONDS = 8.0


def run_tool(argv):
    harness._tool(argv, None, timeout=60)


def png_bytes(width=64, height=64, seed=1):
    """A PNG picture of random pixels."""
    rng = random.Random(seed)
    pixels = bytes(rng.getrandbits(8) for _ in range(3 * width * height))
    return harness.Image(width, height, pixels).png()


def made_files(make):
    """The bytes of files that sox and an encoder make in a scratch folder: make(folder) returns
    {name: path}; the answer is {name: bytes}."""
    folder = tempfile.mkdtemp(prefix="veltra-formats.")
    try:
        files = {}
        for name, path in make(folder).items():
            with open(path, "rb") as f:
                files[name] = f.read()
        return files
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def two_tone(folder, name, *sox_format):
    """The test's one signal: SECONDS of a half-scale sine, LOW Hz for the first half and HIGH
    Hz for the second, stereo at 44100 Hz, written by sox with its format options."""
    path = os.path.join(folder, name)
    half = f"{SECONDS / 2:g}"
    run_tool(["sox", "-n", "-r", "44100", "-c", "2", *sox_format, path,
              "synth", half, "sine", f"{LOW:g}", "vol", "0.5", ":",
              "synth", half, "sine", f"{HIGH:g}", "vol", "0.5"])
    return path


def encoded_signals():
    """Every format of the test, made from the same signal by Debian's encoders."""
    def make(folder):
        wav16 = two_tone(folder, "signal16.wav", "-b", "16")
        wav24 = two_tone(folder, "signal24.wav", "-b", "24")
        out = {}

        def path(name):
            out[name] = os.path.join(folder, name)
            return out[name]
        run_tool(["flac", "--silent", "--force", wav16, "-o", path("pcm16.flac")])
        run_tool(["flac", "--silent", "--force", wav24, "-o", path("pcm24.flac")])
        run_tool(["opusenc", "--quiet", "--bitrate", "128", wav16, path("tone.opus")])
        run_tool(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav16, "-c:a", "aac", "-b:a",
                  "192k", path("aac.m4a")])
        run_tool(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav16, "-c:a", "alac",
                  path("alac.m4a")])
        run_tool(["sox", wav16, path("tone.aiff")])
        run_tool(["sox", wav16, "-e", "floating-point", "-b", "32", path("float.wav")])
        return out
    return made_files(make)


def frequency(recording):
    """The left channel's frequency by its zero crossings, in Hz."""
    left = recording.samples[0::2]
    crossings = sum(1 for a, b in zip(left, left[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / recording.seconds


class Formats(unittest.TestCase):
    def playerctl(self, session, *args):
        """What playerctl prints, None when it fails."""
        try:
            return harness.playerctl(session, *args)
        except AssertionError:
            return None

    def test_EachFormatIsHeardAsItsSignalWithItsLengthAndASeekToTheMiddle(self):
        files = encoded_signals()
        with harness.Session(files=files) as session:
            for name in files:
                with self.subTest(name):
                    path = os.path.join(session.folder, name)
                    run, window = harness.start_playing(session, harness.music_ini(path))
                    # The first half, at its level and pitch.
                    heard = session.record(1.0)
                    self.assertAlmostEqual(heard.rms(), 0.5 / 2 ** 0.5, delta=0.03, msg=name)
                    self.assertAlmostEqual(frequency(heard), LOW, delta=5, msg=name)
                    length = harness.wait_until("the length on the bus", lambda: self.playerctl(
                        session, "metadata", "mpris:length"), 10)
                    self.assertAlmostEqual(int(length) / 1e6, SECONDS, delta=0.03, msg=name)
                    # A seek past the middle plays the second half from there.
                    target = SECONDS / 2 + 1.0
                    self.assertIsNotNone(self.playerctl(session, "position", f"{target:g}"))
                    position = float(self.playerctl(session, "position"))
                    self.assertGreaterEqual(position, target - 0.05, name)
                    self.assertLess(position, target + 0.5, name)
                    session.record(0.3)  # what was on its way before the seek
                    heard = session.record(1.0)
                    self.assertAlmostEqual(frequency(heard), HIGH, delta=10, msg=name)
                    self.assertAlmostEqual(heard.rms(), 0.5 / 2 ** 0.5, delta=0.03, msg=name)
                    result = run.close(window)
                    self.assertEqual(result.status, 0, result.stderr)
                    self.assertEqual(result.stderr, "")

    def test_AnMp3NamedOggPlays(self):
        mp3 = harness.make_fixture("tone.mp3", "--seconds", "30", "--freq", "440",
                                   "--amplitude", "0.5")
        with harness.Session(files={"really-an-mp3.ogg": mp3}) as session:
            path = os.path.join(session.folder, "really-an-mp3.ogg")
            run, window = harness.start_playing(session, harness.music_ini(path))
            heard = session.record(1.0)
            self.assertAlmostEqual(frequency(heard), 440, delta=5)
            result = run.close(window)
            self.assertEqual(result.status, 0, result.stderr)
            self.assertEqual(result.stderr, "")

    def test_BytesOfNoAudioFormatGiveTheBoxAndNeverASound(self):
        rng = random.Random(22)
        with open(shutil.which("ls"), "rb") as f:
            program = f.read()

        def cut_m4a(folder):
            # ffmpeg writes the index after the sound: a download cut in half has none.
            wav = two_tone(folder, "whole.wav", "-b", "16")
            whole = os.path.join(folder, "whole.m4a")
            run_tool(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-c:a", "aac", whole])
            return {"cut.m4a": whole}
        m4a = made_files(cut_m4a)["cut.m4a"]
        cases = [
            ("an ELF program", "program.mp3", program, None),
            ("random bytes", "noise.ogg", bytes(rng.getrandbits(8) for _ in range(200000)), None),
            ("a PNG picture", "picture.mp3", png_bytes(), None),
            ("a text file", "notes.wav", b"Some words, not music.\n" * 200, None),
            ("a cut-off m4a", "cut.m4a", m4a[:len(m4a) // 2], "a damaged MP4 file"),
            ("an MP3 frame header before noise", "lone-frame.mp3",
             b"\xff\xfb\x90\x00" + bytes(rng.getrandbits(8) for _ in range(100000)), None),
        ]
        with harness.Session(files={name: data for _, name, data, _ in cases}) as session:
            for what, name, _, reason in cases:
                with self.subTest(what):
                    path = os.path.join(session.folder, name)
                    session.write_file(os.path.basename(session.ini_path), harness.music_ini(path))
                    recorder = session.start_recording()
                    run = session.start()
                    boxed = False
                    try:
                        try:
                            run.wait_for_stderr("Can't load file", timeout=15)
                            boxed = True
                        except harness.Timeout:
                            pass
                        if boxed:
                            run.dismiss(run.dialog())
                            window = run.main_window()
                            run.wait_for_frames(window)
                        recorder.wait_for(recorder_seconds(recorder) + 1.0)
                    finally:
                        heard = recorder.finish(recorder_seconds(recorder))
                        if not boxed:
                            run.kill()
                    self.assertLess(heard.peak(), SILENCE, f"{what} reached the speakers")
                    self.assertTrue(boxed, f"{what} gave no \"Can't load file\"")
                    result = run.close(window)
                    self.assertEqual(result.status, 0, result.stderr)
                    line = result.stderr.strip()
                    self.assertTrue(line.startswith(f"veltra: Error: Can't load file: {path}: "),
                                    line)
                    said = line[len(f"veltra: Error: Can't load file: {path}: "):]
                    if reason is None:
                        self.assertEqual(said, "not a recognised audio format")
                    else:
                        self.assertTrue(said.startswith(reason), said)
                        self.assertNotIn(";", said, "both loaders say the same once")


def recorder_seconds(recorder):
    """Seconds recorded so far."""
    return len(recorder.data) / (harness.RATE * harness.CHANNELS * 2)


if __name__ == "__main__":
    harness.main()
