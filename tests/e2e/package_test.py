"""The installed game and its Debian package, as a user or a distribution meets them."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from xgame import check_launches_the_game

BUILD = os.environ["ZERRIT_BUILD_DIR"]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ID = "org.zerrit.Zerrit"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def run(*command, **options):
    return subprocess.run(list(command), capture_output=True, text=True, timeout=300, **options)


def check_tree(test, usr, bindir):
    """Everything a desktop looks for, in an installed tree."""
    for path in ["%s/zerrit" % bindir, "libexec/zerrit/zerrit", "share/zerrit/SigmaFive.otf",
                 "share/applications/%s.desktop" % ID, "share/metainfo/%s.metainfo.xml" % ID,
                 "share/man/man6/zerrit.6.gz", "share/icons/hicolor/scalable/apps/%s.svg" % ID,
                 "share/doc/zerrit/copyright"]:
        test.assertTrue(os.path.lexists(os.path.join(usr, path)), path)
    for size in ICON_SIZES:
        icon = os.path.join(usr, "share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, ID))
        with open(icon, "rb") as f:
            header = f.read(24)
        test.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n", icon)
        width, height = int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
        test.assertEqual((width, height), (size, size), icon)
    test.assertTrue(os.path.islink(os.path.join(usr, "share/zerrit/SigmaFive.otf")),
                    "the font is a link to the system's, not a copy")
    entry = os.path.join(usr, "share/applications/%s.desktop" % ID)
    with open(entry) as f:
        text = f.read()
    test.assertIn("Icon=%s\n" % ID, text)
    test.assertIn("StartupWMClass=%s\n" % ID, text, "docks match the window's class to it")
    with open(os.path.join(usr, "share/metainfo/%s.metainfo.xml" % ID)) as f:
        metainfo = f.read()
    test.assertIn("<project_license>MIT</project_license>", metainfo)
    test.assertNotIn("https://", metainfo, "no address that does not exist")
    with open(os.path.join(usr, "share/doc/zerrit/copyright")) as f:
        test.assertIn("License: Expat", f.read())
    for check in (["desktop-file-validate", entry],
                  ["appstreamcli", "validate", "--no-net",
                   os.path.join(usr, "share/metainfo/%s.metainfo.xml" % ID)]):
        result = run(*check)
        test.assertEqual(result.returncode, 0, result.stdout + result.stderr)
    manual = run("man", "--warnings", "-l", os.path.join(usr, "share/man/man6/zerrit.6.gz"),
                 env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
    test.assertEqual((manual.returncode, manual.stderr), (0, ""))
    plain = re.sub(".\b", "", manual.stdout)  # without the overstrikes of bold and underline
    test.assertIn("ZERRIT_SEED", plain)
    lexgrog = run("lexgrog", os.path.join(usr, "share/man/man6/zerrit.6.gz"))
    test.assertEqual(lexgrog.returncode, 0, lexgrog.stdout + lexgrog.stderr)


class Installed(unittest.TestCase):
    def test_installed_tree_holds_everything_a_desktop_looks_for(self):
        prefix = tempfile.mkdtemp(prefix="zerrit-installed-")
        self.addCleanup(shutil.rmtree, prefix, True)
        result = run("cmake", "--install", BUILD, "--prefix", prefix)
        self.assertEqual(result.returncode, 0, result.stderr)
        check_tree(self, prefix, "bin")


class OddFolder(unittest.TestCase):
    def test_documents_and_icons_build_in_a_folder_with_shell_characters(self):
        parent = tempfile.mkdtemp(prefix="zerrit-it's & $HOME ")
        self.addCleanup(shutil.rmtree, parent, True)
        source, build = os.path.join(parent, "source"), os.path.join(parent, "build")
        shutil.copytree(SOURCE, source, ignore=shutil.ignore_patterns("build*", ".git"))
        configured = run("cmake", "-S", source, "-B", build, "-DZERRIT_TESTS=OFF",
                         "-DZERRIT_BENCH=OFF")
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
        built = run("cmake", "--build", build, "--target", "documents", "icons")
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        manual = run("zcat", os.path.join(build, "zerrit.6.gz"))
        self.assertIn(".TH ZERRIT 6", manual.stdout)


class DebianPackage(unittest.TestCase):
    def test_package_builds_passes_lintian_and_its_launcher_starts_the_game(self):
        folder = tempfile.mkdtemp(prefix="zerrit-deb-")
        self.addCleanup(shutil.rmtree, folder, True)
        built = run("bash", os.path.join(SOURCE, "scripts", "package.sh"), folder)
        self.assertEqual(built.returncode, 0, built.stdout[-2000:] + built.stderr[-2000:])
        (package,) = glob.glob(os.path.join(folder, "zerrit_*.deb"))

        info = run("dpkg-deb", "--info", package).stdout
        depends = next(line for line in info.splitlines() if line.strip().startswith("Depends:"))
        for dependency in ("fonts-dejavu-core", "libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libc6"):
            self.assertIn(dependency, depends)
        lint = run("lintian", "--tag-display-limit", "0", package)
        errors = [line for line in lint.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], lint.stdout)

        tree = os.path.join(folder, "tree")
        self.assertEqual(run("dpkg-deb", "-x", package, tree).returncode, 0)
        usr = os.path.join(tree, "usr")
        # The font link is relative within /usr: outside a real /usr it leads to the system's.
        font_dir = os.path.join(usr, "share/fonts/truetype/dejavu")
        os.makedirs(font_dir)
        os.symlink(os.environ["ZERRIT_FONT"], os.path.join(font_dir, "DejaVuSans.ttf"))
        check_tree(self, usr, "games")
        check_launches_the_game(self, (os.path.join(usr, "games", "zerrit"),), "from-the-package")


if __name__ == "__main__":
    unittest.main()
