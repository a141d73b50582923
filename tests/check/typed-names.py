#!/usr/bin/env python3
"""typed-names.py: the Windows check reads the file the user named, however
the name is typed, and reports as the POSIX check does.

    typed-names.py SOURCE POSIX_CHECK WORK WINDOWS_FOLDER LAUNCHER... WINDOWS_CHECK

LAUNCHER is Wine (tests/check/typed-names-wine.sh) or tarvex-run-win32.

Each case runs in the folder that holds the file, as a user runs the check
from a command prompt there, through the POSIX tarvex-check and through
LAUNCHER (Wine, or the 32-bit runner) with WINDOWS_CHECK.  Only the line
ends and the name as typed (which differs in its separators and its
drive) are made equal; the report, the messages and the exit status must
then be the same.

The private-profile functions of Windows look a name without a folder up
in the Windows folder.  WINDOWS_FOLDER (the Windows folder the launcher's
programs see) gets a clean file under every name used here, so a check
that hands such a name over as typed reports "clean" for a file with
mistakes, and the case fails.
"""
import os
import shutil
import subprocess
import sys

TITLE = "Cessna Skyhawk 172SP"


def windows_path(path):
    """A POSIX path as Windows programs under Wine (and the runner) see it."""
    return "Z:" + path.replace("/", "\\")


def windows_bytes(text, launcher):
    """The bytes a Windows program gets for text: Wine converts the command
    line to the ANSI code page, the 32-bit runner hands the bytes over."""
    runner = os.path.basename(launcher[0]).startswith("tarvex-run-win32")
    return text.encode("utf-8" if runner else "cp1252")


class Cases:
    def __init__(self, source, posix, work, launcher, windows):
        self.source, self.posix, self.work = source, posix, work
        self.launcher, self.windows = launcher, windows
        self.failed = 0
        self.count = 0
        self.env = dict(os.environ)

    def run(self, argv, cwd):
        # Files, not pipes: Wine's own processes outlive the program and
        # keep its standard handles, so a pipe would not end with it.
        out_path, err_path = os.path.join(self.work, "out"), os.path.join(self.work, "err")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            status = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                    env=self.env, timeout=120).returncode
        with open(out_path, "rb") as out, open(err_path, "rb") as err:
            return out.read(), err.read(), status

    def compare(self, name, folder, posix_typed, windows_typed, expect_status=None, same_messages=True):
        """One command line on both sides, compared."""
        self.count += 1
        p_out, p_err, p_status = self.run([self.posix, posix_typed, TITLE], folder)
        w_out, w_err, w_status = self.run(self.launcher + [self.windows, windows_typed, TITLE], folder)
        p_typed, w_typed = posix_typed.encode(), windows_bytes(windows_typed, self.launcher)
        sides = []
        for out, err, typed in ((p_out, p_err, p_typed), (w_out, w_err, w_typed)):
            sides.append((out.replace(b"\r\n", b"\n").replace(typed, b"<FILE>"),
                          err.replace(b"\r\n", b"\n").replace(typed, b"<FILE>")))
        problems = []
        if sides[0][0] != sides[1][0]:
            problems.append("the report differs")
        if same_messages and sides[0][1] != sides[1][1]:
            problems.append("the messages differ")
        opening = b'tarvex-check: cannot open the configuration file "<FILE>": '
        if not same_messages and not all(err.startswith(opening) for _, err in sides):
            problems.append("no clear message")
        if p_status != w_status:
            problems.append("the exit status differs (%d, %d)" % (p_status, w_status))
        if expect_status is not None and p_status != expect_status:
            problems.append("the exit status is %d, not %d" % (p_status, expect_status))
        if problems:
            self.failed += 1
            print("FAIL: %s: %s" % (name, ", ".join(problems)))
            for side, (out, err) in zip(("POSIX", "Windows"), sides):
                print("  %s: %s" % (side, (out[:300] + err[:300]).decode("latin-1")))
        return sides

    def refused(self, name, folder, typed, words):
        """Windows only: the name is refused with a message, exit 2."""
        self.count += 1
        out, err, status = self.run(self.launcher + [self.windows, typed, TITLE], folder)
        text = err.replace(b"\r\n", b"\n").decode("latin-1")
        if status != 2 or words not in text or out:
            self.failed += 1
            print("FAIL: %s: status %d, %r%r" % (name, status, out[:200], text[:300]))


def main():
    source, posix, work, windows_folder = map(os.path.abspath, sys.argv[1:5])
    launcher, windows = sys.argv[5:-1], os.path.abspath(sys.argv[-1])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    cases = Cases(source, posix, work, launcher, windows)
    clean = os.path.join(source, "docs/TARVEX5.cfg")
    mistakes = os.path.join(source, "tests/check/mistakes.cfg")
    files = {"clean.cfg": clean, "mistakes.cfg": mistakes,
             "my clean.cfg": clean, "my mistakes.cfg": mistakes}
    # A clean file of every name in the Windows folder: what a bare name
    # handed over as typed would check.  The 32-bit runner takes the
    # folder from TARVEX_WIN32_WINDOWS; Wine has its prefix's.
    os.makedirs(windows_folder, exist_ok=True)
    cases.env["TARVEX_WIN32_WINDOWS"] = windows_folder
    for name in files:
        shutil.copy(clean, os.path.join(windows_folder, name))

    for folder_name in ("panel", "Zürich Ölberg"):
        folder = os.path.join(work, folder_name)
        os.makedirs(folder)
        for name, origin in files.items():
            shutil.copy(origin, os.path.join(folder, name))
            full = os.path.join(folder, name)
            status = 0 if origin == clean else 1
            for way, p_typed, w_typed in (("bare", name, name),
                                          ("dot", "./" + name, ".\\" + name),
                                          ("full", full, windows_path(full))):
                cases.compare("%s/%s, %s" % (folder_name, name, way), folder, p_typed, w_typed, status)

    # Names that name no file: a clear message and exit 2 on both sides.
    bad = os.path.join(work, "bad")
    os.makedirs(os.path.join(bad, "folder.cfg"))
    os.mkfifo(os.path.join(bad, "pipe.cfg"))
    # The same words on both sides where both systems have the same thing
    # there; Wine shows no POSIX pipe and no name of 300 characters.
    long_name = "n" * 300 + ".cfg"
    for name, same in (("folder.cfg", True), ("missing.cfg", True), ("pipe.cfg", False), (long_name, False)):
        cases.compare("bad/%s" % name[:20], bad, name, name, 2, same)
        cases.compare("bad/.\\%s" % name[:20], bad, "./" + name, ".\\" + name, 2, same)
    # Windows only: device names that open no file, in any folder and with
    # any extension, and characters no file name holds.
    for name in ("CON", "nul", "NUL.cfg", "com1", "lpt9.ini", ".\\aux", "C:\\panel\\con.cfg"):
        cases.refused("device %s" % name, bad, name, "a device name that Windows reserves")
    for name in ("what?.cfg", "pan*.cfg", "panel\\a:b.cfg"):
        cases.refused("invalid %s" % name, bad, name, "a file name cannot hold")

    print("typed names: %d cases, %d failed" % (cases.count, cases.failed))
    return 1 if cases.failed else 0


if __name__ == "__main__":
    sys.exit(main())
