#!/usr/bin/env python3
"""The layer check: every library links only libraries below it on the ladder
(cmake/Layers.cmake), no link cycle, and every #include "..." of the tree's own
files reaches only headers of the including file's own library or of libraries
it links (directly or through them). Test programs link only their library,
libraries below it and test support; production code never includes tests/.

usage: checkLayers.py <build>/layers.txt [--root <source tree>]

layers.txt is written by CMake at generation time (plenvue_write_layer_manifest
in cmake/Layers.cmake) from the targets' own sources and link properties.
--root checks another copy of the tree against the same targets (the check's
own test plants faults in a scratch copy). Prints one line per fault, naming
the file, the line and the include, and exits 1 when there is one.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SCANNED = ('platform', 'engine', 'app', 'tests', 'resources', 'tools')
SUFFIXES = ('.h', '.hpp', '.cpp', '.inl', '.c')


class Target:
    def __init__(self, name, kind):
        self.name = name
        self.kind = kind          # 'library' or 'program'
        self.folder = None
        self.tests = None         # for a program: the library it tests
        self.links = []
        self.sources = []


def read_manifest(path):
    ladder, root, targets, current = [], None, {}, None
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip('\n').partition(' ')
            words = value.replace(";", " ").split()
            if key == 'ladder':
                ladder = words
            elif key == 'root':
                root = value
            elif key in ('library', 'program'):
                current = targets[value] = Target(value, key)
            elif key == 'folder':
                current.folder = value
            elif key == 'tests':
                current.tests = value
            elif key == 'links':
                current.links = words
            elif key == 'sources':
                current.sources = words
    return ladder, root, targets


def relative(path, root):
    path = os.path.normpath(path)
    if os.path.isabs(path):
        if not path.startswith(root.rstrip('/') + '/'):
            return None
        path = os.path.relpath(path, root)
    return path


def find_cycle(graph):
    """One cycle of graph (name -> names) as a list, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in graph.get(node, ()):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def closure(name, graph):
    seen, todo = set(), [name]
    while todo:
        for nxt in graph.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


def check(manifest, root=None):
    ladder, built_root, targets = read_manifest(manifest)
    root = os.path.abspath(root or built_root)
    rung = {name: i for i, name in enumerate(ladder)}
    faults = []
    project = set(targets)  # the tree's own libraries and test programs
    # Link graph between the tree's own targets (outside libraries left out).
    graph = {t.name: [d for d in t.links if d in project] for t in targets.values()}

    # 1. Links: only down the ladder, no cycle.
    for t in targets.values():
        if t.kind != 'library':
            continue
        for dep in graph[t.name]:
            if rung[dep] >= rung[t.name]:
                faults.append(f'{t.folder}/CMakeLists.txt: {t.name} links {dep}, '
                              f'which is not below it in cmake/Layers.cmake')
    cycle = find_cycle(graph)
    if cycle:
        faults.append('link cycle: ' + ' -> '.join(cycle))
    reach = {name: closure(name, graph) for name in targets}

    # 2. Test programs: their library, what is below it, and test support.
    for t in targets.values():
        if t.kind != 'program':
            continue
        for dep in graph[t.name]:
            if dep in rung and dep != t.tests and rung[dep] > rung[t.tests]:
                faults.append(f'{t.name} links {dep}, above the library it tests ({t.tests})')

    # 3. One folder a library: a library's files lie in its own folder, not
    # in another's nested below it (engine/rendering/gl in engine/rendering).
    folders = {t.folder: t.name for t in targets.values() if t.kind == 'library'}
    for t in targets.values():
        if t.kind != 'library':
            continue
        for src in t.sources:
            rel = relative(src, built_root)
            if rel is None or rel.startswith('build'):
                continue
            inside = [f for f in folders if rel.startswith(f + '/')]
            deepest = max(inside, key=len) if inside else None
            if deepest != t.folder:
                where = f'the folder of {folders[deepest]}' if deepest else 'no library\'s folder'
                faults.append(f'{rel}: built into {t.name}, whose folder is {t.folder}, '
                              f'but it lies in {deepest or os.path.dirname(rel)}, {where}')

    # 4. Owners of files: the targets whose sources list the file; a file no
    # target lists (inline parts, test support headers) belongs to the owners
    # of the files beside it or in the folders above.
    owner = {}
    for t in targets.values():
        for src in t.sources:
            rel = relative(src, built_root)
            if rel:
                owner.setdefault(rel, set()).add(t.name)
    folder_owner = {}
    for rel, names in owner.items():
        folder_owner.setdefault(os.path.dirname(rel), set()).update(names)

    def owners_of(rel):
        if rel in owner:
            return owner[rel]
        folder = os.path.dirname(rel)
        while folder:
            if folder in folder_owner:
                names = folder_owner[folder]
                # A library folder holding several libraries: the file is
                # unclaimed, so it cannot be placed.
                if not rel.startswith('tests/') and len(names) > 1:
                    return set()
                return names
            folder = os.path.dirname(folder)
        return set()

    def library_of(name):
        return targets[name].tests or name

    # 5. Includes; a library's direct links to libraries with headers must
    # each be used by one include at least.
    used = {name: set() for name in targets}
    has_headers = {name for rel, names in owner.items() if rel.endswith(('.h', '.hpp', '.inl')) for name in names}
    for top in SCANNED:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in ('corpus', 'data', 'reference'))
            for fname in sorted(files):
                if not fname.endswith(SUFFIXES):
                    continue
                path = os.path.join(folder, fname)
                rel = os.path.relpath(path, root)
                srcs = owners_of(rel)
                if not srcs:
                    continue
                allowed = set()
                for name in srcs:
                    allowed |= {name, library_of(name)} | reach[name]
                own = min((library_of(n) for n in srcs), key=lambda n: rung[n])
                with open(path, errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        target_rel = os.path.normpath(header)
                        if not os.path.exists(os.path.join(root, target_rel)):
                            local = os.path.normpath(os.path.join(os.path.dirname(rel), header))
                            if not os.path.exists(os.path.join(root, local)):
                                continue
                            target_rel = local
                        if target_rel.startswith('tests/') and not rel.startswith('tests/'):
                            faults.append(f'{rel}:{number}: includes {header}: production code may not use tests')
                            continue
                        dsts = owners_of(target_rel)
                        if not dsts:
                            continue
                        libs = {library_of(d) for d in dsts}
                        for name in srcs:
                            used[name] |= libs
                        if libs & allowed:
                            continue
                        dst = min(libs, key=lambda n: rung[n])
                        where = 'above it' if rung[dst] > rung[own] else 'not among its dependencies'
                        faults.append(f'{rel}:{number}: includes {header} of {dst}, which {own} does not '
                                      f'link ({where})')
    for t in targets.values():
        if t.kind != 'library' or not any(rel.endswith('.cpp') for rel in owner if t.name in owner[rel]):
            continue
        for dep in graph[t.name]:
            if dep in has_headers and dep not in used[t.name]:
                faults.append(f'{t.folder}/CMakeLists.txt: {t.name} links {dep} but includes none of its headers')
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('manifest')
    parser.add_argument('--root')
    args = parser.parse_args()
    faults = check(args.manifest, args.root)
    for fault in faults:
        print(fault)
    sys.stdout.flush()
    if faults:
        print(f'{len(faults)} layer fault(s); the ladder is in cmake/Layers.cmake', file=sys.stderr)
        return 1
    print('layers: every link and include points down the ladder')
    return 0


if __name__ == '__main__':
    sys.exit(main())
