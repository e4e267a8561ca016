"""Installing the player: `cmake --install` and `make install PREFIX=...` put the executable, the
desktop entry, the icons and the manual page where a desktop finds them, with the permissions a
package would give them, and `make install` builds in the build folder it is given, no other."""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


EXECUTABLE = "bin/veltra"
DATA_FILES = [
    "share/applications/veltra.desktop",
    "share/icons/hicolor/48x48/apps/veltra.png",
    "share/icons/hicolor/128x128/apps/veltra.png",
    "share/icons/hicolor/256x256/apps/veltra.png",
    "share/icons/hicolor/scalable/apps/veltra.svg",
    "share/man/man1/veltra.1",
    "share/veltra/veltra-demo.xm",  # what an installed copy's first run plays
]

# The formats table: each extension the player opens (and each playlist it reads) with its
# MIME types, rows of the form {"ogg", {"audio/ogg", "audio/x-vorbis+ogg"}, OggVorbis}.
FORMATS_TABLE = os.path.join(harness.SOURCE, "utils", "formats.cpp")
FORMAT_ROW = re.compile(r'\{\s*"([a-z0-9]+)",\s*\{([^{}]*)\},\s*\w+\s*\}')
MIME_DATABASE = "/usr/share/mime"

TOOL_TIMEOUT = 600  # make install may have to build the player first


def run(argv, **kwargs):
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=TOOL_TIMEOUT * harness.TIMEOUT_SCALE, **kwargs)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed ({done.returncode}):\n{done.stdout}\n"
                             f"{done.stderr}")
    return done


def desktop_entry(text):
    """The keys of the [Desktop Entry] group."""
    keys = {}
    group = None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            group = line[1:-1]
        elif group == "Desktop Entry" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key.strip()] = value.strip()
    return keys


def format_types():
    """The formats table's MIME types of each extension: {extension: [type]}."""
    with open(FORMATS_TABLE, encoding="utf-8") as f:
        rows = FORMAT_ROW.findall(f.read())
    return {extension: re.findall(r'"([^"]+)"', types) for extension, types in rows}


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def files_under(root):
    return sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names)


