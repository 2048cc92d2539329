#!/usr/bin/env python3
"""Which files of a candidate unity list must compile alone, and why (see cmake/Kavlo.cmake).

  scripts/unity_check.py [--batch N] [--undef NAME]... [--renamed NAME]... TARGET FILE...   (paths relative to the repository root)

Prints the list that may be batched, in the format of cmake/unity/<TARGET>.txt, on standard output and
the files left out, with the reason, on standard error. A file is left out when it leaves a macro
defined (a #define with no #undef), has `using namespace std;`, includes a system header of the
operating system (their macros meet the platform's names), or defines a file-local name (static,
or in an unnamed namespace) that a header of the project declares at namespace scope, or that
another candidate file defines too (file-locally or as a free function); of two clashing files, the
one with the most clashes goes first. Names come from universal-ctags. Files with compile options of
their own must be left out by hand. A macro named with --undef is undefined after every file of the
batches (the list's "#undef NAME" lines), so a file may leave it defined. --batch N writes the
list's own batch size (a line "#batch N"; without it, KAVLO_UNITY_BATCH). A name given with
--renamed is one that the batch renames in each file (the fuzz targets' entry points), never a clash. Build the list once with
-DKAVLO_UNITY_BATCH=0 afterwards: a clash this scan misses (a macro from a system header, say) shows as a compile error there."""
import collections
import os
import re
import subprocess
import sys


