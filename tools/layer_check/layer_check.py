#!/usr/bin/env python3
"""Checks that the program's folders include only downwards.

The layer order is written once, in docs/ARCHITECTURE.md, on the line that
starts with "Layers, bottom up:"; folders are separated by " < ". A file of a
folder may include headers of its own folder and of every folder before it;
an include of a later folder, or of a folder of the tree that is no layer
(tests/, tools/, bench/, fuzz/), is reported. Each file belongs to the
longest layer that is a prefix of its path (src/sip/ua before src/sip).
Files outside the layers (tests, tools, benchmarks, fuzz targets) may include
anything and are not read.

    layer_check.py [--root DIR]      exit 0 when every include looks down
"""

import argparse
import os
import re
import sys

ORDER_PREFIX = "Layers, bottom up:"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_order(architecture_path):
    with open(architecture_path, encoding="utf-8") as f:
        for line in f:
            text = line.strip().strip("`")
            if text.startswith(ORDER_PREFIX):
                order = [p.strip().strip("`/") for p in text[len(ORDER_PREFIX):].split("<")]
                order = [p for p in order if p]
                if len(order) != len(set(order)):
                    raise ValueError("a layer is named twice in the order")
                return order
    raise ValueError(f'no line starting "{ORDER_PREFIX}" in {architecture_path}')


def layer_of(path, order):
    """Index of the longest layer that holds path, or None."""
    best = None
    for index, layer in enumerate(order):
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(order[best]):
                best = index
    return best


def source_files(root, order):
    for layer in order:
        top = os.path.join(root, layer)
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                    # A sub-folder that is a layer of its own is read as that layer.
                    if order[layer_of(path, order)] == layer:
                        yield path


def check(root, order):
    """The list of faults, one text each."""
    top_folders = {e for e in os.listdir(root) if os.path.isdir(os.path.join(root, e)) and not e.startswith(".")}
    faults = []
    for path in source_files(root, order):
        own = layer_of(path, order)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if "/" not in target or target.split("/", 1)[0] not in top_folders:
                    continue  # beside the file, or generated into the build tree
                theirs = layer_of(target, order)
                if theirs is None:
                    faults.append(f"{path}:{number}: includes {target}, which is in no layer")
                elif theirs > own:
                    faults.append(f"{path}:{number}: {order[own]} includes {target} of {order[theirs]}, a higher layer")
    return faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    try:
        order = read_order(os.path.join(root, "docs", "ARCHITECTURE.md"))
    except (OSError, ValueError) as error:
        print(f"layer_check: {error}", file=sys.stderr)
        return 2
    missing = [layer for layer in order if not os.path.isdir(os.path.join(root, layer))]
    if missing:
        print("layer_check: no such folder: " + ", ".join(missing), file=sys.stderr)
        return 2
    faults = check(root, order)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer_check: {len(faults)} include(s) against the layer order", file=sys.stderr)
        return 1
    print("layer_check: every include looks down (" + " < ".join(order) + ")")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