class Install(unittest.TestCase):
    def setUp(self):
        self.build = os.path.dirname(harness.PROGRAM)
        self.root = tempfile.mkdtemp(prefix="veltra-install.")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def install_with(self, how, prefix):
        if how == "cmake --install":
            run(["cmake", "--install", self.build, "--prefix", prefix])
        else:
            # CMAKE_FLAGS left empty: the build folder keeps the configuration it has.
            run(["make", "-C", harness.SOURCE, "--no-print-directory", "install",
                 f"PREFIX={prefix}", f"BUILD={self.build}", "CMAKE_FLAGS="])

    def assertInstalled(self, prefix):
        self.assertEqual(files_under(prefix), sorted([EXECUTABLE, *DATA_FILES]))
        mode = os.stat(os.path.join(prefix, EXECUTABLE)).st_mode
        self.assertEqual(stat.S_IMODE(mode), 0o755, f"{EXECUTABLE}: {oct(mode)}")
        for name in DATA_FILES:
            mode = os.stat(os.path.join(prefix, name)).st_mode
            self.assertEqual(stat.S_IMODE(mode), 0o644, f"{name}: {oct(mode)}")
        with open(os.path.join(prefix, EXECUTABLE), "rb") as installed, \
                open(harness.PROGRAM, "rb") as built:
            self.assertEqual(installed.read(4), b"\x7fELF")
            self.assertEqual(os.path.getsize(installed.name), os.path.getsize(built.name))

    def test_BothWaysOfInstallingPutEveryFileInPlaceWithItsPermissions(self):
        for how in ("cmake --install", "make install"):
            with self.subTest(how):
                prefix = os.path.join(self.root, how.replace(" ", "-"))
                self.install_with(how, prefix)
                self.assertInstalled(prefix)

    def test_MakeInstallBuildsInTheGivenFolderAndNoOther(self):
        # A dry run lists every command make would run, the silent ones included.
        done = run(["make", "-C", harness.SOURCE, "--no-print-directory", "-n", "install",
                    f"PREFIX={self.root}", f"BUILD={self.build}", "CMAKE_FLAGS="])
        folders = re.findall(r"(?:-B|ninja -C|cmake --install)\s+(\S+)", done.stdout)
        self.assertGreaterEqual(len(folders), 3, done.stdout)
        self.assertEqual(set(folders), {self.build}, done.stdout)
        self.assertRegex(done.stdout, rf"(?m)^ninja -C {re.escape(self.build)} .*\bveltra$",
                         "make install builds more than the player")

    def test_DesktopEntryIsValidAndNamesThePlayerAndItsFormats(self):
        prefix = os.path.join(self.root, "prefix")
        self.install_with("cmake --install", prefix)
        path = os.path.join(prefix, "share/applications/veltra.desktop")
        if shutil.which("desktop-file-validate"):
            done = subprocess.run(["desktop-file-validate", path], capture_output=True,
                                  text=True, timeout=60)
            self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))
        with open(path, encoding="utf-8") as f:
            entry = desktop_entry(f.read())
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "Veltra")
        self.assertEqual(entry["Exec"], "veltra %U")
        self.assertEqual(entry["Icon"], "veltra")
        self.assertIn("music", entry["Comment"].lower())
        self.assertEqual(entry["Categories"].rstrip(";").split(";"),
                         ["AudioVideo", "Audio", "Player"])
        # The types are the formats table's: every type of every format, and no other; each
        # must be one the desktop's shared MIME database knows.
        types = entry["MimeType"].rstrip(";").split(";")
        table = format_types()
        for extension in ("xm", "mp3", "ogg", "flac", "m3u"):  # the table was read
            self.assertIn(extension, table)
        for extension, wanted in table.items():
            with self.subTest(extension=extension):
                self.assertEqual([mime for mime in wanted if mime not in types], [])
        known = {mime for wanted in table.values() for mime in wanted}
        for mime in types:
            with self.subTest(mime=mime):
                self.assertIn(mime, known, "a type the player cannot open")
                if os.path.isdir(MIME_DATABASE):
                    self.assertTrue(os.path.isfile(os.path.join(MIME_DATABASE, mime + ".xml")),
                                    f"{mime} is not in the shared MIME database")

    def test_IconsHaveTheSizesTheirFoldersName(self):
        prefix = os.path.join(self.root, "prefix")
        self.install_with("cmake --install", prefix)
        for size in (48, 128, 256):
            with self.subTest(size=size):
                path = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/veltra.png")
                self.assertEqual(png_size(path), (size, size))
        with open(os.path.join(prefix, "share/icons/hicolor/scalable/apps/veltra.svg"),
                  encoding="utf-8") as f:
            self.assertRegex(f.read(), r"<svg[\s>]")

    def test_ManualPageFormatsAndListsTheKeys(self):
        prefix = os.path.join(self.root, "prefix")
        self.install_with("cmake --install", prefix)
        path = os.path.join(prefix, "share/man/man1/veltra.1")
        with open(path, encoding="utf-8") as f:
            source = f.read()
        self.assertRegex(source.splitlines()[0], r'^\.TH VELTRA 1 ')
        env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0", LANG="C.UTF-8")
        if shutil.which("man"):
            argv = ["man", "-l", "-P", "cat", path]
        elif shutil.which("groff"):
            argv = ["groff", "-man", "-Tutf8", "-ww", path]
        else:
            self.skipTest("neither man nor groff is installed; only the header was checked")
        done = subprocess.run(argv, capture_output=True, text=True, timeout=60, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr.strip(), "", "the formatter warned")
        text = re.sub(r".\x08", "", done.stdout)  # overstrike bold and underline
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "FILES"):
            self.assertRegex(text, rf"(?m)^{heading}$")
        for key in ("F1", "F4", "F9", "Ctrl+O", "Space", "Escape"):
            self.assertIn(key, text)
        self.assertIn("veltra.ini", text)


if __name__ == "__main__":
    harness.main()
