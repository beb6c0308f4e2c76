#!/usr/bin/python3
"""Writes a ZIP archive for the updater tests with python's zipfile.

usage: make_zip.py <archive> <entries.json>
entries.json: a list of entries {"name": str, "data": str, "mode": int (Unix mode, optional),
"symlink": bool, "system": 0|3 (made on DOS or Unix, default 3), "stored": bool,
"file": path whose bytes are the data, "declared_size": int (the size the headers claim)}.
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
            if "file" in e:
                with open(e["file"], "rb") as f:
                    z.writestr(info, f.read())
            else:
                z.writestr(info, e.get("data", "").encode("utf-8"))
    lies = {e["name"]: e["declared_size"] for e in entries if "declared_size" in e}
    if lies:
        declare(archive, lies)


def declare(archive, sizes):
    """Patches the uncompressed size in the local and central headers of the named entries."""
    with zipfile.ZipFile(archive) as z:
        offsets = {i.filename: i.header_offset for i in z.infolist() if i.filename in sizes}
    data = bytearray(open(archive, "rb").read())
    for name, offset in offsets.items():
        data[offset + 22:offset + 26] = sizes[name].to_bytes(4, "little")
    at = data.find(b"PK\x01\x02")
    while at >= 0:
        n, m, k = (int.from_bytes(data[at + o:at + o + 2], "little") for o in (28, 30, 32))
        name = data[at + 46:at + 46 + n].decode("utf-8")
        if name in sizes:
            data[at + 24:at + 28] = sizes[name].to_bytes(4, "little")
        at = data.find(b"PK\x01\x02", at + 46 + n + m + k)
    open(archive, "wb").write(data)


if __name__ == "__main__":
    main()
