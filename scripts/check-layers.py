#!/usr/bin/env python3
"""Reads the includes of src/ and the imports of ui/src and fails on any edge
that the table of allowed directions (scripts/layers.txt) does not list.

A module is a folder under src/ (platform/linux and platform/testing count on
their own) or under ui/src; a file directly in the root is the module "main".
The table must itself have no cycle, so an allowed edge can never close a
loop. Usage: check-layers.py [repository root] | --self-test
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
TABLE = os.path.join(ROOT, 'scripts', 'layers.txt')

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
IMPORT = re.compile(r'''(?:^|[\s;])(?:import|export)\s[^'"`;]*?\bfrom\s*['"]([^'"]+)['"]'''
                    r'''|(?:^|[\s;(=])import\s*\(\s*['"]([^'"]+)['"]\s*\)'''
                    r'''|(?:^|[\s;])import\s+['"]([^'"]+)['"]'''
                    r'''|\bvi\.mock\(\s*['"]([^'"]+)['"]''', re.M)


def read_table(path):
    """Lines "<side> <module>: <module it may depend on> ..."; side src or ui."""
    allowed = {}
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        head, colon, rest = line.partition(':')
        key = tuple(head.split())
        if not colon or len(key) != 2 or key[0] not in ('src', 'ui') or key in allowed:
            sys.exit(f'{path}:{number}: expected "src|ui <module>: <modules>", once per module')
        allowed[key] = set(rest.split())
    return allowed


def cpp_module(rel):
    parts = rel.split('/')
    if len(parts) == 1:
        return 'main'
    if parts[0] == 'platform' and len(parts) > 2:
        return 'platform/' + parts[1]
    return parts[0]


def cpp_edges():
    src = os.path.join(ROOT, 'src')
    for folder, _, files in os.walk(src):
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src)
            here = cpp_module(rel)
            text = open(path, encoding='utf-8', errors='replace').read()
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                # A bare name ("x.h") is a file beside the includer.
                there = cpp_module(target) if '/' in target else here
                if there != here:
                    yield here, there, f'src/{rel}: #include "{target}"'


def ui_module(rel, folder=False):
    parts = rel.split('/')
    return parts[0] if len(parts) > 1 or folder else 'main'


def is_test_support(rel):
    """Tests and their simulated core sit above every layer they test."""
    return '.test.' in rel or 'testing' in rel.split('/')[:-1]


def ui_edges():
    src = os.path.join(ROOT, 'ui', 'src')
    if not os.path.isdir(src):
        return
    for folder, _, files in os.walk(src):
        for name in files:
            if not name.endswith(('.ts', '.tsx')):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src)
            if is_test_support(rel):
                continue
            here = ui_module(rel)
            text = open(path, encoding='utf-8', errors='replace').read()
            for match in IMPORT.finditer(text):
                spec = next(g for g in match.groups() if g)
                if spec.startswith('@/'):
                    target = os.path.join(src, spec[2:])
                elif spec.startswith('.'):
                    target = os.path.normpath(os.path.join(folder, spec))
                else:
                    continue  # a package
                trel = os.path.relpath(target, src)
                if trel.startswith('..'):
                    continue
                there = ui_module(trel, os.path.isdir(target))
                if there != here:
                    yield here, there, f'ui/src/{rel}: {spec}'


def find_cycle(allowed, side):
    graph = {m: {t for t in ts} for (s, m), ts in allowed.items() if s == side}
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return trail + [node, nxt]
            if nxt not in state:
                found = visit(nxt, trail + [node])
                if found:
                    return found
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def main():
    allowed = read_table(TABLE)
    problems = []
    for side in ('src', 'ui'):
        cycle = find_cycle(allowed, side)
        if cycle:
            problems.append(f'{TABLE}: the {side} table loops: ' + ' -> '.join(cycle[cycle.index(cycle[-1]):]))
    for side, edges in (('src', cpp_edges()), ('ui', ui_edges())):
        for here, there, where in edges:
            if (side, here) not in allowed:
                problems.append(f'{where}: the module "{here}" is not in {os.path.relpath(TABLE, ROOT)}')
            elif there not in allowed[(side, here)]:
                problems.append(f'{where}: "{here}" may not depend on "{there}"')
    for line in sorted(set(problems)):
        print(line)
    if problems:
        print(f'check-layers: {len(set(problems))} edge(s) against the layers')
        return 1
    print('check-layers: every include and import follows the layers')
    return 0


def self_test():
    """A small tree whose one upward include and one upward import must be
    refused, and which passes once they are gone."""
    global ROOT, TABLE
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
        write('scripts/layers.txt', 'src util:\nsrc core: util\nui bridge:\nui editor: bridge\n')
        write('src/core/state.h', '#include "util/text.h"\n')
        write('src/util/text.h', '#include "core/state.h"\n')
        write('ui/src/bridge/bridge.ts', 'import { x } from "../editor/Editor";\n')
        write('ui/src/editor/Editor.tsx', 'import { invoke } from "../bridge/bridge";\n')
        ROOT, TABLE = root, os.path.join(root, 'scripts', 'layers.txt')
        if main() != 1:
            print('self-test: the upward include and import were not refused')
            return 1
        write('src/util/text.h', '#include <string>\n')
        write('ui/src/bridge/bridge.ts', 'export const x = 1;\n')
        if main() != 0:
            print('self-test: a tree that follows the layers was refused')
            return 1
    return 0


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--self-test':
        sys.exit(self_test())
    if len(sys.argv) > 1:
        ROOT = os.path.abspath(sys.argv[1])
        TABLE = os.path.join(ROOT, 'scripts', 'layers.txt')
    sys.exit(main())
