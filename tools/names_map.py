#!/usr/bin/env python3
"""Writes, and checks, the map from every exported name of the kernel library to the line of the
member table that makes it and the template that line instantiates.

usage: names_map.py write BUILD_DIR MAP [JOBS]  the build's step after the library is linked
       names_map.py check MAP LIBRARY [NAME=WORD...]
                                            every name the library exports is in MAP, on a line
                                            that exists; each NAME's member line holds WORD
       names_map.py find MAP NAME...         what tools/where.sh prints

The export tables paste names together from tokens, so a name is rarely spelled anywhere in src/.
The compiler knows where each exported definition comes from: the library's units (from the
build's compile_commands.json) are preprocessed with their own flags, and in that output every
definition declared with VEK_API stands on the line of the macro call that made it, with the call
of the template in its body. Where that line calls a list of members (an X-macro such as
VEK_CSR_MM_COMPLEX_KINDS(z)), the member line inside the list's definition whose tokens spell the
most of the name is taken instead, one list inside another as well.

A map line: NAME <tab> FILE:LINE (the member line) <tab> TEMPLATE <tab> FILE:LINE (where the
definition was expanded), FILE relative to the source tree.
"""
import bisect
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

EXPORT_NAME = r'(?:dll_cpu_version|vek_[A-Za-z0-9_]+|zq_[A-Za-z0-9_]+)'
DEFINITION = re.compile(r'visibility\s*\(\s*"default"\s*\)\s*\)\s*\)([^;{}()]*?)\b(' + EXPORT_NAME + r')\s*\(')
LINEMARKER = re.compile(r'^# (\d+) "([^"]*)"')
# Words in a body that are not the template being called.
NOT_A_TEMPLATE = {'return', 'if', 'for', 'while', 'switch', 'sizeof', 'static_cast', 'reinterpret_cast',
                  'const_cast', 'decltype', 'alignof', 'static_assert', 'void', 'do', 'else'}
CALL = re.compile(r'([A-Za-z_][A-Za-z0-9_:]*)\s*(<|\()')
# An exported object with its initialiser (a backend's table of functions, a table of kernels),
# declared with VEK_API there or in a header.
OBJECT = re.compile(r'\b(' + EXPORT_NAME + r')\s*(?:\[[^\]]*\]\s*)*=\s*\{')


def library_units(build_dir):
    """(directory, argument list for -E, source) of every unit of the kernel library."""
    with open(os.path.join(build_dir, 'compile_commands.json')) as f:
        commands = json.load(f)
    units = []
    for c in commands:
        args = c['arguments'] if 'arguments' in c else shlex.split(c['command'])
        if '-o' not in args:
            continue
        out = args[args.index('-o') + 1]
        if '/vek_qj.dir/' not in out and '/vek_qj_heavy.dir/' not in out:
            continue
        i = args.index('-o')
        args = args[:i] + args[i + 2:]
        while args and os.path.basename(args[0]) in ('ccache', 'sccache'):
            args = args[1:]
        args = [a for a in args if a != '-c'] + ['-E']
        units.append((c['directory'], args, c['file']))
    return units


