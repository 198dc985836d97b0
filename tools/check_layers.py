#!/usr/bin/env python3
# Checks every #include of app/, scenes/, game/ and engine/ against the layer tables of
# docs/ARCHITECTURE.md, so the map of who may include whom stays true.
#
# The document holds two tables, each after a marker comment:
#   <!-- layers -->   | layer | includes | ... |   the top-level folders
#   <!-- folders -->  | folder | includes | ... |  the folders inside a layer
# A row names what its folder includes directly; a folder may also include everything those
# include (the compiler sees the same: every folder is built with the include folders of what
# it may include, see --cmake). A row named like its layer (`scenes`) holds the files directly
# in that folder; every other folder of a layer with a folder table needs a row of its own
# (subfolders without one belong to the nearest folder that has one, e.g. engine/services/ads).
# An include is allowed within one folder, to a folder of a layer its layer may include, and to
# a folder of its own layer that its row may include.
#
# Usage:
#   python3 tools/check_layers.py [--root DIR]        check; one line per fault, status 1 on any
#   python3 tools/check_layers.py --cmake OUT.cmake --links DIR
#       also writes each folder's sources and the folders it may include (for the build), and
#       DIR/<folder>/ with a link to each of the folder's headers: the folder's include folder
import argparse
import os
import re
import sys

SOURCE_EXTENSIONS = ('.cpp', '.h', '.hpp', '.cc', '.inl')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ROW = re.compile(r'^\|\s*`([^`]+)`\s*\|([^|]*)\|')
NAME = re.compile(r'`([^`]+)`')


class Problem(Exception):
    pass


def read_table(lines, marker):
    """The rows after `marker`: {name: [names it includes]}, in document order."""
    try:
        start = next(i for i, l in enumerate(lines) if l.strip() == marker)
    except StopIteration:
        raise Problem(f'docs/ARCHITECTURE.md: no table after "{marker}"')
    rows = {}
    for line in lines[start + 1:]:
        s = line.strip()
        if not s:
            if rows:
                break
            continue
        if not s.startswith('|'):
            break
        m = ROW.match(s)
        if not m:
            continue  # the header and its rule
        name = m.group(1).strip().rstrip('/')
        if name in rows:
            raise Problem(f'docs/ARCHITECTURE.md: "{name}" has two rows')
        rows[name] = [n.strip().rstrip('/') for n in NAME.findall(m.group(2))]
    if not rows:
        raise Problem(f'docs/ARCHITECTURE.md: the table after "{marker}" has no rows')
    return rows


def closure(rows, what):
    """Every row's transitive includes; a cycle or a name without a row is a problem."""
    done, out = set(), {}

    def visit(name, path):
        if name in out:
            return out[name]
        if name in path:
            cycle = path[path.index(name):] + [name]
            raise Problem(f'docs/ARCHITECTURE.md: the {what} table has a cycle: ' + ' -> '.join(cycle))
        if name not in rows:
            raise Problem(f'docs/ARCHITECTURE.md: "{path[-1]}" includes "{name}", which has no row in the {what} table')
        reach = set()
        for dep in rows[name]:
            reach.add(dep)
            reach |= visit(dep, path + [name])
        out[name] = reach
        done.add(name)
        return reach

    for name in rows:
        visit(name, [])
    return out


class Map:
    def __init__(self, root, doc):
        self.root = root
        with open(doc, encoding='utf-8') as f:
            lines = f.read().splitlines()
        self.layers = read_table(lines, '<!-- layers -->')
        self.folders = read_table(lines, '<!-- folders -->')
        self.layer_reach = closure(self.layers, 'layer')
        self.folder_reach = closure(self.folders, 'folder')
        for name in self.folders:
            top = name.split('/')[0]
            if top not in self.layers:
                raise Problem(f'docs/ARCHITECTURE.md: folder "{name}" is in no layer of the layer table')
            if not os.path.isdir(os.path.join(root, name)):
                raise Problem(f'docs/ARCHITECTURE.md: folder "{name}" does not exist')
        for name, deps in self.folders.items():
            for dep in deps:
                if dep.split('/')[0] != name.split('/')[0]:
                    raise Problem(f'docs/ARCHITECTURE.md: folder "{name}" names "{dep}" of another layer '
                                  '(layers include each other by the layer table)')
        for name in self.layers:
            if not os.path.isdir(os.path.join(root, name)):
                raise Problem(f'docs/ARCHITECTURE.md: layer "{name}" does not exist')

    def unit(self, rel):
        """The table folder a source file (path relative to the root) belongs to, or None."""
        parts = rel.split('/')
        top = parts[0]
        if top not in self.layers or len(parts) < 2:
            return None
        rows = [f for f in self.folders if f.split('/')[0] == top]
        if not rows:
            return top  # a layer without a folder table is one folder
        folder = '/'.join(parts[:-1])
        if folder == top:
            if top in self.folders:
                return top
            raise Problem(f'{rel}: the folder table has no row "{top}" for the files directly in {top}/')
        best = None
        for f in rows:
            if f != top and (folder == f or folder.startswith(f + '/')):
                if best is None or len(f) > len(best):
                    best = f
        if best is None:
            raise Problem(f'{rel}: folder "{folder}" has no row in the folder table of docs/ARCHITECTURE.md')
        return best

    def allowed(self, src, dst):
        if src == dst:
            return True
        ts, td = src.split('/')[0], dst.split('/')[0]
        if ts != td:
            return td in self.layer_reach[ts]
        return dst in self.folder_reach[src]

    def may_include(self, unit):
        """Every folder `unit` may include, its own first (the build's include folders)."""
        top = unit.split('/')[0]
        out = [unit]
        for f in self.all_units():
            if f != unit and self.allowed(unit, f):
                out.append(f)
        return out

    def all_units(self):
        units = []
        for layer in self.layers:
            rows = [f for f in self.folders if f.split('/')[0] == layer]
            units.extend(rows if rows else [layer])
        return units


