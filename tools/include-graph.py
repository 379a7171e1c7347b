#!/usr/bin/env python3
"""Draws host/'s folders from their #include lines and fails when an
include runs back up to host/'s top, when folders include each other in a
circle, or when a windows_* file lies at host/'s top; and when the
language server (lsp/) includes anything of host/, or the library both
share (common/) includes host/ or lsp/.

Usage: tools/include-graph.py [SOURCE_ROOT]   (prints one line per folder)
"""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
include = re.compile(r'^\s*#\s*include\s+"host/([^"]+)"', re.M)


def folder_of(path):
    """host/walk/x.h -> 'walk'; host/x.h -> '' (the top)."""
    parts = path.split("/")
    return parts[0] if len(parts) > 1 else ""


edges = {}
problems = []
for dirpath, _, names in os.walk(os.path.join(root, "host")):
    for name in sorted(names):
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.relpath(os.path.join(dirpath, name), os.path.join(root, "host")).replace(os.sep, "/")
        here = folder_of(path)
        if here == "" and name.startswith("windows_"):
            problems.append(f"host/{path}: a Windows twin at host/'s top")
        edges.setdefault(here, set())
        with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
            for target in include.findall(f.read()):
                there = folder_of(target)
                if there == here:
                    continue
                if there == "":
                    problems.append(f"host/{path} includes host/{target}: back up to host/'s top")
                    continue
                edges[here].add(there)
                edges.setdefault(there, set())


# What one program's folder may not reach into: lsp/ and the host share
# only common/, which stands below them both.
kept_apart = {"lsp": ("host",), "common": ("host", "lsp")}
any_include = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"', re.M)
for folder, forbidden in kept_apart.items():
    for dirpath, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
            with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                for top in any_include.findall(f.read()):
                    if top in forbidden:
                        problems.append(f"{path} includes {top}/: {folder}/ may not reach into {top}/")


def circle_from(start):
    """A path of folders from start back to start, or None."""
    stack = [(start, [start])]
    seen = set()
    while stack:
        node, path = stack.pop()
        for nxt in sorted(edges[node]):
            if nxt == start:
                return path + [start]
            if nxt not in seen:
                seen.add(nxt)
                stack.append((nxt, path + [nxt]))
    return None


for folder in sorted(edges):
    circle = circle_from(folder)
    if circle:
        problems.append("a circle: " + " -> ".join(f or "(top)" for f in circle))
        break

for folder in sorted(edges, key=lambda f: (f != "", f)):
    print(f"host/{folder + '/' if folder else ''} -> " + (", ".join(sorted(edges[folder])) or "(nothing)"))
for problem in problems:
    print("include-graph: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
