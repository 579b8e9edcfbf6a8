#!/usr/bin/env python3
"""Prints which top folders of the product include headers of which others, with the number
of #include lines behind each arrow, and flags every arrow that goes uphill: from a folder to
one above it in the layering (kit, then platform, then the subsystems, then the shell).
    scripts/include_graph.py [SOURCE_ROOT]
Exits non-zero when an arrow goes uphill or a folder is missing from the layering."""
import collections
import os
import re
import sys

# Bottom first. A folder may include the headers of folders listed before it.
LAYERS = [
    "kit/base", "kit/db", "kit/dxf", "kit/dwg", "kit/gi", "kit/gs", "shxfont",
    "platform/widgets", "platform/imaging", "res", "platform",
    "printing/core", "printing/printers", "printing/print", "printing/editor", "printing/pagesetup",
    "imageview/psd", "imageview", "browser",
    "shell/options", "shell/services", "shell/layers", "shell/drawing", "shell/frame", "shell/app",
    "shell",
]
SOURCES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
product = ("kit", "shxfont", "platform", "res", "printing", "imageview", "browser", "shell")


def folder_of(rel):
    """The deepest folder of LAYERS holding the file, or None."""
    best = None
    for f in LAYERS:
        if rel.startswith(f + "/") and (best is None or len(f) > len(best)):
            best = f
    return best


files = []
for top in product:
    for base, dirs, names in os.walk(os.path.join(root, top)):
        dirs.sort()
        for n in sorted(names):
            if n.endswith(SOURCES):
                files.append(os.path.relpath(os.path.join(base, n), root))

where = {}  # header name -> folder
unplaced = set()
for rel in files:
    f = folder_of(rel)
    if f is None:
        unplaced.add(os.path.dirname(rel))
    elif rel.endswith((".h", ".hpp")):
        where.setdefault(os.path.basename(rel), f)

arrows = collections.Counter()
for rel in files:
    src = folder_of(rel)
    if src is None:
        continue
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as fh:
        for line in fh:
            m = INCLUDE.match(line)
            if not m:
                continue
            dst = where.get(os.path.basename(m.group(1)))
            if dst and dst != src:
                arrows[(src, dst)] += 1

rank = {f: i for i, f in enumerate(LAYERS)}
uphill = 0
for src in LAYERS:
    outs = sorted(((d, n) for (s, d), n in arrows.items() if s == src), key=lambda x: rank[x[0]])
    if not outs and not any(folder_of(r) == src for r in files):
        continue
    parts = []
    for dst, n in outs:
        mark = ""
        if rank[dst] > rank[src]:
            mark = " UPHILL"
            uphill += 1
        parts.append(f"{dst} ({n}){mark}")
    print(f"{src:20} -> " + (", ".join(parts) if parts else "-"))
for d in sorted(unplaced):
    print(f"not in the layering: {d}")
print(f"{sum(arrows.values())} includes across folders, {len(arrows)} arrows, {uphill} uphill")
sys.exit(1 if uphill or unplaced else 0)