def sources(root, layers):
    for layer in layers:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, layer)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXTENSIONS):
                    yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')


def resolve(root, rel, target):
    """The path, relative to the root, that a quoted include names (beside the file first)."""
    here = os.path.normpath(os.path.join(os.path.dirname(rel), target)).replace(os.sep, '/')
    if os.path.isfile(os.path.join(root, here)):
        return here
    return os.path.normpath(target).replace(os.sep, '/')


def check(root, doc):
    m = Map(root, doc)
    faults = []
    owner = {}
    for rel in sources(root, m.layers):
        try:
            owner[rel] = m.unit(rel)
        except Problem as e:
            faults.append(str(e))
    for rel, src in owner.items():
        if src is None:
            continue
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                inc = INCLUDE.match(line)
                if not inc:
                    continue
                target = resolve(root, rel, inc.group(1))
                if target.split('/')[0] not in m.layers:
                    continue  # a library's header
                try:
                    dst = m.unit(target)
                except Problem as e:
                    faults.append(f'{rel}:{number}: includes "{inc.group(1)}": {e}')
                    continue
                if dst is None or m.allowed(src, dst):
                    continue
                faults.append(f'{rel}:{number}: includes "{inc.group(1)}": {src} may not include {dst} '
                              '(docs/ARCHITECTURE.md, layer tables)')
    return m, owner, faults


def cmake_id(unit):
    return re.sub(r'[^A-Za-z0-9]', '_', unit)


def write_cmake(path, m, owner):
    out = ['# Written by tools/check_layers.py from the layer tables of docs/ARCHITECTURE.md.']
    units = m.all_units()
    out.append('set(KEMORA_LAYER_UNITS ' + ' '.join(cmake_id(u) for u in units) + ')')
    for u in units:
        i = cmake_id(u)
        files = [rel for rel, o in owner.items() if o == u]
        out.append(f'set(KEMORA_UNIT_{i}_LAYER {u.split("/")[0]})')
        out.append(f'set(KEMORA_UNIT_{i}_SOURCES ' + ' '.join(f for f in files if f.endswith(('.cpp', '.cc'))) + ')')
        out.append(f'set(KEMORA_UNIT_{i}_HEADERS ' + ' '.join(f for f in files if not f.endswith(('.cpp', '.cc'))) + ')')
        out.append(f'set(KEMORA_UNIT_{i}_INCLUDES ' + ' '.join(cmake_id(d) for d in m.may_include(u)) + ')')
    text = '\n'.join(out) + '\n'
    old = None
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            old = f.read()
    if old != text:
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


def write_links(root, tree, m, owner):
    """tree/<folder id>/<path of each header of that folder>, each a link to the header."""
    want = {}
    for rel, u in owner.items():
        if u is not None and not rel.endswith(('.cpp', '.cc')):
            want[os.path.join(tree, cmake_id(u), rel)] = os.path.join(root, rel)
    for u in m.all_units():
        os.makedirs(os.path.join(tree, cmake_id(u)), exist_ok=True)  # a folder without headers too
    for dirpath, dirnames, filenames in os.walk(tree, topdown=False):
        for name in filenames:
            path = os.path.join(dirpath, name)
            if os.path.islink(path) and want.get(path) == os.readlink(path):
                continue
            os.remove(path)  # a header that moved or went, or a stray file
        for name in dirnames:
            path = os.path.join(dirpath, name)
            if not os.listdir(path) and os.path.relpath(path, tree).count(os.sep) > 0:
                os.rmdir(path)
    for link, target in want.items():
        if os.path.islink(link):
            continue
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(target, link)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description='Checks the #includes against the layer tables.')
    ap.add_argument('--root', default=os.path.dirname(here), help='the source tree (default: this one)')
    ap.add_argument('--cmake', help='also write the folders and their include folders for the build')
    ap.add_argument('--links', help='also make each folder\'s include folder of links to its headers here')
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    try:
        m, owner, faults = check(root, os.path.join(root, 'docs', 'ARCHITECTURE.md'))
    except Problem as e:
        print(f'LAYERS: {e}', file=sys.stderr)
        return 1
    if args.cmake:
        write_cmake(args.cmake, m, owner)
    if args.links:
        write_links(root, os.path.abspath(args.links), m, owner)
    for fault in faults:
        print(f'LAYERS: {fault}', file=sys.stderr)
    if faults:
        print(f'LAYERS: {len(faults)} include(s) against the layer tables', file=sys.stderr)
        # The build's configure step writes its folders anyway: the compiler stops such an
        # include itself, and the "layers" test reports it.
        return 0 if args.cmake else 1
    print(f'LAYERS: {len([o for o in owner.values() if o])} files in {len(m.all_units())} folders follow the layer tables')
    return 0


if __name__ == '__main__':
    sys.exit(main())
