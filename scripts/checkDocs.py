#!/usr/bin/env python3
"""Checks the commands written in README.md and docs/*.md against the tree:
every script, preset, build folder, benchmark, test program and repository
path that a command block names must exist, so that a command a reader
copies works on a fresh clone.

A command block is a fenced block (```) or a block indented by four spaces,
and also an inline `code span` that starts with a command word (bash,
python3, cmake, ctest, xvfb-run, ...).

usage: checkDocs.py [--root <repository>]
Exits 1 and prints one line a fault ("README.md:12: no script scripts/x").
"""
import argparse
import glob
import json
import os
import re
import sys

COMMAND_WORDS = ('bash', 'python3', 'cmake', 'ctest', 'xvfb-run', 'sh', 'scripts/', 'build/',
                 'BENCH=', 'FUZZ_SECONDS=', 'PLENVUE_', 'git')
# Top folders of the repository a command may name; anything else that looks
# like a path (a scratch folder, $HOME, an XDG folder) is the reader's own.
TREE_TOPS = ('scripts', 'tests', 'docs', 'cmake', 'resources', 'tools', 'app', 'engine', 'platform',
             'bench', '.ci')


def command_lines(text):
    """(line number, command) for every line of a command block."""
    lines = text.split('\n')
    fenced = False
    previous_blank = True
    indented = False
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if stripped.startswith('```'):
            fenced = not fenced
            continue
        if fenced:
            if stripped:
                yield number, stripped
            continue
        if line.startswith('    ') and stripped and (previous_blank or indented) \
                and not stripped.startswith(('-', '*', '|')):
            indented = True
            yield number, stripped
        else:
            indented = indented and not stripped == '' and line.startswith('    ')
        previous_blank = stripped == ''
        for span in re.findall(r'`([^`]+)`', line):
            if span.startswith(COMMAND_WORDS):
                yield number, span


def presets(root):
    with open(os.path.join(root, 'CMakePresets.json')) as f:
        data = json.load(f)
    names = {p['name'] for p in data.get('configurePresets', [])}
    folders = set()
    for p in data.get('configurePresets', []):
        folder = p.get('binaryDir', '')
        if folder.startswith('${sourceDir}/'):
            folders.add(folder[len('${sourceDir}/'):])
    # Folders a script of ours builds into (scripts/mutate: build/mutation).
    for script in glob.glob(os.path.join(root, 'scripts', '*')):
        if os.path.isfile(script):
            with open(script, errors='replace') as f:
                folders.update(re.findall(r'\bbuild/[\w-]+', f.read()))
    return names, folders


def test_programs(root):
    """Test and display-test program names: test_<folder>, displaytest_<folder>."""
    names = set()
    for folder in glob.glob(os.path.join(root, 'tests', '**', ''), recursive=True):
        rel = os.path.relpath(folder, os.path.join(root, 'tests'))
        if rel == '.':
            continue
        flat = rel.replace(os.sep, '_')
        names.update({'test_' + flat, 'displaytest_' + flat})
    return names


def check_line(root, where, line, preset_names, build_folders, programs):
    faults = []
    for script in re.findall(r'(?<![\w/.-])(scripts/[\w.-]+)', line):
        if not os.path.isfile(os.path.join(root, script)):
            faults.append(f'{where}: no script {script}')
    for preset in re.findall(r'--preset[ =]([\w-]+)', line):
        if preset not in preset_names:
            faults.append(f'{where}: no preset {preset}')
    for folder in re.findall(r'(?<![\w/.-])build/([\w-]+)', line):
        if 'build/' + folder not in build_folders:
            faults.append(f'{where}: no preset builds into build/{folder}')
    for bench in re.findall(r'\bBENCH=([\w-]+)', line):
        if not os.path.isfile(os.path.join(root, 'bench', bench + '.cpp')):
            faults.append(f'{where}: no benchmark bench/{bench}.cpp')
    for program in re.findall(r'(?<![\w-])((?:display)?test_[a-z_]+)\b', line):
        if program not in programs:
            faults.append(f'{where}: no test program {program}')
    for path in re.findall(r'(?<![\w/.$-])((?:' + '|'.join(re.escape(t) for t in TREE_TOPS) + r')/[\w./-]*)', line):
        path = path.rstrip('.,;:')
        if path.startswith('scripts/'):
            continue
        # A path inside a build folder is made by the build; a glob or a
        # placeholder is not a file.
        if any(c in path for c in '*<>{}'):
            continue
        if not os.path.exists(os.path.join(root, path)):
            faults.append(f'{where}: no such path {path}')
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    preset_names, build_folders = presets(root)
    programs = test_programs(root)
    documents = [os.path.join(root, 'README.md')] + sorted(glob.glob(os.path.join(root, 'docs', '*.md')))
    faults = []
    for document in documents:
        with open(document, encoding='utf-8') as f:
            text = f.read()
        name = os.path.relpath(document, root)
        for number, line in command_lines(text):
            faults += check_line(root, f'{name}:{number}', line, preset_names, build_folders, programs)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f'docs: the commands of {len(documents)} documents name only what exists')
    return 0


if __name__ == '__main__':
    sys.exit(main())
