#!/usr/bin/env python3
"""Prints the largest knot of includes in one library folder (lib_vorn by default).

For maintainers weighing a header's includes: a knot is a set of a library's file pairs (a
header and its source, one concept, named by their common stem) each of which reaches every
other through the #include lines of the folder's files, so that touching any of them rebuilds
them all and none of them can be read or tested without the rest. A change that adds a pair to
the largest knot, or makes one larger, is worth a second look (field_ranges.h says how one was
undone).

Usage: tools/include_knots.py [FOLDER]   (relative to the source tree, or absolute)
Prints the number of pairs and of files in the largest knot, its pairs, and the sizes of the
other knots of more than one pair. Reads the files only; includes are matched by file name, as
the library's include folders find them.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc', '.c')


def stem(name):
    return name.rsplit('.', 1)[0]


def read_graph(folder):
    files = {}
    for directory, _, names in os.walk(folder):
        for name in names:
            if name.endswith(SOURCE_ENDINGS):
                files[name] = os.path.join(directory, name)
    edges = {stem(name): set() for name in files}
    for name, path in files.items():
        with open(path, encoding='utf-8', errors='replace') as text:
            for line in text:
                found = INCLUDE.match(line)
                target = found and os.path.basename(found.group(1))
                if target in files and stem(target) != stem(name):
                    edges[stem(name)].add(stem(target))
    return files, edges


def knots(edges):
    """The strongly connected parts of the graph (Tarjan's method, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, targets = work[-1]
            target = next(targets, None)
            if target is not None:
                if target not in index:
                    index[target] = low[target] = len(index)
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(edges[target]))))
                elif target in on_stack:
                    low[node] = min(low[node], index[target])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                knot = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    knot.append(member)
                    if member == node:
                        break
                found.append(sorted(knot))
    return sorted(found, key=len, reverse=True)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, sys.argv[1] if len(sys.argv) > 1 else 'lib_vorn')
    if not os.path.isdir(folder):
        sys.exit(f'{folder} is not a folder')
    files, edges = read_graph(folder)
    parts = knots(edges)
    largest = parts[0] if parts else []
    file_count = sum(1 for name in files if stem(name) in largest)
    print(f'largest knot: {len(largest)} pairs, {file_count} files')
    print('  ' + ' '.join(largest))
    others = [len(part) for part in parts[1:] if len(part) > 1]
    print('other knots: ' + (', '.join(f'{size} pairs' for size in others) if others else 'none'))


if __name__ == '__main__':
    main()
