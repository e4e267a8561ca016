"""What the sound server hears from the program: the configured file plays at start-up only
when both auto-play and sound are on, the volume setting scales it, and the speakers' mute
switch is given back as it was found."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

MUSIC = "tone.wav"
SPEAKER_BUTTON = (580, 568)  # centre of the speaker button of the panel at the bottom centre


class Audio(unittest.TestCase):
    def start_with_music(self, session, **settings):
        """Writes the INI naming the tone by its full path, starts the program and waits until
        it is drawing frames."""
        session.write_file(os.path.basename(session.ini_path),
                           harness.music_ini(os.path.join(session.folder, MUSIC), **settings))
        run = session.start()
        window = run.main_window()
        run.wait_for_title(window, r"Veltra - FPS = (\d+)", accept=lambda m: int(m.group(1)) > 0)
        return run, window

    def test_StartUpPlaysTheFileOnlyWhenAutoPlayAndSoundAreOn(self):
        cases = [
            # auto play, enable sound, heard
            (1, 1, True),
            (1, 0, False),
            (0, 1, False),
        ]
        for auto_play, enable_sound, heard in cases:
            with self.subTest(auto_play=auto_play, enable_sound=enable_sound), \
                    harness.Session(files={MUSIC: harness.sine_wav(30)}) as session:
                run, window = self.start_with_music(session, auto_play=auto_play,
                                                    enable_sound=enable_sound)
                if heard:
                    session.wait_for_sound()
                    self.assertGreater(session.record(1.0).rms(), 0.1)
                else:
                    recording = session.record(1.5)
                    self.assertLess(recording.peak(), 0.001, "the sink is not silent")
                result = run.close(window)
                self.assertEqual(result.status, 0, result.stderr)

    def test_AFileThatCannotBeLoadedGivesOneMessageAndTheProgramRunsOnInSilence(self):
        # The box says "Can't load file"; standard error adds the path and each loader's
        # reason, once when both loaders failed alike.
        cases = [
            ("a text file", {MUSIC: "not music at all\n"},
             "not a recognised audio format"),
            ("a missing file", {}, "No such file or directory"),
        ]
        for what, files, reasons in cases:
            with self.subTest(what), harness.Session(files=files) as session:
                session.write_file(os.path.basename(session.ini_path),
                                   harness.music_ini(os.path.join(session.folder, MUSIC)))
                run = session.start()
                run.wait_for_stderr("Can't load file")
                run.dismiss(run.dialog())
                window = run.main_window()
                run.wait_for_frames(window)
                self.assertLess(session.record(1.0).peak(), 0.001, "the sink is not silent")
                result = run.close(window)
                self.assertEqual(result.status, 0, result.stderr)
                path = os.path.join(session.folder, MUSIC)
                self.assertEqual(result.stderr,
                                 f"veltra: Error: Can't load file: {path}: {reasons}\n")
                self.assertIn(("Music", "File", os.path.join(session.folder, MUSIC)),
                              harness.parse_ini(result.ini))

    def test_HalfTheVolumeGivesHalfTheAmplitude(self):
        with harness.Session(files={MUSIC: harness.sine_wav(30)}) as session:
            levels = {}
            for volume in (100, 50):
                run, window = self.start_with_music(session, volume=volume)
                session.wait_for_sound()
                levels[volume] = session.record(1.0).rms()
                result = run.close(window)
                self.assertEqual(result.status, 0, result.stderr)
            self.assertGreater(levels[100], 0.1)
            self.assertAlmostEqual(levels[50] / levels[100], 0.5, delta=0.025,
                                   msg=f"RMS at 100: {levels[100]:.4f}, at 50: {levels[50]:.4f}")

    def test_SpeakerMuteIsGivenBackAtExitAfterTheSpeakerButtonFlippedIt(self):
        for muted_at_start in (False, True):
            with self.subTest(muted_at_start=muted_at_start), \
                    harness.Session(files={MUSIC: harness.sine_wav(30)}) as session:
                session.set_sink_muted(muted_at_start)
                run, window = self.start_with_music(session)
                session.click(window, *SPEAKER_BUTTON)
                harness.wait_until("the speaker button to flip the sink's mute",
                                   lambda: session.sink_muted() != muted_at_start, 20)
                result = run.close(window)
                self.assertEqual(result.status, 0, result.stderr)
                self.assertEqual(session.sink_muted(), muted_at_start)


if __name__ == "__main__":
    harness.main()