def tags(paths):
    out = subprocess.run(['ctags', '--fields=+sZKF', '--extras=+F', '--kinds-c++=+p', '-o', '-', *paths],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split('\t')
        fields, kind = {}, None
        for p in parts[3:]:
            if ':' in p:
                k, v = p.split(':', 1)
                fields[k] = v
            else:
                kind = p
        yield parts[0], parts[1], kind, fields


# Function-like macros that a file calls at namespace scope, such as TEST_F(...) and
# IMPLEMENT_DYNCREATE(...), read as functions; they are told from a file's own short helper
# (D(...), say) by being a macro the project or GoogleTest defines.
GTEST_MACROS = {'TEST', 'TEST_F', 'TEST_P', 'TYPED_TEST', 'TYPED_TEST_P', 'TYPED_TEST_SUITE',
                'TYPED_TEST_SUITE_P', 'REGISTER_TYPED_TEST_SUITE_P', 'INSTANTIATE_TEST_SUITE_P',
                'INSTANTIATE_TYPED_TEST_SUITE_P', 'GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST'}
MACROS = set(GTEST_MACROS)
POSIX_HEADER = r'^\s*#\s*include\s*<((?:sys|linux|netinet|arpa)/[\w/]+\.h|(?:fcntl|unistd|poll|signal|dlfcn|pthread|spawn|dirent|termios|semaphore|sched)\.h)>'


def macro_call(name, kind):
    return kind in ('function', 'prototype') and re.fullmatch(r'[A-Z][A-Z0-9_]*', name) and name in MACROS


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    args = sys.argv[1:]
    undefs = []
    batch = None
    renamed = set()
    while len(args) >= 2 and args[0] in ('--undef', '--batch', '--renamed'):
        if args[0] == '--batch':
            batch = int(args[1])
        elif args[0] == '--renamed':
            renamed.add(args[1])
        else:
            undefs.append(args[1])
        args = args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    target, files = args[0], args[1:]
    root = subprocess.run(['git', 'rev-parse', '--show-toplevel'], capture_output=True, text=True,
                          check=True).stdout.strip()
    os.chdir(root)
    for path in subprocess.run(['git', 'ls-files', '*.h', '*.cpp', '*.inc'], capture_output=True, text=True,
                               check=True).stdout.split():
        text = open(path, encoding='utf-8', errors='replace').read()
        MACROS.update(re.findall(r'^\s*#\s*define\s+([A-Z][A-Z0-9_]*)\(', text, re.M))
    headers = subprocess.run(['git', 'ls-files', '*.h'], capture_output=True, text=True, check=True).stdout.split()
    declared = set()
    for name, _, kind, fields in tags(headers):
        scope = fields.get('scope', '')
        if kind in ('function', 'prototype', 'variable') and (scope == '' or scope.startswith('namespace:')) \
                and not macro_call(name, kind):
            declared.add(name)

    local = collections.defaultdict(set)  # name -> files where it is file-local
    free = collections.defaultdict(set)   # name -> files defining it as a free function
    header_clash = collections.defaultdict(list)
    kept = []
    for f in files:
        src = open(f, encoding='utf-8', errors='replace').read()
        defined = {m.group(1) for m in re.finditer(r'^\s*#\s*define\s+(\w+)', src, re.M)}
        undefined = {m.group(1) for m in re.finditer(r'^\s*#\s*undef\s+(\w+)', src, re.M)} | set(undefs)
        if defined - undefined:
            print(f'out {f}: leaves macros defined: {sorted(defined - undefined)}', file=sys.stderr)
            continue
        if re.search(r'^\s*using namespace std\s*;', src, re.M):
            print(f'out {f}: using namespace std', file=sys.stderr)
            continue
        # The system's own headers define macros (LOCK_WRITE, say) that the platform's names collide with.
        posix = re.findall(POSIX_HEADER, src, re.M)
        if posix:
            print(f'out {f}: includes system headers: {sorted(set(posix))}', file=sys.stderr)
            continue
        kept.append(f)
    for name, f, kind, fields in tags(kept):
        if name.startswith('__anon') or macro_call(name, kind) or name in renamed:
            continue
        if kind not in ('function', 'variable', 'class', 'struct', 'enum', 'typedef', 'union', 'enumerator'):
            continue
        scope = fields.get('scope', '')
        unnamed = '__anon' in scope and not re.search(r'(class|struct|function):', scope)
        if kind == 'enumerator':
            unnamed = scope.startswith('enum:__anon') or ('__anon' in scope and 'class:' not in scope)
        top = scope == '' or scope.startswith('namespace:')
        if unnamed or (top and 'file' in fields and kind in ('function', 'variable')):
            local[name].add(f)
            if name in declared and kind in ('function', 'variable'):
                header_clash[f].append(name)
        elif top and kind == 'function' and '::' not in name:
            free[name].add(f)
    listed = set(kept)
    for f in sorted(header_clash):
        print(f'out {f}: file-local names that a header declares: {sorted(set(header_clash[f]))}', file=sys.stderr)
        listed.discard(f)
    while True:
        clashes = collections.defaultdict(list)
        for name, where in local.items():
            both = (where | free[name]) & listed
            if len(both) > 1:
                for f in both:
                    clashes[f].append(name)
        if not clashes:
            break
        worst = max(sorted(clashes), key=lambda f: len(clashes[f]))
        print(f'out {worst}: file-local names that other files define: {sorted(set(clashes[worst]))}', file=sys.stderr)
        listed.discard(worst)
    print(f'# Files of {target} that may be compiled in unity batches (kavlo_unity in cmake/Kavlo.cmake). A file not')
    print('# listed compiles alone: a new file stays out until it is listed, and deleting a line takes a file out.')
    print('# Left out when the list was made (scripts/unity_check.py): files that leave a macro defined, have')
    print('# compile options of their own, or define an internal (static or unnamed-namespace) name that another')
    print('# listed file of the target defines too, or that a header of the project declares at namespace scope.')
    print('# The list was compiled as one batch per group of using-directives (-DKAVLO_UNITY_BATCH=0).')
    if batch:
        print('# Files per batch (the headers are compiled once per batch):')
        print(f'#batch {batch}')
    if undefs:
        print('# The files may leave these macros defined: each is undefined after every file of a batch.')
    for name in undefs:
        print(f'#undef {name}')
    for f in sorted(listed):
        print(f)


if __name__ == '__main__':
    main()
