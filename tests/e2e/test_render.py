"""veltra --render: films of the music made with no display at all, read back with ffprobe and
ffmpeg: their streams and lengths, their sound against the player's own, the same film twice,
the figure's spin against the kicks of the music, and nothing left behind when a render is
interrupted or the disk is full."""

import array
import math
import os
import re
import signal
import subprocess
import tempfile
import unittest

import harness

SIZE = "640x360"
WIDTH, HEIGHT = 640, 360
FPS = 30
SECONDS = 10
FRAMES = SECONDS * FPS
# Each container's codecs as ffprobe names them, and the rate its sound has for a module.
CONTAINERS = {
    "mp4": ("h264", "aac", 44100),
    "mkv": ("h264", "flac", 44100),
    "webm": ("vp9", "opus", 48000),
}
# The window of the sound comparison, in frames, and its least normalised correlation.
SOUND_WINDOW = 4096
LEAST_NCC = 0.99


def tool(argv, timeout=300):
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=timeout * harness.TIMEOUT_SCALE)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed: {done.stderr.decode(errors='replace')}")
    return done.stdout


def probe(path):
    """The film's streams ({codec_type: {field: value}}) and its duration, frames counted."""
    out = tool(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,"
                "nb_read_frames:format=duration", "-of", "default=noprint_wrappers=0", path])
    streams, duration, current = {}, None, None
    for line in out.decode().splitlines():
        if line in ("[STREAM]", "[FORMAT]"):
            current = {}
        elif line == "[/STREAM]":
            streams[current["codec_type"]] = current
        elif line == "[/FORMAT]":
            duration = float(current["duration"])
        elif "=" in line:
            key, value = line.split("=", 1)
            current[key] = value
    return streams, duration


