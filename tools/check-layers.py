#!/usr/bin/env python3
"""Checks that includes point one way: down the layers of tools/layers.txt.

    tools/check-layers.py [top folder] [--layers FILE]

Scans the #include "..." lines of src/, sim/ and remotelib/ below the top folder (the
repository by default). Fails (exit 1) on an include of a higher layer, naming the file,
the line and both layers, and on a folder with sources that the layer file does not name.
An include is looked up beside the including file, then below src/, then below the top
folder; one that names no folder of the tree (a generated file) is not checked.
"""
import os
import re
import sys

SCANNED = ("src", "sim", "remotelib")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_layers(path):
    """Returns (layer of each folder, rank of each layer: 0 highest) or raises ValueError."""
    order, folders = None, {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            key, sep, value = line.partition(":")
            if not sep:
                raise ValueError(f"{path}:{number}: expected 'layer: folders' or 'order: a -> b'")
            key = key.strip()
            if key == "order":
                order = [name.strip() for name in value.split("->")]
                continue
            for folder in value.split():
                folder = folder.strip("/")
                if folder in folders:
                    raise ValueError(f"{path}:{number}: {folder} is named twice")
                folders[folder] = key
    if not order:
        raise ValueError(f"{path}: no 'order:' line")
    rank = {name: i for i, name in enumerate(order)}
    for folder, layer in folders.items():
        if layer not in rank:
            raise ValueError(f"{path}: layer '{layer}' of {folder} is not in the order")
    return folders, rank


def source_folders(top):
    for root in SCANNED:
        base = os.path.join(top, root)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            names = sorted(n for n in filenames if n.endswith(SOURCE_ENDINGS))
            if names:
                yield os.path.relpath(dirpath, top).replace(os.sep, "/"), names


def resolve(top, folder, name):
    """The folder (relative to top) of the included file, or None when it is not in the tree."""
    for base in (os.path.join(top, folder), os.path.join(top, "src"), top):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return os.path.relpath(os.path.dirname(candidate), top).replace(os.sep, "/")
    # A generated header (common/Version.h) still belongs to the folder it names.
    head = os.path.dirname(name)
    for base in ("src", ""):
        candidate = os.path.normpath(os.path.join(top, base, head)) if head else None
        if candidate and os.path.isdir(candidate):
            return os.path.relpath(candidate, top).replace(os.sep, "/")
    return None


def check(top, layers_file):
    folders, rank = read_layers(layers_file)
    faults = []
    for folder, names in source_folders(top):
        if folder not in folders:
            faults.append(f"{folder}: folder has no layer in {os.path.relpath(layers_file, top)}")
            continue
        layer = folders[folder]
        for name in names:
            path = os.path.join(top, folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = resolve(top, folder, m.group(1))
                    if target is None:
                        continue
                    other = folders.get(target)
                    if other is None:
                        if not target.startswith(SCANNED):
                            continue  # tools/ and tests/ are no layer of the program
                        faults.append(f"{folder}/{name}:{number}: includes \"{m.group(1)}\" "
                                      f"of {target}, a folder with no layer")
                        continue
                    if rank[other] < rank[layer]:
                        faults.append(f"{folder}/{name}:{number}: includes \"{m.group(1)}\": "
                                      f"{layer} ({folder}) -> {other} ({target}) points up a layer")
    return faults


def main(argv):
    args = argv[1:]
    layers_file = None
    if "--layers" in args:
        i = args.index("--layers")
        layers_file = args[i + 1]
        del args[i:i + 2]
    top = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    layers_file = layers_file or os.path.join(top, "tools", "layers.txt")
    try:
        faults = check(top, layers_file)
    except (OSError, ValueError) as e:
        print(f"layers: {e}", file=sys.stderr)
        return 2
    for fault in faults:
        print(f"layers: {fault}", file=sys.stderr)
    if faults:
        print(f"layers: {len(faults)} fault(s); the allowed direction is in {layers_file}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
