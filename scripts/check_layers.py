#!/usr/bin/env python3
"""Checks that the folders of kit/, door/ and platform/ include one another only downwards.

The folders are layers, listed in ORDER from the bottom up. A file may include a header of its own
folder or of a folder below it. An include that points up, and any cycle between folders, fails the
check with the file and line; so does a folder the order does not know.

Upward includes that are known and not yet replaced by a hook are listed in KNOWN (one
"file -> header" a line). The list may only shrink: an upward include not on it fails, and an entry
that no longer matches an include fails too, so that it is taken off the list.

The check prints the folders' include graph; docs/layers.md holds the same picture, and the check fails
when the two differ (--update-doc writes it there).

    scripts/check_layers.py [--root DIR] [--update-doc]
"""
import argparse
import pathlib
import re
import sys

# The layers from the bottom up.
ORDER = [
    "platform",
    "kit/util",
    "kit/dos",
    "kit/host",
    "kit/comm",
    "kit/console",
    "kit/display",
    "kit/sysop",
    "kit/startup",
    "door",
]
SCANNED = ("kit", "door", "platform")
KNOWN = "scripts/layers_known_upward.txt"
DOC = "docs/layers.md"
PICTURE_BEGIN = "<!-- layers picture: made by scripts/check_layers.py -->"
PICTURE_END = "<!-- end of the layers picture -->"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(relpath):
    """The layer a repository path belongs to: kit/<part>, or the top folder."""
    parts = relpath.split("/")
    if parts[0] == "kit" and len(parts) > 2:
        return "kit/" + parts[1]
    return parts[0]


def resolve(root, source, name):
    """The repository path an include names: beside the file first, then from the root."""
    beside = (root / source).parent / name
    if beside.is_file():
        return beside.resolve().relative_to(root.resolve()).as_posix()
    return pathlib.PurePosixPath(name).as_posix()


def scan(root):
    """Every quoted include of the scanned folders as (file, line number, header)."""
    found = []
    for top in SCANNED:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".h", ".cc") or not path.is_file():
                continue
            source = path.relative_to(root).as_posix()
            for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(text)
                if match:
                    found.append((source, number, resolve(root, source, match.group(1))))
    return found


def read_known(root):
    """The listed upward includes as {(file, header): line number in the list}."""
    known = {}
    path = root / KNOWN
    if not path.is_file():
        return known
    for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        text = text.split("#", 1)[0].strip()
        if text:
            source, _, header = (part.strip() for part in text.partition("->"))
            known[(source, header)] = number
    return known


def cycles(edges):
    """The strongly connected groups of more than one folder (Tarjan's algorithm)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group, key=ORDER.index))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return groups


def picture(counts):
    """The folder graph from the top down: each folder and the folders it includes.

    An upward edge is marked with ^ and the number of its include lines."""
    width = max(len(name) for name in ORDER)
    lines = []
    for folder in reversed(ORDER):
        targets = sorted((t for (f, t) in counts if f == folder), key=ORDER.index, reverse=True)
        shown = []
        for target in targets:
            if ORDER.index(target) > ORDER.index(folder):
                shown.append(f"^{target}({counts[(folder, target)]})")
            else:
                shown.append(target)
        lines.append(f"{folder:<{width}}  -> {' '.join(shown) if shown else '(nothing)'}")
    return "\n".join(lines)


def doc_with_picture(text, drawn):
    """The doc's text with the picture between its markers replaced by drawn (None: no markers)."""
    begin, end = text.find(PICTURE_BEGIN), text.find(PICTURE_END)
    if begin < 0 or end < begin:
        return None
    return text[: begin + len(PICTURE_BEGIN)] + "\n```\n" + drawn + "\n```\n" + text[end:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    parser.add_argument("--update-doc", action="store_true", help=f"write the picture into {DOC}")
    options = parser.parse_args()
    root = options.root

    known = read_known(root)
    faults = []
    counts = {}
    upward = 0
    seen_known = set()
    allowed_edges = {}
    for source, number, header in scan(root):
        lower, upper = folder_of(source), folder_of(header)
        for folder, path in ((lower, source), (upper, header)):
            if folder not in ORDER:
                faults.append(f"{source}:{number}: {path} lies in {folder}/, which the layer order does not know")
        if lower == upper or lower not in ORDER or upper not in ORDER:
            continue
        counts[(lower, upper)] = counts.get((lower, upper), 0) + 1
        if ORDER.index(upper) < ORDER.index(lower):
            allowed_edges.setdefault(lower, set()).add(upper)
            continue
        upward += 1
        if (source, header) in known:
            seen_known.add((source, header))
            continue
        allowed_edges.setdefault(lower, set()).add(upper)
        faults.append(f"{source}:{number}: includes {header}, which points up from {lower} to {upper}"
                      " (let the higher layer register a hook instead)")
    for (source, header), number in sorted(known.items(), key=lambda item: item[1]):
        if (source, header) not in seen_known:
            faults.append(f"{KNOWN}:{number}: {source} -> {header} is no longer an upward include;"
                          " take it off the list")
    for group in cycles(allowed_edges):
        faults.append("cycle between folders not on the known list: " + " -> ".join(group + group[:1]))

    drawn = picture(counts)
    print(drawn)
    print(f"\n{upward} upward include lines, {len(known)} of them on {KNOWN}")
    remaining = cycles({f: {t for (g, t) in counts if g == f} for (f, _) in counts})
    for group in remaining:
        print("known cycle: " + " -> ".join(group + group[:1]))

    doc_path = root / DOC
    text = doc_path.read_text(encoding="utf-8") if doc_path.is_file() else ""
    updated = doc_with_picture(text, drawn)
    if updated is None:
        faults.append(f"{DOC}: has no picture between '{PICTURE_BEGIN}' and '{PICTURE_END}'")
    elif options.update_doc:
        doc_path.write_text(updated, encoding="utf-8")
    elif updated != text:
        faults.append(f"{DOC}: the picture differs from the include graph above"
                      " (scripts/check_layers.py --update-doc writes it)")

    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
