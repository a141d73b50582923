#!/usr/bin/env python3
"""mkzip.py: a zip archive whose bytes depend only on the files' contents.

    mkzip.py FOLDER ARCHIVE

Every regular file below FOLDER goes in under its path relative to FOLDER
(with "/"), in sorted order, with the same time stamp (1980-01-01 00:00),
the same permissions (0644; 0755 for .exe and .dll, as Windows does not
care and Unix unzip keeps them runnable), no directory entries, no extra
fields and the same compression.  The same files thus give the same
archive, whoever packs them and when.
"""
import os
import sys
import zipfile

FIXED_TIME = (1980, 1, 1, 0, 0, 0)


def files_below(folder):
    found = []
    for base, dirs, names in os.walk(folder):
        dirs.sort()
        for name in names:
            path = os.path.join(base, name)
            if os.path.isfile(path) and not os.path.islink(path):
                found.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    return sorted(found)


def pack(folder, archive):
    tmp = archive + ".part"
    with zipfile.ZipFile(tmp, "w") as z:
        for name in files_below(folder):
            info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            runnable = name.lower().endswith((".exe", ".dll"))
            info.external_attr = (0o100755 if runnable else 0o100644) << 16
            with open(os.path.join(folder, name), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(tmp, archive)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: mkzip.py FOLDER ARCHIVE")
    pack(sys.argv[1], sys.argv[2])
