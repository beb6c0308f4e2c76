#!/usr/bin/python3
"""Writes a ZIP archive for the updater tests with python's zipfile.

usage: make_zip.py <archive> <entries.json>
entries.json: a list of entries {"name": str, "data": str, "mode": int (Unix mode, optional),
"symlink": bool, "system": 0|3 (made on DOS or Unix, default 3), "stored": bool}.
"""
import json
import sys
import zipfile


def main():
    archive, listing = sys.argv[1], sys.argv[2]
    with open(listing, encoding="utf-8") as f:
        entries = json.load(f)
    with zipfile.ZipFile(archive, "w") as z:
        for e in entries:
            info = zipfile.ZipInfo(e["name"], date_time=(2024, 1, 31, 9, 0, 0))
            info.compress_type = zipfile.ZIP_STORED if e.get("stored", True) else zipfile.ZIP_DEFLATED
            info.create_system = e.get("system", 3)
            if e.get("symlink"):
                info.external_attr = (0o120777 << 16)
            elif "mode" in e:
                info.external_attr = (e["mode"] << 16)
            elif info.create_system == 3:
                info.external_attr = (0o100644 << 16)
            z.writestr(info, e.get("data", "").encode("utf-8"))


if __name__ == "__main__":
    main()
