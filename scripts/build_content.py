#!/usr/bin/env python3
"""Builds the content as it ships: every bundle of the catalog that names a "source" folder
becomes a ZIP archive of its assets' files, and the catalog is written again with that bundle's
own path, its archive's size and its options with the archive's CRC-32 and MD5 hash (the hash is
the cache's key), and without the folder.

  build_content.py --content DIR --out DIR

writes OUT/catalog.json and OUT/remote/<the last part of the bundle's path>, the archives for
the bundle server. The archives are the same bytes whenever the files are: entries in name
order, with fixed times and modes. Standard library only.
"""

import argparse
import binascii
import hashlib
import io
import json
import os
import posixpath
import sys
import urllib.parse
import zipfile


def archive(folder, paths):
    """The ZIP archive of the files under folder, as bytes."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as zip_file:
        for path in sorted(set(paths)):
            entry = zipfile.ZipInfo(path, date_time=(1980, 1, 1, 0, 0, 0))
            entry.create_system = 3
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, *path.split("/")), "rb") as f:
                zip_file.writestr(entry, f.read(), compresslevel=9)
    return out.getvalue()


def archive_name(bundle):
    name = posixpath.basename(urllib.parse.urlsplit(bundle["path"]).path)
    if not name or name in (".", ".."):
        sys.exit(f"build_content: bundle '{bundle['name']}': its path names no archive file")
    return name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--content", required=True, help="the content folder, as it stands")
    parser.add_argument("--out", required=True, help="where the shipped content goes")
    args = parser.parse_args()

    with open(os.path.join(args.content, "catalog.json"), encoding="utf-8") as f:
        catalog = json.load(f)
    remote = os.path.join(args.out, "remote")
    os.makedirs(remote, exist_ok=True)
    for bundle in catalog["bundles"]:
        source = bundle.pop("source", None)
        if source is None:
            continue
        paths = [a["path"] for a in catalog["assets"] if a["bundle"] == bundle["name"]]
        data = archive(os.path.join(args.content, *source.split("/")), paths)
        name = archive_name(bundle)
        with open(os.path.join(remote, name + ".tmp"), "wb") as f:
            f.write(data)
        os.replace(os.path.join(remote, name + ".tmp"), os.path.join(remote, name))
        bundle["size"] = len(data)
        options = bundle.setdefault("options", {})
        options["crc"] = binascii.crc32(data)
        options["hash"] = hashlib.md5(data).hexdigest()

    built = os.path.join(args.out, "catalog.json")
    with open(built + ".tmp", "w", encoding="utf-8") as f:
        json.dump(catalog, f, indent=1, ensure_ascii=False)
        f.write("\n")
    os.replace(built + ".tmp", built)


if __name__ == "__main__":
    main()