def decoded_sound(path, sample_format="f32le"):
    """The film's sound decoded by FFmpeg, interleaved stereo, at the rate it was stored at."""
    raw = tool(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", sample_format, "-"])
    return array.array("f" if sample_format == "f32le" else "h", raw)


def players_sound(music, rate, seconds):
    """The sound the player makes of the music, from support/play-music."""
    program = os.environ.get("VELTRA_PLAY_MUSIC") or os.path.join(
        os.path.dirname(harness.PROGRAM), "support", "play-music")
    with tempfile.NamedTemporaryFile(suffix=".f32") as out:
        tool([program, music, str(rate), out.name, "--seconds", str(seconds)])
        with open(out.name, "rb") as f:
            return array.array("f", f.read())


def sixteen_bit(samples):
    """Floats as 16-bit PCM: scaled by 32768, rounded to even, clipped."""
    return array.array("h", (max(-32768, min(32767, round(x * 32768.0))) for x in samples))


def window_correlations(reference, sound):
    """The normalised correlation of each window of SOUND_WINDOW stereo frames in which the
    reference is not silent (below -60 dBFS)."""
    found = []
    step = 2 * SOUND_WINDOW
    for start in range(0, min(len(reference), len(sound)) - step + 1, step):
        a = reference[start:start + step]
        b = sound[start:start + step]
        energy_a = sum(x * x for x in a)
        if energy_a / step < 1e-6:
            continue
        energy_b = sum(x * x for x in b)
        product = sum(x * y for x, y in zip(a, b))
        found.append((start // 2, product / math.sqrt(energy_a * energy_b) if energy_b else 0.0))
    return found


def frame_hashes(path):
    """The MD5 of every decoded picture of the film, in order."""
    out = tool(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"])
    return [line.rsplit(",", 1)[1].strip() for line in out.decode().splitlines()
            if line and not line.startswith("#")]


def grey_frames(path, width, height, sigma):
    """The film's pictures blurred (sigma in the film's pixels) and made small, as rows of grey
    bytes: the points become soft blobs, whose motion changes the picture in proportion."""
    raw = tool(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-vf",
                f"format=gray,gblur=sigma={sigma},scale={width}:{height}:flags=area",
                "-f", "rawvideo", "-"])
    size = width * height
    return [raw[i:i + size] for i in range(0, len(raw), size)]


def render_args(out, music=harness.DEMO, *more, size=SIZE, fps=FPS, length=SECONDS):
    args = ["--render", out, "--size", size, "--fps", str(fps)]
    if length is not None:
        args += ["--length", str(length)]
    return [*args, *more, music]


class Films(unittest.TestCase):
    """The three containers, rendered once for the tests of this class."""

    @classmethod
    def setUpClass(cls):
        cls.headless = harness.Headless()
        cls.films = {}
        for extension in CONTAINERS:
            out = cls.headless.path(f"demo.{extension}")
            result = cls.headless.run(*render_args(out))
            if result.status != 0:
                raise AssertionError(f"the {extension} render failed: {result}")
            cls.films[extension] = (out, result)

    @classmethod
    def tearDownClass(cls):
        cls.headless.__exit__(None, None, None)

    def test_each_container_holds_its_two_streams_and_every_frame(self):
        for extension, (picture, sound, rate) in CONTAINERS.items():
            with self.subTest(extension):
                streams, duration = probe(self.films[extension][0])
                video, audio = streams["video"], streams["audio"]
                self.assertEqual(video["codec_name"], picture)
                self.assertEqual((int(video["width"]), int(video["height"])), (WIDTH, HEIGHT))
                self.assertEqual(video["r_frame_rate"], f"{FPS}/1")
                self.assertEqual(int(video["nb_read_frames"]), FRAMES)
                self.assertEqual(audio["codec_name"], sound)
                self.assertEqual(int(audio["sample_rate"]), rate)
                self.assertEqual(int(audio["channels"]), 2)
                self.assertLessEqual(abs(duration - SECONDS), 1.0 / FPS, duration)

    def test_the_summary_line_ends_the_run(self):
        for extension, (out, result) in self.films.items():
            with self.subTest(extension):
                last = result.stderr.rstrip("\n").split("\n")[-1]
                self.assertRegex(last, rf"^veltra: wrote {re.escape(out)}: {FRAMES} frames "
                                 r"\(0:10\) in \d+:\d\d, \d+\.\d\dx real time$")
                # Not a terminal: whole lines, no carriage returns or control sequences.
                self.assertNotIn("\r", result.stderr)
                self.assertNotIn("\033", result.stderr)

    def test_flac_sound_is_the_players_own_sample_for_sample(self):
        reference = sixteen_bit(players_sound(harness.DEMO, 44100, SECONDS))
        # Two silences would agree as well: the player's own sound must be heard.
        self.assertGreater(max(abs(x) for x in reference), 3277, "the reference is silent")
        sound = decoded_sound(self.films["mkv"][0], "s16le")
        self.assertEqual(len(sound), 2 * 44100 * SECONDS)
        self.assertEqual(len(reference), len(sound))
        first = next((i for i, (a, b) in enumerate(zip(reference, sound)) if a != b), None)
        self.assertIsNone(first, f"sample {first} differs")

    def test_lossy_sound_follows_the_players_window_by_window(self):
        for extension in ("mp4", "webm"):
            with self.subTest(extension):
                rate = CONTAINERS[extension][2]
                reference = players_sound(harness.DEMO, rate, SECONDS)
                windows = window_correlations(reference, decoded_sound(self.films[extension][0]))
                self.assertGreater(len(windows), 80, "the demo tune is not silent")
                worst = min(windows, key=lambda w: w[1])
                self.assertGreaterEqual(worst[1], LEAST_NCC,
                                        f"the window at frame {worst[0]}")


class Repeatable(unittest.TestCase):
    def test_the_same_command_twice_gives_the_same_pictures(self):
        with harness.Headless() as headless:
            hashes = []
            for run in ("one", "two"):
                out = headless.path(f"{run}.mkv")
                result = headless.run(*render_args(out, harness.DEMO, "--seed", "42", length=4))
                self.assertEqual(result.status, 0, result)
                hashes.append(frame_hashes(out))
            self.assertEqual(len(hashes[0]), 4 * FPS)
            self.assertEqual(hashes[0], hashes[1])
            # Another seed chooses other stars and another shape.
            out = headless.path("other.mkv")
            self.assertEqual(headless.run(*render_args(out, harness.DEMO, "--seed", "43",
                                                        length=4)).status, 0)
            self.assertNotEqual(frame_hashes(out)[0], hashes[0][0])


# The settings that leave the figure alone on black: points, no trace, one colour, no stars,
# no title.
FIGURE_ALONE = ("[Common]\nShow Stars=0\n[Shape]\nMode=0\nRandom Color=0\nTrace=0\n"
                "[Desktop]\nShow Title=0\n")
BEATS_PER_MINUTE = 120


class Title(unittest.TestCase):
    def test_the_tracks_title_shows_as_it_starts_unless_turned_off(self):
        films = {}
        with harness.Headless(ini="[Desktop]\nShow Title=1\n") as shown, \
                harness.Headless(ini="[Desktop]\nShow Title=0\n") as hidden:
            for name, headless in (("shown", shown), ("hidden", hidden)):
                out = headless.path("title.mkv")
                result = headless.run(*render_args(out, harness.DEMO, "--crf", "0", length=3))
                self.assertEqual(result.status, 0, result)
                films[name] = grey_frames(out, WIDTH, HEIGHT, sigma=0.5)
        shown, hidden = films["shown"], films["hidden"]
        # Frame 0 is drawn before the music plays; the title fades in from then on.
        self.assertEqual(shown[0], hidden[0])
        # Two seconds in, the title stands at the top left, the rest is the same picture.
        apart = [i for i, (a, b) in enumerate(zip(shown[60], hidden[60])) if abs(a - b) > 8]
        self.assertGreater(len(apart), 100, "the title is there")
        rows = [i // WIDTH for i in apart]
        columns = [i % WIDTH for i in apart]
        self.assertLess(max(rows), HEIGHT // 6, "only the top rows differ")
        self.assertLess(max(columns), WIDTH // 2, "only the left half differs")


class Kicks(unittest.TestCase):
    # A steady spin moves the blurred picture by an amount that drifts by a few per cent from
    # one frame to the next (well under STEP); a new spin moves it by another amount at once.
    STEP = 0.15

    def test_the_spin_changes_within_a_frame_of_each_kick(self):
        seconds = 8
        with harness.Headless(ini=FIGURE_ALONE) as headless:
            music = headless.write("kicks.wav", harness.make_fixture(
                "kicks.wav", "--beat", str(BEATS_PER_MINUTE), "--seconds", str(seconds)))
            out = headless.path("kicks.mkv")
            # Lossless pictures: the codec adds nothing to the motion.
            result = headless.run(*render_args(out, music, "--crf", "0", length=seconds))
            self.assertEqual(result.status, 0, result)
            frames = grey_frames(out, 160, 90, sigma=4)
        self.assertEqual(len(frames), seconds * FPS)
        # How far the picture moves from each frame to the next, and how much that changes
        # against the change around it (so that a slow drift of the motion does not count).
        moved = [0.0] + [math.sqrt(sum((a - b) ** 2 for a, b in zip(frames[k], frames[k - 1])))
                         for k in range(1, len(frames))]
        growth = [0.0, 0.0] + [math.log(moved[k] / moved[k - 1]) for k in range(2, len(moved))]
        steps = {}
        for k in range(5, len(growth) - 3):
            around = sorted(growth[k - 3:k] + growth[k + 1:k + 4])
            steps[k] = abs(growth[k] - (around[2] + around[3]) / 2)
        # A kick at t is first in the spectrum the frame loop reads for the first frame after
        # t: that frame shows the new spin.
        period = 60.0 / BEATS_PER_MINUTE
        kicks = [math.floor(i * period * FPS) + 1 for i in range(int(seconds / period))]
        changes = [k for k, step in steps.items() if step > self.STEP]
        report = " ".join(f"{k}:{step:.2f}" for k, step in steps.items() if step > 0.05)
        for k in changes:
            self.assertTrue(any(abs(k - kick) <= 1 for kick in kicks),
                            f"the spin changed at frame {k}, away from every kick: {report}")
        # A kick may pick a spin that moves the picture as much as the one before (the same
        # speeds, or their reverse): the motion cannot show those. Most show.
        shown = [kick for kick in kicks if any(abs(k - kick) <= 1 for k in changes)]
        self.assertGreaterEqual(len(shown), len(kicks) * 2 // 5, report)


class Refusals(unittest.TestCase):
    def test_bad_requests_get_one_line_and_status_two(self):
        with harness.Headless() as headless:
            out = headless.path("film.mp4")
            cases = [
                (render_args(out, size="641x360"), "--size 641x360"),
                (render_args(out, size="0x0"), "--size 0x0"),
                (render_args(out, size="wide"), "--size wide"),
                (render_args(out, fps=0), "--fps 0"),
                (render_args(out, fps=1000), "--fps 1000"),
                (render_args(out, harness.DEMO, "--start", "-1"), "--start -1"),
                (render_args(out, length=0), "--length 0"),
                (render_args(out, harness.DEMO, "--start", "90"), "--start 90"),
                (render_args(out, harness.DEMO, "--start", "80", length=10), "--start 80"),
                (render_args(out, harness.DEMO, "--crf", "52"), "--crf 52"),
                (render_args(headless.path("film.avi")), ".mp4, .mkv or .webm"),
                (["--render", out], "music"),
            ]
            for args, named in cases:
                with self.subTest(args=args):
                    result = headless.run(*args)
                    self.assertEqual(result.status, 2, result)
                    self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                    self.assertTrue(result.stderr.startswith("veltra: "), result.stderr)
                    self.assertIn(named, result.stderr)
                    self.assertFalse(os.path.exists(out), "no film was made")

    def test_music_that_cannot_load_gets_its_reason_and_status_one(self):
        with harness.Headless() as headless:
            notes = headless.write("notes.txt", "This is not music.\n")
            missing = headless.path("missing.xm")
            for music, reason in ((notes, notes + ": "), (missing, "No such file or directory")):
                with self.subTest(music):
                    result = headless.run(*render_args(headless.path("film.mkv"), music))
                    self.assertEqual(result.status, 1, result)
                    self.assertIn(reason, result.stderr)
                    self.assertFalse(os.path.exists(headless.path("film.mkv")))

    def test_an_existing_file_is_kept_unless_forced(self):
        with harness.Headless() as headless:
            out = headless.write("film.mkv", "an older film")
            result = headless.run(*render_args(out, length=1))
            self.assertNotEqual(result.status, 0, result)
            self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
            self.assertIn("--force", result.stderr)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), b"an older film")
            result = headless.run(*render_args(out, harness.DEMO, "--force", length=1))
            self.assertEqual(result.status, 0, result)
            self.assertEqual(int(probe(out)[0]["video"]["nb_read_frames"]), FPS)
            self.assertEqual(sorted(os.listdir(headless.root)), ["app", "film.mkv", "home"])


def mount_small_tmpfs(folder, size):
    """The argv prefix that runs a command with a full-size-limited tmpfs on folder: mounted
    here when we may, else in a user and mount namespace of its own; None when neither works."""
    if os.geteuid() == 0:
        if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                          capture_output=True).returncode == 0:
            return ()
    probe_run = subprocess.run(["unshare", "-rm", "true"], capture_output=True)
    if probe_run.returncode != 0:
        return None
    script = f'mount -t tmpfs -o size={size} tmpfs "{folder}" && "$@"; s=$?; ls -A "{folder}" >&2; exit $s'
    return ("unshare", "-rm", "sh", "-c", script, "sh")


class NothingHalfWritten(unittest.TestCase):
    def test_an_interrupt_halfway_leaves_no_file_and_status_130(self):
        with harness.Headless() as headless:
            out = headless.path("film.mp4")
            stderr_path = headless.path("stderr")
            with open(stderr_path, "wb") as stderr:
                process = headless.start(*render_args(out, size="1280x720", fps=60, length=None),
                                         stderr=stderr)
            try:
                # Until the progress line (one every few seconds) says half of it is done.
                def halfway():
                    with open(stderr_path, errors="replace") as f:
                        lines = re.findall(r"rendering (\d+)% .*?[\d.]+x real time", f.read())
                    return bool(lines) and int(lines[-1]) >= 50
                harness.wait_until("a progress line of 50 % or more", halfway, 180)
                parts = [name for name in os.listdir(headless.root) if name.endswith(".part")]
                self.assertEqual(len(parts), 1, "the film is being written under another name")
                self.assertFalse(os.path.exists(out))
                process.signal_group(signal.SIGINT)
                self.assertTrue(process.wait_exited(30 * harness.TIMEOUT_SCALE))
                status = process.popen.wait()
            finally:
                process.reap()
            with open(stderr_path, errors="replace") as f:
                text = f.read()
            self.assertEqual(status, 130, text)
            self.assertIn("interrupted", text)
            self.assertEqual(sorted(os.listdir(headless.root)), ["app", "home", "stderr"])

    def test_a_standard_error_nobody_reads_does_not_end_the_render(self):
        with harness.Headless() as headless:
            out = headless.path("film.mkv")
            reader, writer = os.pipe()
            os.close(reader)  # every line written to standard error now fails
            with os.fdopen(writer, "wb") as stderr:
                process = headless.start(*render_args(out, length=2), stderr=stderr)
            try:
                self.assertTrue(process.wait_exited(120 * harness.TIMEOUT_SCALE))
                status = process.popen.wait()
            finally:
                process.reap()
            self.assertEqual(status, 0)
            self.assertEqual(int(probe(out)[0]["video"]["nb_read_frames"]), 2 * FPS)

    def test_a_full_disk_is_reported_and_leaves_no_file(self):
        with harness.Headless() as headless:
            folder = headless.path("small")
            os.mkdir(folder)
            prefix = mount_small_tmpfs(folder, "512k")
            if prefix is None:
                self.skipTest("no tmpfs can be mounted here")
            try:
                result = headless.run(*render_args(os.path.join(folder, "film.mkv")),
                                      argv_prefix=prefix)
                self.assertNotEqual(result.status, 0, result)
                self.assertIn("No space left on device", result.stderr)
                if prefix:
                    # The namespace's shell listed the folder: nothing.
                    self.assertNotRegex(result.stderr.splitlines()[-1], r"\.part|film")
                else:
                    self.assertEqual(os.listdir(folder), [])
            finally:
                if not prefix:
                    subprocess.run(["umount", folder], capture_output=True)


if __name__ == "__main__":
    harness.main()
