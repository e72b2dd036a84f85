#!/usr/bin/env python3
"""Writes a zip archive whose bytes depend only on the files' names and
contents, never on when or where it was made:
    release-zip.py OUT.zip FOLDER EPOCH FILE...
Each FILE goes into FOLDER/ under its own base name, in sorted order, dated
EPOCH (seconds, UTC, e.g. the commit's time), marked as made on Windows."""
import os
import sys
import time
import zipfile


def main():
    out_path, folder, epoch, files = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    # The zip format's dates start in 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(out_path + ".part", "w") as archive:
        for path in sorted(files, key=os.path.basename):
            entry = zipfile.ZipInfo(folder + "/" + os.path.basename(path), stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 0
            entry.external_attr = 0
            with open(path, "rb") as f:
                archive.writestr(entry, f.read(), compresslevel=9)
    os.replace(out_path + ".part", out_path)


if __name__ == "__main__":
    main()