def preprocess(unit):
    directory, args, source = unit
    r = subprocess.run(args, cwd=directory, capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit(f'preprocessing {source} failed:\n{r.stderr}')
    return r.stdout


def matching(text, i, open_ch, close_ch):
    """Index just past the bracket that closes the one at text[i]."""
    depth = 0
    for j in range(i, len(text)):
        ch = text[j]
        if ch == open_ch:
            depth += 1
        elif ch == close_ch:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def definitions(output):
    """(name, file, line, template) of every exported definition in one unit's preprocessed output."""
    lines, places = [], []
    file, line = '', 0
    for raw in output.split('\n'):
        m = LINEMARKER.match(raw)
        if m:
            line, file = int(m.group(1)), m.group(2)
            continue
        lines.append(raw)
        places.append((file, line))
        line += 1
    starts, offset = [], 0
    for l in lines:
        starts.append(offset)
        offset += len(l) + 1
    text = '\n'.join(lines)
    found = []
    for m in DEFINITION.finditer(text):
        name = m.group(2)
        after = matching(text, m.end() - 1, '(', ')')
        rest = text[after:after + 400].lstrip()
        # A declaration (;) or an alias (__attribute__((alias ...)) is not where a name is made
        # unless it is the only thing there; the body's first call names the template.
        k = 0
        while k < len(rest) and rest[k] not in '{;':
            k += 1
        if k >= len(rest) or rest[k] == ';':
            continue
        body_start = after + (len(text[after:after + 400]) - len(rest)) + k
        body = text[body_start:matching(text, body_start, '{', '}')]
        template = ''
        for c in CALL.finditer(body):
            word = c.group(1)
            if word in NOT_A_TEMPLATE or word.split('::')[-1] in NOT_A_TEMPLATE:
                continue
            template = word
            if c.group(2) == '<':
                template += text_of_arguments(body, c.end() - 1)
            break
        f, l = places[bisect.bisect_right(starts, m.start()) - 1]
        found.append((name, f, l, template))
    for m in OBJECT.finditer(text):
        # An object's "template" is the first function its initialiser names.
        init = text[m.end():m.end() + 400]
        if m.group(1) in (e[0] for e in found):
            continue
        c = re.search(r'[A-Za-z_][A-Za-z0-9_:]*(?:<[^<>]*>)?', init)
        f, l = places[bisect.bisect_right(starts, m.start()) - 1]
        found.append((m.group(1), f, l, c.group(0) if c else ''))
    return found


def text_of_arguments(body, i):
    end = matching(body, i, '<', '>')
    return re.sub(r'\s+', ' ', body[i:end])


# ---- the member line inside a list of members ----

class Sources:
    def __init__(self, root):
        self.root = root
        self.files = {}
        self.macros = None

    def lines(self, path):
        if path not in self.files:
            try:
                with open(path, errors='replace') as f:
                    self.files[path] = f.read().split('\n')
            except OSError:
                self.files[path] = []
        return self.files[path]

    def macro(self, name):
        """(file, first line number, parameter names, body lines with their numbers) of a macro
        defined in src/ or None."""
        if self.macros is None:
            self.macros = {}
            define = re.compile(r'^\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)\(([^)]*)\)')
            for top, _, names in os.walk(os.path.join(self.root, 'src')):
                for n in names:
                    if not n.endswith(('.hpp', '.h', '.cpp', '.inc')):
                        continue
                    path = os.path.join(top, n)
                    text = self.lines(path)
                    for i, l in enumerate(text):
                        m = define.match(l)
                        if m:
                            body = []
                            j = i
                            while True:
                                body.append((j + 1, text[j]))
                                if not text[j].rstrip().endswith('\\') or j + 1 >= len(text):
                                    break
                                j += 1
                            params = [p.strip() for p in m.group(2).split(',') if p.strip()]
                            self.macros.setdefault(m.group(1), (path, i + 1, params, body))
        return self.macros.get(name)


WORD = re.compile(r'[A-Za-z0-9_]+')
INVOCATION = re.compile(r'^\s*([A-Za-z_][A-Za-z0-9_]*)\s*\((.*)')


def score(text, name, exclude):
    """How much of name the words of text spell: the lengths of its distinct words of two or more
    characters that stand in the name (macro parameters and the macro names themselves left out)."""
    head = INVOCATION.match(text)
    words = set(WORD.findall(text if not head else head.group(2)))
    return sum(len(w) for w in words if len(w) >= 2 and w not in exclude and w in name)


def member_line(sources, name, path, line, depth=0):
    """The line that makes name: (path, line) itself unless it calls a list of members whose member
    lines spell more of the name."""
    text = sources.lines(path)
    if not 0 < line <= len(text) or depth > 3:
        return path, line
    m = INVOCATION.match(text[line - 1])
    if not m:
        return path, line
    macro = sources.macro(m.group(1))
    if not macro:
        return path, line
    mpath, _, params, body = macro
    exclude = set(params) | {'__VA_ARGS__', '__VA_OPT__'}
    here = score(text[line - 1], name, exclude)
    best, best_line = here, None
    for number, l in body[1:]:
        s = score(l, name, exclude)
        if s > best:
            best, best_line = s, number
    if best_line is None:
        return path, line
    return member_line(sources, name, mpath, best_line, depth + 1)


def unit_definitions(unit):
    return definitions(preprocess(unit))


def write(build_dir, map_path, jobs):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    units = library_units(build_dir)
    if not units:
        raise SystemExit(f'no unit of the kernel library in {build_dir}/compile_commands.json')
    with ProcessPoolExecutor(jobs) as pool:
        outputs = list(pool.map(unit_definitions, units, chunksize=8))
    sources = Sources(root)
    entries = {}
    for found in outputs:
        for name, f, l, template in found:
            f = os.path.normpath(os.path.join(build_dir, f)) if not os.path.isabs(f) else os.path.normpath(f)
            mf, ml = member_line(sources, name, f, l)
            entries[name] = (relative(root, mf), ml, template, relative(root, f), l)
    tmp = map_path + '.tmp'
    with open(tmp, 'w') as out:
        for name in sorted(entries):
            mf, ml, template, f, l = entries[name]
            out.write(f'{name}\t{mf}:{ml}\t{template}\t{f}:{l}\n')
    os.replace(tmp, map_path)


def relative(root, path):
    rel = os.path.relpath(path, root)
    return path if rel.startswith('..') else rel


def read(map_path):
    entries = {}
    with open(map_path) as f:
        for l in f:
            parts = l.rstrip('\n').split('\t')
            if len(parts) == 4:
                entries[parts[0]] = parts[1:]
    return entries


def check(map_path, library, spot_checks):
    entries = read(map_path)
    out = subprocess.run(['nm', '-D', '--defined-only', library], check=True, capture_output=True, text=True).stdout
    exported = {p[2].split('@')[0] for p in (l.split() for l in out.splitlines()) if len(p) >= 3}
    missing = sorted(n for n in exported if re.fullmatch(EXPORT_NAME, n) and n not in entries)
    for n in missing[:50]:
        print(f'not in the map: {n}')
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bad = []
    for n, (member, template, expanded) in entries.items():
        f, _, l = member.rpartition(':')
        p = f if os.path.isabs(f) else os.path.join(root, f)
        try:
            with open(p, errors='replace') as fh:
                count = sum(1 for _ in fh)
        except OSError:
            count = -1
        if not 0 < int(l) <= count:
            bad.append(f'{n}: no line {member}')
    for spot in spot_checks:
        n, _, word = spot.partition('=')
        if n not in entries:
            bad.append(f'{n}: not in the map')
            continue
        f, _, l = entries[n][0].rpartition(':')
        p = f if os.path.isabs(f) else os.path.join(root, f)
        with open(p, errors='replace') as fh:
            text = fh.read().split('\n')[int(l) - 1]
        if not re.search(r'\b' + re.escape(word) + r'\b', text):
            bad.append(f'{n}: its member line {entries[n][0]} does not hold {word}: {text.strip()}')
    for b in bad[:50]:
        print(b)
    print(f'{len(exported)} exported names, {len(entries)} names in the map, {len(missing)} missing, '
          f'{len(bad)} on no line or not on their line')
    return 1 if missing or bad else 0


def find(map_path, names):
    entries = read(map_path)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    status = 0
    for n in names:
        if n not in entries:
            print(f'{n}: not an exported name of the library (or the map is older than the build)')
            status = 1
            continue
        member, template, expanded = entries[n]
        f, _, l = member.rpartition(':')
        p = f if os.path.isabs(f) else os.path.join(root, f)
        with open(p, errors='replace') as fh:
            text = fh.read().split('\n')[int(l) - 1].strip().rstrip('\\').rstrip()
        print(f'{n}\n  {member}: {text}\n  template: {template or "(none: the body is written out)"}')
        m = INVOCATION.match(text)
        macro = Sources(root).macro(m.group(1)) if m else None
        if macro and (len(macro[3]) > 2 or any(len(p) == 1 and p.isupper() for p in macro[2])):
            print(f'  a member of the list {m.group(1)} (defined at {relative(root, macro[0])}:{macro[1]})')
        if expanded != member:
            print(f'  expanded at {expanded}')
    return status


def main():
    if len(sys.argv) in (4, 5) and sys.argv[1] == 'write':
        write(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) == 5 else os.cpu_count() or 4)
        return 0
    if len(sys.argv) >= 4 and sys.argv[1] == 'check':
        return check(sys.argv[2], sys.argv[3], sys.argv[4:])
    if len(sys.argv) >= 4 and sys.argv[1] == 'find':
        return find(sys.argv[2], sys.argv[3:])
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
