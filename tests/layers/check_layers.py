#!/usr/bin/env python3
"""Fails on an #include "<folder>/..." in src/ that goes against the layer order of layers.txt.

usage: check_layers.py <layers.txt> <src folder>
Prints each offending include as "file:line: includes <header> (<folder>, layer n) from <folder>
(layer m)" and exits 1; exits 0 when every include keeps the order."""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"')


def read_layers(path):
    rank, library, interface = {}, {}, {}
    for line in pathlib.Path(path).read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("library "):
            name, allowed = line[len("library "):].split(":", 1)
            library[name.strip()] = set(allowed.split())
        elif line.startswith("interface "):
            header, layer = line[len("interface "):].split(":", 1)
            interface[header.strip()] = layer.strip()
        else:
            n = len(set(rank.values()))
            for folder in line.split():
                rank[folder] = n
    return rank, library, interface


def offences(layers_file, src):
    rank, library, interface = read_layers(layers_file)
    known = set(rank) | set(library)
    src = pathlib.Path(src)
    out = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".hpp", ".cpp", ".c", ".inl", ".rc") or not path.is_file():
            continue
        own = path.relative_to(src).parts[0]
        if own not in known:
            out.append(f"{path.relative_to(src.parent)}: folder '{own}' is in no layer of {layers_file}")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or m.group(1) == own or m.group(1) not in known:
                continue
            folder, header = m.group(1), f"{m.group(1)}/{m.group(2)}"
            where = f"{path.relative_to(src.parent)}:{number}: includes {header}"
            if own in library:
                if header not in library[own]:
                    out.append(f"{where}: the library '{own}' includes only its own folder and "
                               f"{', '.join(sorted(library[own]))}")
            elif folder in library:
                if header not in interface:
                    out.append(f"{where}: only the library's interface may be included "
                               f"({', '.join(sorted(h for h in interface if h.startswith(folder + '/')))})")
                elif rank[own] < rank[interface[header]]:
                    out.append(f"{where} (layer of {interface[header]}) from {own} "
                               f"(layer {rank[own] + 1}): below the layer of {interface[header]}")
            elif rank[folder] > rank[own]:
                out.append(f"{where} ({folder}, layer {rank[folder] + 1}) from {own} (layer {rank[own] + 1}): "
                           f"an include may go to its own layer or lower")
    return out


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    found = offences(sys.argv[1], sys.argv[2])
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the layer order of {sys.argv[1]} (lowest layer first)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
